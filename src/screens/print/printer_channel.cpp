#include "print/printer_channel.h"

#include <algorithm>
#include <utility>

#include "console/run_error.h"
#include "model/errors.h"
#include "model/numbers.h"

namespace quentaro {

PrinterChannel::PrinterChannel(PrinterPort& port, int startColumn)
    : port_(port),
      manyLines_(port.takesManyLines()),
      column_(std::clamp(startColumn, 0, kPrinterWidth - 1)),
      line_(2 * std::size_t{kPrinterWidth} + (manyLines_ ? kCollectedBytes : 0)) {}

void PrinterChannel::Bytes::grow(std::size_t more) {
    std::size_t capacity = std::max(2 * capacity_, size_ + more);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void PrinterChannel::sendLongText(std::string_view text) {
    if (column_ + text.size() > std::size_t{kPrinterWidth} && text.size() <= kPrinterWidth) {
        endLine();
    }
    while (!text.empty()) {
        std::size_t room = kPrinterWidth - column_;
        std::size_t n = std::min(room, text.size());
        line_.append(text.substr(0, n));
        column_ += static_cast<int>(n);
        text.remove_prefix(n);
        if (column_ == kPrinterWidth) {
            endLine();
        }
    }
}

void PrinterChannel::tabTo(int c) {
    int target = std::clamp(c, 1, kPrinterWidth) - 1;
    if (target < column_) {
        endLine();
    }
    // The target is at most 79, so the blanks never reach the automatic line end.
    line_.appendBlanks(static_cast<std::size_t>(target - column_));
    column_ = target;
}

void PrinterChannel::endLine() {
    line_.append("\r\n");
    column_ = 0;
    lineEnded();
}

void PrinterChannel::sendNumber(float value) {
    sendText(GeneralNumberFormat(value));
}

void PrinterChannel::sendCode(std::int16_t code) {
    if (code < 0 || code > 255) {
        throw RunError(kErrorIllegalFunctionCall);
    }
    const char byte = static_cast<char>(code);
    sendText(std::string_view(&byte, 1));
}

void PrinterChannel::flush() {
    if (!line_.empty() || !recorded_.empty()) {
        handOver();
    }
}

void PrinterChannel::addRecorded(const RecordedLines& lines, std::string_view bytes) {
    if (line_.size() > ownMark_) {
        recorded_.push_back({nullptr, ownMark_, line_.size() - ownMark_});
        ownMark_ = line_.size();
    }
    const std::size_t offset = std::size_t(bytes.data() - lines.shared()->data());
    recorded_.push_back({lines.shared(), offset, bytes.size()});
    recordedEnd_ = bytes.data() + bytes.size();
    recordedBytes_ += bytes.size();
}

void PrinterChannel::writeRecorded(const RecordedLines& lines, std::size_t first,
                                   std::size_t last) {
    if (first >= last) {
        return;
    }
    if (manyLines_) {
        line_.append(lines.bytes(first, last));
        lineEnded();
        return;
    }
    for (std::size_t i = first; i < last; ++i) {
        port_.write(lines.line(i));
    }
}

void PrinterChannel::clearCollected() {
    line_.clear();
    recorded_.clear();
    ownMark_ = 0;
    recordedBytes_ = 0;
    recordedEnd_ = nullptr;
}

void PrinterChannel::handOver() {
    // The line is gone once handed over, also when the port fails on it: nothing of it is
    // sent a second time.
    struct Clear {
        PrinterChannel& channel;
        ~Clear() { channel.clearCollected(); }
    } clear{*this};
    firstHandedOver_ = true;
    if (recorded_.empty()) {
        port_.write(line_.view());
        return;
    }
    gathered_.clear();
    for (const Piece& piece : recorded_) {
        const char* bytes = piece.recorded ? piece.recorded->data() : line_.data();
        gathered_.emplace_back(bytes + piece.offset, piece.size);
    }
    if (line_.size() > ownMark_) {
        gathered_.push_back(line_.view().substr(ownMark_));
    }
    port_.writeGathered(gathered_);
}

}  // namespace quentaro
