// A printer reached as a character device (/dev/usb/lp0, /dev/lp0) or a named pipe. While it
// waits for the device, a signal that ends the program cuts the wait short (TerminalSignal), and
// during a run that a key stops a key ends it (PrintStopped).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/unique_fd.h"
#include "model/printer_port.h"

namespace quentaro {

// A write that has not gone through within this time is a device time-out (24).
inline constexpr double kDeviceTimeoutSeconds = 10;
// How long a job stopped with a key in the middle of a row waits for the device to take the
// rest of that row.
inline constexpr double kStoppedRowSeconds = 2;

// The system calls a device printer makes, so that tests can stand in for a printer. Each call
// returns its result, or minus the errno value when it fails.
class DeviceIo {
  public:
    virtual ~DeviceIo() = default;
    // Write-only and without blocking: a busy printer gives -EAGAIN.
    virtual int open(const std::string& path) = 0;
    virtual long write(int fd, std::string_view bytes) = 0;
    // LPABORT: a printer fault fails the write instead of retrying for ever.
    virtual int setAbortOnError(int fd) = 0;
    // LPGETSTATUS: the status byte (LP_POUTPA, LP_PSELECD, LP_PERRORP of linux/lp.h).
    virtual int readStatus(int fd, int& status) = 0;
    // Returns when the device may take more bytes, or after at most the given time (with fd
    // -1: after that time). With keys, a key ends the wait too: true then (the key is taken).
    virtual bool waitWritable(int fd, double seconds, StopKeys* keys) = 0;
    // Seconds on a clock that never goes back.
    virtual double now() = 0;
    virtual void close(int fd) = 0;
};

// A descriptor of a DeviceIo, closed through it.
struct DeviceClose {
    DeviceIo* io = nullptr;
    int operator()(int fd) const {
        io->close(fd);
        return 0;
    }
};

std::unique_ptr<DeviceIo> systemDeviceIo();

// Opened at the first write of a job and closed at its end. After each write the status is
// read where the device answers it: out of paper 27; off line, a printer error or EIO 57; a
// write not through within kDeviceTimeoutSeconds 24. A device that does not know the status
// request (ENOTTY) is written without status. A key that stops the run while the device holds
// a row back that it has begun (a parallel printer takes part of a write) leaves the rest of
// that row to stopJob(), which sends it, waiting for the device at most kStoppedRowSeconds:
// the next job starts at the beginning of a row.
class DevicePrinter : public PrinterPort {
  public:
    DevicePrinter(std::string path, std::unique_ptr<DeviceIo> io);
    ~DevicePrinter() override;
    void write(std::string_view bytes) override;
    void endJob() override;
    void stopJob() override;

  private:
    void waitWritable(int fd, double seconds);
    void openDevice();
    void checkStatus();
    // Notes what the device took of a write, to know whether it stands inside a row.
    void took(std::string_view bytes);
    // After a key: the rest of the row begun, from what the write had not sent.
    void keepRestOfRow(std::string_view unsent);
    void sendRestOfRow();

    std::string path_;
    std::unique_ptr<DeviceIo> io_;
    BasicUniqueFd<DeviceClose> device_;
    bool statusAnswered_ = true;
    // The last two bytes the device took in this job ("\r\n" before the first: a row begins).
    char lastTwo_[2] = {'\r', '\n'};
    std::string restOfRow_;
};

}  // namespace quentaro
