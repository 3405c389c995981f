// The printer as a byte sink. Real destinations live in print/; tests use MemoryPrinter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/statement.h"

namespace quentaro {

class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    // Sends bytes (the printer channel sends one line at a time). A fault throws RunError:
    // 27 out of paper, 57 device I/O error, 24 device time-out.
    virtual void write(std::string_view bytes) = 0;
    // A print command (the copies of a statement with its labels sheet, a form feed) begins
    // and ends: destinations that make documents (PDF) start and finish one here. The setup
    // tells which codes switch the print styles.
    virtual void beginDocument(const SetupRecord& /*setup*/) {}
    virtual void endDocument() {}
    // One job of a print command ends (the copies, the labels sheet, the form feed): a pipe
    // closes and reports how its command ended (a fault throws RunError), a file or a device
    // is closed until the next one. A document goes on.
    virtual void endJob() {}
};

// Collects the bytes; can fail with an error number once a given number of bytes went out.
class MemoryPrinter : public PrinterPort {
  public:
    std::string bytes;
    std::optional<std::size_t> failAfterBytes;
    int failNumber = 27;
    int writes = 0;
    int documentsBegun = 0;
    int documentsEnded = 0;
    int jobsEnded = 0;
    void write(std::string_view data) override;
    void beginDocument(const SetupRecord&) override { ++documentsBegun; }
    void endDocument() override { ++documentsEnded; }
    void endJob() override { ++jobsEnded; }
};

}  // namespace quentaro
