#include "printers/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "model/errors.h"
#include "printers/printer_wait.h"

namespace quentaro {

namespace {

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
    bool waitWritable(int fd, double seconds, StopKeys* keys) override {
        pollfd entry{fd, POLLOUT, 0};
        double start = monotonicSeconds();
        // A signal that ends the program cuts the wait short, and so does a key with keys.
        const int count = fd >= 0 ? 1 : 0;
        if (keys == nullptr) {
            pollWatchingSignals(&entry, count, milliseconds(seconds));
        } else if (keys->waitForKey(&entry, count, milliseconds(seconds))) {
            return true;
        }
        // A driver without poll support reports "writable" at once; wait a little before
        // the next try instead of spinning.
        if (entry.revents != 0 && monotonicSeconds() - start < 0.002) {
            sleepSeconds(std::min(seconds, 0.02));
        }
        return false;
    }
    double now() override { return monotonicSeconds(); }
    void close(int fd) override { SystemClose{}(fd); }
};

}  // namespace

std::unique_ptr<DeviceIo> systemDeviceIo() {
    return std::make_unique<SystemDeviceIo>();
}

DevicePrinter::DevicePrinter(std::string path, std::unique_ptr<DeviceIo> io)
    : path_(std::move(path)), io_(std::move(io)) {}

DevicePrinter::~DevicePrinter() = default;

// A key during a run that it stops ends the wait and the write with PrintStopped.
void DevicePrinter::waitWritable(int fd, double seconds) {
    if (io_->waitWritable(fd, seconds, stopKeys())) {
        throw PrintStopped{};
    }
    throwIfEndSignal();
}

void DevicePrinter::openDevice() {
    // A device another program holds open is waited for like a busy printer.
    double deadline = io_->now() + kDeviceTimeoutSeconds;
    int fd = io_->open(path_);
    while ((fd == -EBUSY || fd == -EAGAIN) && io_->now() < deadline) {
        waitWritable(-1, std::min(deadline - io_->now(), 0.1));
        fd = io_->open(path_);
    }
    if (fd < 0) {
        // Of the device's refusals only a permission shares its number (75) with another cause.
        const int number = errorNumberForDeviceOpen(-fd);
        throw RunError(number, number == kErrorPathFileAccess ? ErrorCause::PermissionDenied
                                                              : ErrorCause::Unsaid);
    }
    device_ = BasicUniqueFd<DeviceClose>(fd, DeviceClose{io_.get()});
    statusAnswered_ = true;
    lastTwo_[0] = '\r';
    lastTwo_[1] = '\n';
    restOfRow_.clear();
    // Devices other than a parallel printer do not know it; that is no fault.
    io_->setAbortOnError(device_.get());
}

void DevicePrinter::checkStatus() {
    if (!statusAnswered_) {
        return;
    }
    int status = 0;
    int result = io_->readStatus(device_.get(), status);
    if (result == -ENOTTY || result == -EINVAL) {
        statusAnswered_ = false;
        return;
    }
    if (result < 0) {
        throw RunError(kErrorDeviceIo);
    }
    if ((status & LP_POUTPA) != 0) {
        throw RunError(kErrorOutOfPaper);
    }
    if ((status & LP_PERRORP) == 0 || (status & LP_PSELECD) == 0) {
        throw RunError(kErrorDeviceIo);
    }
}

void DevicePrinter::write(std::string_view bytes) {
    if (!device_) {
        openDevice();
    }
    double deadline = io_->now() + kDeviceTimeoutSeconds;
    while (!bytes.empty()) {
        long n = io_->write(device_.get(), bytes);
        if (n > 0) {
            took(bytes.substr(0, static_cast<std::size_t>(n)));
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
                throw RunError(kErrorDeviceTimeout);
            }
            try {
                waitWritable(device_.get(), std::min(left, 0.1));
            } catch (const PrintStopped&) {
                keepRestOfRow(bytes);
                throw;
            }
            continue;
        }
        checkStatus();
        // With LPABORT set the parallel printer driver reports paper out as ENOSPC.
        throw RunError(n == -ENOSPC ? kErrorOutOfPaper : kErrorDeviceIo);
    }
    checkStatus();
}

void DevicePrinter::took(std::string_view bytes) {
    if (bytes.size() >= 2) {
        lastTwo_[0] = bytes[bytes.size() - 2];
    } else {
        lastTwo_[0] = lastTwo_[1];
    }
    lastTwo_[1] = bytes.back();
}

void DevicePrinter::keepRestOfRow(std::string_view unsent) {
    restOfRow_.clear();
    if (lastTwo_[0] == '\r' && lastTwo_[1] == '\n') {
        return;  // the key came between rows
    }
    std::size_t length = std::string_view::npos;
    if (lastTwo_[1] == '\r' && unsent.starts_with('\n')) {
        length = 1;  // the device took the CR; its LF ends the row
    } else if (const std::size_t end = unsent.find("\r\n"); end != std::string_view::npos) {
        length = end + 2;
    }
    if (length <= kStoppedJobBytes) {
        restOfRow_ = unsent.substr(0, length);
    }
}

// The rest of the row goes out without waiting for a key: the key has been taken. A device that
// does not take it within kStoppedRowSeconds, or fails, is left as it stands.
void DevicePrinter::sendRestOfRow() {
    std::string_view rest = restOfRow_;
    const double deadline = io_->now() + kStoppedRowSeconds;
    while (!rest.empty()) {
        long n = io_->write(device_.get(), rest);
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        const double left = deadline - io_->now();
        if ((n < 0 && n != -EINTR && n != -EAGAIN && n != -EWOULDBLOCK) || left <= 0) {
            return;
        }
        if (n != -EINTR) {
            io_->waitWritable(device_.get(), std::min(left, 0.1), nullptr);
            throwIfEndSignal();
        }
    }
}

void DevicePrinter::stopJob() {
    // However the rest of the row goes, the device is closed, as at the end of any job.
    struct Close {
        DevicePrinter& printer;
        ~Close() { printer.endJob(); }
    } close{*this};
    if (device_ && !restOfRow_.empty()) {
        sendRestOfRow();
    }
}

void DevicePrinter::endJob() {
    device_.reset();
    restOfRow_.clear();
}

}  // namespace quentaro
