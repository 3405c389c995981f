#include "print/printer_destination.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "console/run_error.h"
#include "print/pdf_printer.h"
#include "print/printer_device.h"

extern char** environ;

namespace quentaro {

namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int milliseconds(double seconds) {
    return static_cast<int>(std::clamp(seconds * 1000.0 + 0.5, 0.0, 1e9));
}

void sleepSeconds(double seconds) {
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(seconds);
    pause.tv_nsec = static_cast<long>((seconds - double(pause.tv_sec)) * 1e9);
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The error numbers of a file used as the printer, as for every other file.
int fileErrorNumber(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return 76;  // the file is created when missing, so a folder is missing
        case ENOSPC:
        case EDQUOT:
            return 61;
        case EROFS:
            return 70;
        case EACCES:
        case EPERM:
        case EISDIR:
            return 75;
        case EMFILE:
        case ENFILE:
            return 67;
        default:
            return 57;
    }
}

// A file, appended to. Opened at the first write of a job and closed at its end. A file has no
// status to read after each line, so the lines are collected and written in large pieces: one
// system call per line would cost a hundred times the writing itself. The printer channel
// collects them itself and hands over large pieces, which are written as they come.
class FilePrinter : public PrinterPort {
  public:
    explicit FilePrinter(std::filesystem::path path) : path_(std::move(path)) {}
    ~FilePrinter() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    void write(std::string_view bytes) override {
        if (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                throw RunError(fileErrorNumber(errno));
            }
            pending_.reserve(kPieceSize);
        }
        if (bytes.size() >= kPieceSize) {
            // A large piece goes out as it is, after what was collected before it.
            writePending();
            writeAll(bytes);
            return;
        }
        pending_.append(bytes);
        if (pending_.size() >= kPieceSize) {
            writePending();
        }
    }

    bool takesManyLines() const override { return true; }

    void endJob() override {
        if (fd_ < 0) {
            return;
        }
        int number = 0;
        try {
            writePending();
        } catch (const RunError& error) {
            number = error.number;
        }
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR && number == 0) {
            number = fileErrorNumber(errno);
        }
        if (number != 0) {
            throw RunError(number);
        }
    }

  private:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    void writePending() {
        struct Clear {
            std::string& pending;
            ~Clear() { pending.clear(); }
        } clear{pending_};
        writeAll(pending_);
    }

    void writeAll(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                throw RunError(n < 0 ? fileErrorNumber(errno) : 57);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::string pending_;
};

class SystemDeviceIo : public DeviceIo {
  public:
    int open(const std::string& path) override {
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    long write(int fd, std::string_view bytes) override {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        return n >= 0 ? long(n) : -errno;
    }
    int setAbortOnError(int fd) override { return ::ioctl(fd, LPABORT, 1) == 0 ? 0 : -errno; }
    int readStatus(int fd, int& status) override {
        return ::ioctl(fd, LPGETSTATUS, &status) == 0 ? 0 : -errno;
    }
    void waitWritable(int fd, double seconds) override {
        pollfd entry{fd, POLLOUT, 0};
        double start = monotonicSeconds();
        int ready = ::poll(&entry, 1, milliseconds(seconds));
        // A driver without poll support reports "writable" at once; wait a little before
        // the next try instead of spinning.
        if (ready > 0 && monotonicSeconds() - start < 0.002) {
            sleepSeconds(std::min(seconds, 0.02));
        }
    }
    double now() override { return monotonicSeconds(); }
    void close(int fd) override { ::close(fd); }
};

// A command that gets the bytes of each job on its standard input. Its output and error
// output go to /dev/null, so that nothing it says lands on the screen; it runs in its own
// session in the working folder. The parent keeps the reading end of the pipe too: that
// tells, once the command has ended, whether it left bytes unread.
class PipePrinter : public PrinterPort {
  public:
    PipePrinter(std::string command, std::filesystem::path workDir)
        : command_(std::move(command)), workDir_(std::move(workDir)) {
        // A command that goes away must give an error number, not end the program.
        ::signal(SIGPIPE, SIG_IGN);
    }

    ~PipePrinter() override {
        if (running()) {
            closeWriteEnd();
            waitForExit(0);
            closeJobFds();
        }
        reapStragglers();
    }

    void write(std::string_view bytes) override {
        if (!running()) {
            start();
        }
        double deadline = monotonicSeconds() + kDeviceTimeoutSeconds;
        while (!bytes.empty()) {
            ssize_t n = ::write(writeFd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                throw RunError(57);
            }
            // The pipe is full: the command reads slowly, has stopped reading, or has ended.
            if (waitForExit(0)) {
                throw RunError(57);
            }
            double left = deadline - monotonicSeconds();
            if (left <= 0) {
                throw RunError(24);
            }
            waitPipeWritable(std::min(left, 0.1));
        }
    }

    void endJob() override {
        if (!running()) {
            return;
        }
        closeWriteEnd();
        bool ended = waitForExit(kDeviceTimeoutSeconds);
        int unread = 0;
        if (ended && ::ioctl(readFd_, FIONREAD, &unread) != 0) {
            unread = 0;
        }
        if (!ended) {
            stragglers_.push_back(pid_);
        }
        bool failed = !ended || unread > 0 || !WIFEXITED(status_) || WEXITSTATUS(status_) != 0;
        closeJobFds();
        if (failed) {
            throw RunError(ended ? 57 : 24);
        }
    }

  private:
    bool running() const { return pid_ > 0; }

    void start() {
        reapStragglers();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw RunError(errno == EMFILE || errno == ENFILE ? 67 : 57);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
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
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
        std::string shell = "sh";
        std::string option = "-c";
        char* argv[] = {shell.data(), option.data(), command_.data(), nullptr};
        pid_t pid = 0;
        int result = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (result != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            throw RunError(57);
        }
        pid_ = pid;
        readFd_ = fds[0];
        writeFd_ = fds[1];
        status_ = 0;
        ::fcntl(writeFd_, F_SETFL, ::fcntl(writeFd_, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
        pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
#endif
    }

    void closeWriteEnd() {
        if (writeFd_ >= 0) {
            ::close(writeFd_);
            writeFd_ = -1;
        }
    }

    void closeJobFds() {
        closeWriteEnd();
        for (int* fd : {&readFd_, &pidFd_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
        pid_ = -1;
    }

    // Whether the command has ended, waiting at most the given time; keeps its status.
    bool waitForExit(double seconds) {
        if (exited_ == pid_) {
            return true;
        }
        double deadline = monotonicSeconds() + seconds;
        for (;;) {
            pid_t result = ::waitpid(pid_, &status_, WNOHANG);
            if (result == pid_ || (result < 0 && errno == ECHILD)) {
                if (result < 0) {
                    status_ = 0;  // reaped elsewhere: only the unread bytes can tell
                }
                exited_ = pid_;
                return true;
            }
            double left = deadline - monotonicSeconds();
            if (left <= 0) {
                return false;
            }
            if (pidFd_ >= 0) {
                pollfd entry{pidFd_, POLLIN, 0};
                ::poll(&entry, 1, milliseconds(left));
            } else {
                sleepSeconds(std::min(left, 0.05));
            }
        }
    }

    void waitPipeWritable(double seconds) {
        pollfd entries[2] = {{writeFd_, POLLOUT, 0}, {pidFd_, POLLIN, 0}};
        ::poll(entries, pidFd_ >= 0 ? 2 : 1, milliseconds(pidFd_ >= 0 ? seconds : 0.05));
    }

    // Commands that did not end in time are collected once they do.
    void reapStragglers() {
        std::erase_if(stragglers_, [](pid_t pid) {
            int status = 0;
            return ::waitpid(pid, &status, WNOHANG) != 0;
        });
    }

    std::string command_;
    std::filesystem::path workDir_;
    pid_t pid_ = -1;
    pid_t exited_ = -1;
    int status_ = 0;
    int readFd_ = -1;
    int writeFd_ = -1;
    int pidFd_ = -1;
    std::vector<pid_t> stragglers_;
};

bool isDeviceLike(const std::filesystem::path& path, const std::string& destination) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
    }
    // A printer that is switched off has no device node yet: never create a file for it.
    return destination.starts_with("/dev/");
}

}  // namespace

std::unique_ptr<DeviceIo> systemDeviceIo() {
    return std::make_unique<SystemDeviceIo>();
}

DevicePrinter::DevicePrinter(std::string path, std::unique_ptr<DeviceIo> io)
    : path_(std::move(path)), io_(std::move(io)) {}

DevicePrinter::~DevicePrinter() {
    if (fd_ >= 0) {
        io_->close(fd_);
    }
}

void DevicePrinter::openDevice() {
    // A device another program holds open is waited for like a busy printer.
    double deadline = io_->now() + kDeviceTimeoutSeconds;
    int fd = io_->open(path_);
    while ((fd == -EBUSY || fd == -EAGAIN) && io_->now() < deadline) {
        io_->waitWritable(-1, std::min(deadline - io_->now(), 0.1));
        fd = io_->open(path_);
    }
    if (fd < 0) {
        switch (-fd) {
            case ENOSPC:
                throw RunError(27);
            case EBUSY:
            case EAGAIN:
                throw RunError(24);
            case EACCES:
            case EPERM:
                throw RunError(75);
            default:
                throw RunError(57);
        }
    }
    fd_ = fd;
    statusAnswered_ = true;
    // Devices other than a parallel printer do not know it; that is no fault.
    io_->setAbortOnError(fd_);
}

void DevicePrinter::checkStatus() {
    if (!statusAnswered_) {
        return;
    }
    int status = 0;
    int result = io_->readStatus(fd_, status);
    if (result == -ENOTTY || result == -EINVAL) {
        statusAnswered_ = false;
        return;
    }
    if (result < 0) {
        throw RunError(57);
    }
    if ((status & LP_POUTPA) != 0) {
        throw RunError(27);
    }
    if ((status & LP_PERRORP) == 0 || (status & LP_PSELECD) == 0) {
        throw RunError(57);
    }
}

void DevicePrinter::write(std::string_view bytes) {
    if (fd_ < 0) {
        openDevice();
    }
    double deadline = io_->now() + kDeviceTimeoutSeconds;
    while (!bytes.empty()) {
        long n = io_->write(fd_, bytes);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n == -EINTR) {
            continue;
        }
        if (n == 0 || n == -EAGAIN || n == -EWOULDBLOCK) {
            // Busy: paper out or an error while waiting end the job at once.
            checkStatus();
            double left = deadline - io_->now();
            if (left <= 0) {
                throw RunError(24);
            }
            io_->waitWritable(fd_, std::min(left, 0.1));
            continue;
        }
        checkStatus();
        // With LPABORT set the parallel printer driver reports paper out as ENOSPC.
        throw RunError(n == -ENOSPC ? 27 : 57);
    }
    checkStatus();
}

void DevicePrinter::endJob() {
    if (fd_ >= 0) {
        io_->close(fd_);
        fd_ = -1;
    }
}

std::unique_ptr<PrinterPort> openPrinterDestination(const std::string& destination,
                                                    const std::filesystem::path& workDir,
                                                    Paper paper) {
    if (destination.empty()) {
        return std::make_unique<FilePrinter>(workDir / kDefaultPrinterFile);
    }
    if (destination.front() == '|') {
        return std::make_unique<PipePrinter>(destination.substr(1), workDir);
    }
    std::filesystem::path path = workDir / destination;  // an absolute name stays as it is
    if (isPdfDestination(destination)) {
        return openPdfPrinter(path, paper);
    }
    if (isDeviceLike(path, destination)) {
        return std::make_unique<DevicePrinter>(path.string(), systemDeviceIo());
    }
    return std::make_unique<FilePrinter>(path);
}

}  // namespace quentaro
