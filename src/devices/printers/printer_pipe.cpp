#include "printers/printer_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "model/errors.h"
#include "printers/printer_wait.h"

extern char** environ;

namespace quentaro {

namespace {

// Whether the command has ended, waiting at most the given time. It is not reaped: while it is
// a zombie its process id, and so its group's id, cannot go to another process.
template <class C>
bool waitForEnd(const C& command, double seconds, bool watchSignals) {
    double deadline = monotonicSeconds() + seconds;
    for (;;) {
        siginfo_t info{};
        int result =
            ::waitid(P_PID, static_cast<id_t>(command.pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((result == 0 && info.si_pid == command.pid) || (result < 0 && errno == ECHILD)) {
            return true;
        }
        double left = deadline - monotonicSeconds();
        if (left <= 0) {
            return false;
        }
        // Without a pidfd the wait goes in short steps.
        pollfd entry{command.pidFd.get(), POLLIN, 0};
        int count = command.pidFd ? 1 : 0;
        int ms = milliseconds(command.pidFd ? left : std::min(left, 0.05));
        if (watchSignals) {
            pollWatchingSignals(&entry, count, ms);
        } else {
            ::poll(&entry, static_cast<nfds_t>(count), ms);
        }
    }
}

// Reaps an ended command and returns its status. Whatever it left running in its process group
// goes with it, so that no printer command outlives its job.
template <class C>
int reap(C& command) {
    siginfo_t info{};
    int status = 0;
    int waited = -1;
    // A signal may cut the wait short; the command is reaped all the same.
    while ((waited = ::waitid(P_PID, static_cast<id_t>(command.pid), &info, WEXITED | WNOWAIT)) <
               0 &&
           errno == EINTR) {
    }
    if (waited == 0) {
        ::kill(-command.pid, SIGKILL);
        while (::waitpid(command.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    command.pid = -1;
    command.pidFd.reset();
    return status;
}

// Ends the commands and their process groups: SIGTERM, a grace to end on their own, SIGKILL,
// and reaps them.
template <class C>
void endCommands(std::vector<C>& commands) {
    for (const C& command : commands) {
        if (!waitForEnd(command, 0, false)) {
            ::kill(-command.pid, SIGTERM);
        }
    }
    double deadline = monotonicSeconds() + kCommandGraceSeconds;
    for (const C& command : commands) {
        waitForEnd(command, std::max(deadline - monotonicSeconds(), 0.0), false);
    }
    for (C& command : commands) {
        ::kill(-command.pid, SIGKILL);
        reap(command);
    }
    commands.clear();
}

}  // namespace

PipePrinter::PipePrinter(std::string command, std::filesystem::path workDir, double timeoutSeconds,
                         int errorOutput)
    : command_(std::move(command)),
      workDir_(std::move(workDir)),
      timeoutSeconds_(timeoutSeconds),
      errorOutput_(errorOutput) {
    // A command that goes away must give an error number, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
}

PipePrinter::~PipePrinter() {
    closePipe();
    pipe_.read.reset();
    if (running()) {
        finishing_.push_back(std::exchange(job_, Command{}));
    }
    endCommands(finishing_);
}

std::size_t PipePrinter::commandsNotReaped() {
    reapFinished();
    return finishing_.size() + (running() ? 1 : 0);
}

void PipePrinter::write(std::string_view bytes) {
    if (jobFault_ != 0) {
        throw RunError(jobFault_);
    }
    if (!running()) {
        start();
    }
    double deadline = monotonicSeconds() + timeoutSeconds_;
    int level = -1;  // the pipe's fill level when it was last found full
    while (!bytes.empty()) {
        ssize_t n = ::write(pipe_.write.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            deadline = monotonicSeconds() + timeoutSeconds_;  // it takes bytes
            level = -1;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || waitForEnd(job_, 0, false)) {
            fail(kErrorDeviceIo);  // it has gone before it took every byte
        }
        // The pipe is full: the command reads slowly, or has stopped reading. A pipe is
        // writable again only once a whole page of it has been read, so what the command reads
        // shows first as the fill level going down.
        int now = unread();
        if (level >= 0 && now < level) {
            deadline = monotonicSeconds() + timeoutSeconds_;
        }
        level = now;
        double left = deadline - monotonicSeconds();
        if (left <= 0) {
            fail(kErrorDeviceTimeout);
        }
        // Without a pidfd the command's end is looked for in steps.
        pollfd entries[2] = {{pipe_.write.get(), POLLOUT, 0}, {job_.pidFd.get(), POLLIN, 0}};
        int count = job_.pidFd ? 2 : 1;
        double wait = job_.pidFd ? left : std::min(left, 0.1);
        waitForPrinter(stopKeys(), entries, count, milliseconds(wait));
    }
}

void PipePrinter::endJob() {
    if (jobFault_ != 0) {
        throw RunError(std::exchange(jobFault_, 0));
    }
    if (!running()) {
        return;
    }
    closePipe();
    // The command takes the rest and ends; it has hung once it takes nothing for the time-out.
    int level = unread();
    while (!waitForEnd(job_, timeoutSeconds_, true)) {
        int now = unread();
        if (now >= level) {
            abandonJob();
            throw RunError(kErrorDeviceTimeout);
        }
        level = now;
    }
    int left = unread();
    pipe_.read.reset();
    int status = reap(job_);
    if (left > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw RunError(kErrorDeviceIo);
    }
}

void PipePrinter::stopJob() {
    jobFault_ = 0;
    if (!running()) {
        return;
    }
    cutUnread(kStoppedJobBytes);
    closePipe();
    pipe_.read.reset();
    if (waitForEnd(job_, 0, false)) {
        reap(job_);
    } else {
        finishing_.push_back(std::exchange(job_, Command{}));
    }
}

void PipePrinter::abandonJob() {
    jobFault_ = 0;
    closePipe();
    pipe_.read.reset();
    if (running()) {
        std::vector<Command> job;
        job.push_back(std::exchange(job_, Command{}));
        endCommands(job);
    }
}

void PipePrinter::fail(int number) {
    abandonJob();
    jobFault_ = number;
    throw RunError(number);
}

void PipePrinter::start() {
    reapFinished();
    if (!finishing_.empty() && stopKeys() != nullptr) {
        finishStopped();  // a key may stop this job while it waits
    } else if (!finishing_.empty()) {
        endCommands(finishing_);  // nothing could cut the wait short (a form feed)
    }
    UniquePipe pipe;
    if (!openPipe(pipe, O_CLOEXEC)) {
        throw errorForErrno(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorOutput_ >= 0 ? errorOutput_ : STDOUT_FILENO,
                                     STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, workDir_.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP}) {
        sigaddset(&defaults, signal);
    }
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noMask);
    // A session of its own is a process group of its own, without a terminal.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    std::string shell = "sh";
    std::string option = "-c";
    char* argv[] = {shell.data(), option.data(), command_.data(), nullptr};
    pid_t pid = 0;
    int result = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        throw RunError(kErrorDeviceIo);
    }
    job_.pid = pid;
#ifdef SYS_pidfd_open
    job_.pidFd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    pipe_ = std::move(pipe);
    const int writeFd = pipe_.write.get();
    ::fcntl(writeFd, F_SETFL, ::fcntl(writeFd, F_GETFL) | O_NONBLOCK);
}

void PipePrinter::finishStopped() {
    double deadline = monotonicSeconds() + timeoutSeconds_;
    for (reapFinished(); !finishing_.empty(); reapFinished()) {
        double left = deadline - monotonicSeconds();
        if (left <= 0) {
            endCommands(finishing_);
            return;
        }
        constexpr std::size_t kMost = 6;
        pollfd entries[kMost];
        int count = 0;
        for (const Command& command : finishing_) {
            if (command.pidFd && count < int(kMost)) {
                entries[count++] = {command.pidFd.get(), POLLIN, 0};
            }
        }
        // Without pidfds the ends are looked for in steps.
        double wait = std::size_t(count) == finishing_.size() ? left : std::min(left, 0.05);
        waitForPrinter(stopKeys(), entries, count, milliseconds(wait));
    }
}

void PipePrinter::cutUnread(std::size_t keep) {
    // Also fewer bytes than `keep` are looked at: a write that the key cut short leaves the
    // pipe ending inside a row.
    if (!pipe_.write || !pipe_.read || unread() == 0) {
        return;
    }
    // The command shares the pipe's reading end, which must block for it: the bytes are moved
    // without waiting into a pipe of our own (SPLICE_F_NONBLOCK) and read from there. Whatever
    // the command reads meanwhile comes before them, so it reads on in order.
    UniquePipe spare;
    if (!openPipe(spare, O_CLOEXEC | O_NONBLOCK)) {
        return;  // no descriptor to spare: it gets what the pipe holds
    }
    std::string head;
    char drop[16 * 1024];
    for (;;) {
        ssize_t moved = ::splice(pipe_.read.get(), nullptr, spare.write.get(), nullptr,
                                 std::size_t{1} << 20, SPLICE_F_NONBLOCK);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            break;  // the pipe is empty
        }
        for (;;) {
            ssize_t n = ::read(spare.read.get(), drop, sizeof drop);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            head.append(drop, std::min(keep - std::min(keep, head.size()), std::size_t(n)));
        }
    }
    spare = UniquePipe{};
    // The pipe is empty now: the first bytes go back whole, up to the end of the last row
    // among them, so that the printer's head never stays inside a row.
    const std::size_t rowEnd = head.rfind("\r\n");
    head.resize(rowEnd == std::string::npos ? 0 : rowEnd + 2);
    std::string_view back = head;
    while (!back.empty()) {
        ssize_t n = ::write(pipe_.write.get(), back.data(), back.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        back.remove_prefix(std::size_t(n));
    }
}

int PipePrinter::unread() const {
    int bytes = 0;
    if (!pipe_.read || ::ioctl(pipe_.read.get(), FIONREAD, &bytes) != 0) {
        return 0;
    }
    return bytes;
}

void PipePrinter::closePipe() {
    pipe_.write.reset();
}

// Commands left to finish are collected, without waiting, once they have.
void PipePrinter::reapFinished() {
    std::erase_if(finishing_, [](Command& command) {
        if (!waitForEnd(command, 0, false)) {
            return false;
        }
        reap(command);
        return true;
    });
}

}  // namespace quentaro
