// What the tests of printer commands share: the process ids a command notes in a file, and
// whether its processes still run.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quentaro::test {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process ids a command wrote into the file, one a line.
inline std::vector<pid_t> pidsIn(const std::filesystem::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid = 0; in >> pid;) {
        pids.push_back(pid);
    }
    return pids;
}

// Waits (up to 10 s) until the file holds the given number of lines.
inline std::vector<pid_t> waitForPids(const std::filesystem::path& file, std::size_t count) {
    auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids = pidsIn(file);
    while (pids.size() < count && secondsSince(start) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pids = pidsIn(file);
    }
    return pids;
}

// The state letter and the process group of a process, from /proc; false when it is gone.
inline bool processState(const std::filesystem::path& procDir, char& state, pid_t& group) {
    // Read with the system calls: a process that goes while its file is read fails the read,
    // which a stream would throw for.
    std::string text;
    int fd = ::open((procDir / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[1024];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, std::size_t(n));
        }
        ::close(fd);
    }
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(close + 1));
    pid_t parent = 0;
    return static_cast<bool>(fields >> state >> parent >> group);
}

// Whether the process runs (a zombie does not).
inline bool processRuns(pid_t pid) {
    char state = 0;
    pid_t group = 0;
    return processState("/proc/" + std::to_string(pid), state, group) && state != 'Z';
}

// Whether a process of the group runs.
inline bool groupRuns(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        char state = 0;
        pid_t processGroup = 0;
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            processState(entry.path(), state, processGroup) && processGroup == group &&
            state != 'Z') {
            return true;
        }
    }
    return false;
}

// Whether no process of the group is left; a killed one gets up to 2 s to go.
inline bool groupEnded(pid_t group) {
    auto start = std::chrono::steady_clock::now();
    while (groupRuns(group) && secondsSince(start) < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !groupRuns(group);
}

}  // namespace quentaro::test
