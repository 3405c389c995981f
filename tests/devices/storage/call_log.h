// The file calls of a run logged in order, with the descriptor or the paths each concerned,
// for tests of the order in which a save writes, syncs and renames.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/file_calls.h"

namespace quentaro::testing {

// The calls, in order, with the descriptor or the paths each concerned.
struct CallLog {
    struct Call {
        std::string name;
        int fd = -1;
        std::string path;
        std::string to;
    };
    static inline std::vector<Call> calls;
    // Called with each call as it is logged: an open once it is made, the others before.
    static inline std::function<void(const Call&)> onCall;
    static void log(Call call) {
        calls.push_back(std::move(call));
        if (onCall) {
            onCall(calls.back());
        }
    }
    static int open(const char* path, int flags, mode_t mode) {
        const int fd = systemFileCalls().open(path, flags, mode);
        log({"open", fd, path, ""});
        return fd;
    }
    static ssize_t write(int fd, const void* data, std::size_t size) {
        log({"write", fd, "", ""});
        return systemFileCalls().write(fd, data, size);
    }
    static int fsync(int fd) {
        log({"fsync", fd, "", ""});
        return systemFileCalls().fsync(fd);
    }
    static int close(int fd) {
        log({"close", fd, "", ""});
        return systemFileCalls().close(fd);
    }
    static int rename(const char* from, const char* to) {
        log({"rename", -1, from, to});
        return systemFileCalls().rename(from, to);
    }
    static int ftruncate(int fd, off_t length) {
        log({"ftruncate", fd, "", ""});
        return systemFileCalls().ftruncate(fd, length);
    }
    static int syncfs(int fd) {
        log({"syncfs", fd, "", ""});
        return systemFileCalls().syncfs(fd);
    }
    static FileCalls table() {
        return FileCalls{open,  systemFileCalls().read, write, fsync, close, rename, ftruncate,
                         syncfs};
    }

    // What became of the new file that was renamed onto target: "synced" when it was synced
    // after its last write and before the rename, else what went wrong.
    static std::string newFileOf(const std::filesystem::path& target) {
        std::size_t rename = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name == "rename" && calls[i].to == target.string()) {
                rename = i;
            }
        }
        if (rename == calls.size()) {
            return "not renamed onto " + target.string();
        }
        // The opening of the file renamed, and its descriptor's calls from there to the rename.
        std::size_t opened = rename;
        while (opened > 0 && !(calls[opened - 1].name == "open" &&
                               calls[opened - 1].path == calls[rename].path)) {
            --opened;
        }
        if (opened == 0) {
            return "not opened";
        }
        const int fd = calls[opened - 1].fd;
        std::string state = "not written";
        for (std::size_t i = opened; i < rename; ++i) {
            if (calls[i].fd != fd || state == "closed") {
                continue;
            }
            if (calls[i].name == "write") {
                state = "written, not synced";
            } else if (calls[i].name == "fsync" && state != "not written") {
                state = "synced";
            } else if (calls[i].name == "close") {
                state = state == "synced" ? "closed" : state + ", then closed";
            }
        }
        return state == "closed" ? "synced" : state;
    }
};

}  // namespace quentaro::testing
