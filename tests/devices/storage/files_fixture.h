// Shared helpers of the file tests: file bytes, the output of a shell tool, the logs' times in
// UTC, and child processes for failures that need another user or a small file system (the
// folder and the App come from testing/).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "model/errors.h"
#include "model/statement.h"
#include "storage/directory.h"
#include "testing/app_harness.h"
#include "testing/error_of.h"

namespace quentaro::testing {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The output of a shell command (setfacl, getfacl, getfattr), or nothing when it fails.
inline std::optional<std::string> commandOutput(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// The logs' times (MAIL.LOG, IMPORT.LOG) in UTC for the length of a test.
class UtcTime {
  public:
    UtcTime() {
        if (const char* zone = std::getenv("TZ")) {
            saved_ = zone;
            had_ = true;
        }
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcTime() {
        if (had_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    UtcTime(const UtcTime&) = delete;
    UtcTime& operator=(const UtcTime&) = delete;

  private:
    std::string saved_;
    bool had_ = false;
};

// A file of the shared fixture folder tests/data.
inline std::string fixtureBytes(const std::string& name) {
    return readBytes(fs::path(QUENTARO_SOURCE_DIR) / "tests" / "data" / name);
}

// Names in a folder other than the given ones (temporary files left behind, say).
inline std::vector<std::string> entryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using quentaro::errorOf;

// A typed delete name as the delete screen runs it, with dir/quentaro standing for the program:
// the plan, then its files; RunError 53 when nothing that may be deleted matches (where only
// protected files match, the screen beeps instead: tests/screens/files).
inline int deleteAsTheScreenDoes(const fs::path& dir, const std::string& typed) {
    const DeletePlan plan = planDelete(dir, typed, dir / "quentaro");
    const int deleted = plan.files.empty() ? 0 : deletePlannedFiles(plan);
    if (deleted == 0) {
        throw RunError(kErrorFileNotFound);
    }
    return deleted;
}

// A statement of one line for the given customer, as the save and load tests keep it.
inline Statement oneLineStatement(const std::string& customer) {
    Statement s;
    s.customerName = customer;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = 1;
    s.lines[1] = {"03/01/89", "7", "Nails", 2.5, 0, 0};
    return s;
}

inline constexpr int kChildSkipped = 254;

// Runs body in a child process and returns its exit status: the child's own report, or
// kChildSkipped when setup() says the child cannot do what the test needs.
inline int inChild(const std::function<bool()>& setup, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = kChildSkipped;
        if (setup()) {
            try {
                status = body();
            } catch (const RunError& error) {
                status = error.number;
            } catch (...) {
                status = 253;
            }
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 252;
}

// A user who is not root, so that permissions apply.
inline bool becomeUnprivileged() {
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// A private tmpfs of the given size mounted over folder (needs the right to mount).
inline bool mountSmallDisk(const fs::path& folder, const std::string& size) {
    if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    const std::string options = "size=" + size;
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

inline bool remountReadOnly(const fs::path& folder) {
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Fills the file system of folder up to the last byte.
inline void fillDisk(const fs::path& folder) {
    const int fd = ::open((folder / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

}  // namespace quentaro::testing
