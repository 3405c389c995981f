// A printer in memory for tests: collects the bytes and can fail after a number of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/printer_port.h"

namespace quentaro {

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
    int jobsStopped = 0;    // of jobsEnded: ended by a key
    int jobsAbandoned = 0;  // of jobsEnded: ended by a fault
    // Where each sheet began: the bytes sent before it, and whose statement it is.
    struct Sheet {
        std::size_t offset = 0;
        std::string customerName;
        std::string statementDate;
        bool operator==(const Sheet&) const = default;
    };
    std::vector<Sheet> sheets;
    void write(std::string_view data) override;
    void beginDocument(const SetupRecord&) override { ++documentsBegun; }
    void endDocument() override { ++documentsEnded; }
    void endJob() override { ++jobsEnded; }
    void beginSheet(std::string_view customerName, std::string_view statementDate) override {
        sheets.push_back({bytes.size(), std::string(customerName), std::string(statementDate)});
    }
    void stopJob() override {
        ++jobsStopped;
        endJob();
    }
    void abandonJob() override {
        ++jobsAbandoned;
        endJob();
    }
};

}  // namespace quentaro
