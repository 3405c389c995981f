// Injected faults under the file system calls: the N-th call of a file operation fails with a
// chosen errno, and writes can be cut short to a few bytes each, so that a save of n bytes
// takes n writes and can be failed at every one of them.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "model/statement.h"
#include "storage/file_calls.h"

namespace quentaro::testing {

struct FaultPlan {
    int failAt = 0;  // the call that fails, counted from 1; 0: none
    int error = 0;   // its errno
    std::size_t bytesPerWrite = std::numeric_limits<std::size_t>::max();
};

// Puts the counting calls in place for its lifetime. One at a time.
class InjectedFaults {
  public:
    explicit InjectedFaults(FaultPlan plan) {
        state() = State{plan, {}, {}, {}};
        fileCalls() = FileCalls{countedOpen,  countedRead,   countedWrite,     countedFsync,
                                countedClose, countedRename, countedFtruncate, countedSyncfs};
    }
    ~InjectedFaults() { fileCalls() = systemFileCalls(); }
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;

    // The names of the calls made, in order ("open", "write", ...).
    const std::vector<const char*>& calls() const { return state().calls; }
    // For each call, the file or folder it concerned: the path opened (for a call on a
    // descriptor, the path it was opened with, made lexically normal; for a rename, its target).
    const std::vector<std::string>& paths() const { return state().paths; }
    // Whether the planned fault has been injected.
    bool injected() const {
        return state().plan.failAt > 0 && int(state().calls.size()) >= state().plan.failAt;
    }

  private:
    struct State {
        FaultPlan plan;
        std::vector<const char*> calls;
        std::vector<std::string> paths;
        std::map<int, std::string> opened;
    };
    static State& state() {
        static State s;
        return s;
    }
    static std::string normal(const char* path) {
        return std::filesystem::path(path).lexically_normal().string();
    }
    // Counts the call; true when it is the one to fail (errno is then set).
    static bool fails(const char* name, int fd) { return fails(name, state().opened[fd]); }
    static bool fails(const char* name, const std::string& path) {
        State& s = state();
        s.calls.push_back(name);
        s.paths.push_back(path);
        if (int(s.calls.size()) == s.plan.failAt) {
            errno = s.plan.error;
            return true;
        }
        return false;
    }
    static int countedOpen(const char* path, int flags, mode_t mode) {
        if (fails("open", normal(path))) {
            return -1;
        }
        const int fd = systemFileCalls().open(path, flags, mode);
        if (fd >= 0) {
            state().opened[fd] = normal(path);
        }
        return fd;
    }
    static ssize_t countedRead(int fd, void* data, std::size_t size) {
        return fails("read", fd) ? -1 : systemFileCalls().read(fd, data, size);
    }
    static ssize_t countedWrite(int fd, const void* data, std::size_t size) {
        if (fails("write", fd)) {
            return -1;
        }
        return systemFileCalls().write(fd, data, std::min(size, state().plan.bytesPerWrite));
    }
    // Durability is not under test here: a sync that does not fail returns at once.
    static int countedFsync(int fd) { return fails("fsync", fd) ? -1 : 0; }
    // A failing close still releases the descriptor, as Linux does.
    static int countedClose(int fd) {
        const bool failing = fails("close", fd);
        const int result = systemFileCalls().close(fd);
        if (failing) {
            errno = state().plan.error;
            return -1;
        }
        return result;
    }
    static int countedRename(const char* from, const char* to) {
        return fails("rename", normal(to)) ? -1 : systemFileCalls().rename(from, to);
    }
    static int countedFtruncate(int fd, off_t length) {
        return fails("ftruncate", fd) ? -1 : systemFileCalls().ftruncate(fd, length);
    }
    static int countedSyncfs(int fd) { return fails("syncfs", fd) ? -1 : 0; }
};

// The file calls as the system makes them, syncs returning at once as above, but for one sync
// that fails with the errno: the n-th fsync of a folder or file (by its path as it was opened,
// made lexically normal), or with an empty path the n-th syncfs. One at a time.
class FailedSync {
  public:
    FailedSync(const std::filesystem::path& path, int occurrence, int error) {
        state() = State{path.lexically_normal().string(), occurrence, error, 0, {}};
        fileCalls() = FileCalls{open,
                                systemFileCalls().read,
                                systemFileCalls().write,
                                fsync,
                                systemFileCalls().close,
                                systemFileCalls().rename,
                                systemFileCalls().ftruncate,
                                syncfs};
    }
    ~FailedSync() { fileCalls() = systemFileCalls(); }
    FailedSync(const FailedSync&) = delete;
    FailedSync& operator=(const FailedSync&) = delete;

    bool injected() const { return state().seen >= state().occurrence; }

  private:
    struct State {
        std::string path;
        int occurrence = 0;
        int error = 0;
        int seen = 0;
        std::map<int, std::string> opened;
    };
    static State& state() {
        static State s;
        return s;
    }
    static bool fails(const std::string& path) {
        State& s = state();
        if (path != s.path || ++s.seen != s.occurrence) {
            return false;
        }
        errno = s.error;
        return true;
    }
    static int open(const char* path, int flags, mode_t mode) {
        const int fd = systemFileCalls().open(path, flags, mode);
        if (fd >= 0) {
            state().opened[fd] = std::filesystem::path(path).lexically_normal().string();
        }
        return fd;
    }
    static int fsync(int fd) { return fails(state().opened[fd]) ? -1 : 0; }
    static int syncfs(int /*fd*/) { return fails("") ? -1 : 0; }
};

// A file system that cannot sync a file or a folder at all: every fsync and syncfs fails with
// EINVAL (or another errno of the kind), counted. One at a time.
class SyncsNotSupported {
  public:
    explicit SyncsNotSupported(int error = EINVAL) {
        errnoValue() = error;
        refused() = 0;
        fileCalls().fsync = refuse;
        fileCalls().syncfs = refuse;
    }
    ~SyncsNotSupported() { fileCalls() = systemFileCalls(); }
    SyncsNotSupported(const SyncsNotSupported&) = delete;
    SyncsNotSupported& operator=(const SyncsNotSupported&) = delete;

    // The syncs refused so far.
    int count() const { return refused(); }

  private:
    static int& errnoValue() {
        static int error = EINVAL;
        return error;
    }
    static int& refused() {
        static int n = 0;
        return n;
    }
    static int refuse(int /*fd*/) {
        ++refused();
        errno = errnoValue();
        return -1;
    }
};

// The file calls as the system makes them, but opening one file fails with the errno: a file
// made unreadable to the program (or gone) after it was listed. One at a time.
class OpenRefused {
  public:
    OpenRefused(const std::filesystem::path& path, int error) {
        refusedPath() = path.lexically_normal().string();
        errnoValue() = error;
        fileCalls().open = open;
    }
    ~OpenRefused() { fileCalls() = systemFileCalls(); }
    OpenRefused(const OpenRefused&) = delete;
    OpenRefused& operator=(const OpenRefused&) = delete;

  private:
    static std::string& refusedPath() {
        static std::string path;
        return path;
    }
    static int& errnoValue() {
        static int error = 0;
        return error;
    }
    static int open(const char* path, int flags, mode_t mode) {
        if (std::filesystem::path(path).lexically_normal().string() == refusedPath()) {
            errno = errnoValue();
            return -1;
        }
        return systemFileCalls().open(path, flags, mode);
    }
};

// The file calls as the system makes them, but a file system that takes no ACL: setting one
// fails with EOPNOTSUPP, counted. One at a time.
class AclsRefused {
  public:
    AclsRefused() {
        refused() = 0;
        fileCalls().setAcl = refuse;
    }
    ~AclsRefused() { fileCalls() = systemFileCalls(); }
    AclsRefused(const AclsRefused&) = delete;
    AclsRefused& operator=(const AclsRefused&) = delete;

    int count() const { return refused(); }

  private:
    static int& refused() {
        static int n = 0;
        return n;
    }
    static int refuse(int /*fd*/, void* /*acl*/) {
        ++refused();
        errno = EOPNOTSUPP;
        return -1;
    }
};

// The errno cases of one round at call n of a run: every case at the opening, syncing, closing
// and renaming calls and at the first and last write; one of them, in turn, at the writes between,
// which all take the same path.
template <typename Case, std::size_t N>
std::vector<Case> casesAtCall(const Case (&cases)[N], const std::vector<const char*>& calls,
                              int n) {
    const std::string name = calls[n - 1];
    const bool inner = name == "write" && n > 1 && std::string(calls[n - 2]) == "write" &&
                       n < int(calls.size()) && std::string(calls[n]) == "write";
    if (inner) {
        return {cases[std::size_t(n) % N]};
    }
    return std::vector<Case>(std::begin(cases), std::end(cases));
}

// Every field of a statement, doubles to the last bit, for comparing whole statements.
inline std::string statementDump(const Statement& s) {
    auto number = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%a", v);
        return std::string(text);
    };
    std::string out = s.customerName + "|" + s.customerStreet + "|" + s.customerCity + "|" +
                      number(s.balanceForward) + "|" + number(s.savedBalanceForward) + "|" +
                      s.listMode + "|" + std::to_string(s.maxLines) + "|" +
                      std::to_string(s.lineCount) + "|" + std::to_string(s.ownCommentFlag) + "|" +
                      s.ownComment + "|" + s.commentLine + "\n";
    for (const TransactionLine& line : s.lines) {
        out += line.lineDate + "|" + line.lineInvoice + "|" + line.lineDescription + "|" +
               number(line.lineCharge) + "|" + number(line.lineCredit) + "|" +
               number(line.lineBalance) + "\n";
    }
    return out;
}

}  // namespace quentaro::testing
