// A printer that is a file: the bytes are appended to it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "console/unique_fd.h"
#include "model/printer_port.h"

namespace quentaro {

// Opened at the first write of a job and closed at its end; created when missing. A file has no
// status to read after each line, so the lines are collected and written in large pieces: one
// system call per line would cost a hundred times the writing itself. Its failures are those
// of any file (a missing folder 76, a full disk 61, ...). The printer channel collects lines
// for a port that takes many and hands over large pieces: a piece of kPieceSize or more is
// written at once, after what is kept; a smaller one (a job's first line, the rest at its end)
// is kept until kPieceSize is reached or the job ends.
class FilePrinter : public PrinterPort {
  public:
    explicit FilePrinter(std::filesystem::path path);
    ~FilePrinter() override;
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    void write(std::string_view bytes) override;
    // A large piece in many parts is written from where its parts lie, with writev.
    void writeGathered(std::span<const std::string_view> pieces) override;
    void endJob() override;
    bool takesManyLines() const override { return true; }

  private:
    static constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

    void open();
    void writePending();
    void writeAll(std::string_view bytes);
    void writeAll(std::span<const std::string_view> pieces);

    std::filesystem::path path_;
    UniqueFd file_;
    std::string pending_;
};

}  // namespace quentaro
