// The printer byte stream: a column counter with the tab and wrap rules of the printed page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/printer_port.h"

namespace quentaro {

inline constexpr int kPrinterWidth = 80;

// Every byte sent counts one column, printable or not (blanks, 27, code bytes, line feeds);
// only a line end resets the counter. Bytes are collected and handed to the port one whole
// line at a time, at each line end.
class PrinterChannel {
  public:
    explicit PrinterChannel(PrinterPort& port, int startColumn = 0);

    // Bytes sent since the last line end, 0 to 79.
    int column() const { return column_; }

    // Fit-or-new-line: a text of at most 80 bytes that would run past column 80 starts on a
    // new line; a line end follows at once whenever the counter reaches 80.
    void sendText(std::string_view text) {
        if (column_ + text.size() < std::size_t{kPrinterWidth}) {
            line_.append(text);
            column_ += static_cast<int>(text.size());
        } else {
            sendLongText(text);
        }
    }
    // Blanks up to column c (1..80); a line end first when the counter is already past it.
    void tabTo(int c);
    // Carriage return and line feed; the finished line goes to the port.
    void endLine();
    // The GeneralNumberFormat text, with its sign position and trailing blank.
    void sendNumber(float value);
    void sendNumber(double value);
    // A printer control byte, sent as a text of one byte; a code outside 0..255 is error 5.
    void sendCode(std::int16_t code);
    // Hands over a line that has no line end yet (at the end of a print job).
    void flush();
    // Tells the port where a sheet begins (see PrinterPort), after the bytes before it.
    void beginSheet(std::string_view customerName, std::string_view statementDate) {
        flush();
        port_.beginSheet(customerName, statementDate);
    }

  private:
    // A text that reaches column 80: the fit-or-new-line rule and the automatic line ends.
    void sendLongText(std::string_view text);
    void handOver();

    PrinterPort& port_;
    int column_;
    std::string line_;
};

}  // namespace quentaro
