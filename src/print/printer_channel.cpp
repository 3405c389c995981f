#include "print/printer_channel.h"

#include <algorithm>

#include "console/run_error.h"
#include "model/numbers.h"

namespace quentaro {

PrinterChannel::PrinterChannel(PrinterPort& port, int startColumn)
    : port_(port), column_(std::clamp(startColumn, 0, kPrinterWidth - 1)) {
    line_.reserve(2 * kPrinterWidth);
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
    line_.append(static_cast<std::size_t>(target - column_), ' ');
    column_ = target;
}

void PrinterChannel::endLine() {
    line_.append("\r\n");
    column_ = 0;
    handOver();
}

void PrinterChannel::sendNumber(float value) {
    sendText(GeneralNumberFormat(value));
}

void PrinterChannel::sendNumber(double value) {
    sendText(GeneralNumberFormat(value));
}

void PrinterChannel::sendCode(std::int16_t code) {
    if (code < 0 || code > 255) {
        throw RunError(5);
    }
    sendText(std::string(1, static_cast<char>(code)));
}

void PrinterChannel::flush() {
    if (!line_.empty()) {
        handOver();
    }
}

void PrinterChannel::handOver() {
    // The line is gone once handed over, also when the port fails on it: nothing of it is
    // sent a second time.
    struct Clear {
        std::string& line;
        ~Clear() { line.clear(); }
    } clear{line_};
    port_.write(line_);
}

}  // namespace quentaro
