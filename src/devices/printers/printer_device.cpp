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
        throw RunError(errorNumberForDeviceOpen(-fd));
    }
    device_ = BasicUniqueFd<DeviceClose>(fd, DeviceClose{io_.get()});
    statusAnswered_ = true;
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
            waitWritable(device_.get(), std::min(left, 0.1));
            continue;
        }
        checkStatus();
        // With LPABORT set the parallel printer driver reports paper out as ENOSPC.
        throw RunError(n == -ENOSPC ? kErrorOutOfPaper : kErrorDeviceIo);
    }
    checkStatus();
}

void DevicePrinter::endJob() {
    device_.reset();
}

}  // namespace quentaro
