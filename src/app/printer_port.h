// The printer as a byte sink. Real destinations live in print/; tests use MemoryPrinter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quentaro {

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Sends bytes (the printer channel sends one line at a time). A fault throws RunError:
    // 27 out of paper, 57 device I/O error, 24 device time-out.
    virtual void write(std::string_view bytes) = 0;
    // A print command is over: a pipe closes and reports how its command ended, a file or a
    // device is closed until the next job. Does nothing when no byte was sent.
    virtual void endJob() {}
};

// Collects the bytes; can fail with an error number once a given number of bytes went out.
class MemoryPrinter : public PrinterPort {
public:
    std::string bytes;
    std::optional<std::size_t> failAfterBytes;
    int failNumber = 27;
    int writes = 0;
    int jobsEnded = 0;
    void write(std::string_view data) override;
    void endJob() override { ++jobsEnded; }
};

}  // namespace quentaro
