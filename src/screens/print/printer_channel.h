// The printer byte stream: a column counter with the tab and wrap rules of the printed page.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/printer_port.h"

namespace quentaro {

inline constexpr int kPrinterWidth = 80;

class RecordedLines;

// Every byte sent counts one column, printable or not (blanks, 27, code bytes, line feeds);
// only a line end resets the counter. Bytes are collected and handed to the port one whole
// line at a time, at each line end; a port that takes many lines in one write (a file) gets
// its first line at once and then pieces of at least kCollectedBytes, the rest at flush().
// Recorded lines sent to such a port are not copied: the channel shares them (see
// sendRecorded) until the piece goes to the port as one gathered write.
class PrinterChannel {
  public:
    // Few system calls for a long run, and few fresh pages for the buffer: in a new process
    // each page costs about as much as writing 10 KB.
    static constexpr std::size_t kCollectedBytes = std::size_t{256} * 1024;
    // The lines of a smaller recording are copied: for the kernel a part of a gathered write
    // costs about as much as copying a few hundred bytes.
    static constexpr std::size_t kGatheredAtLeast = 1024;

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
    // A printer control byte, sent as a text of one byte; a code outside 0..255 is error 5.
    void sendCode(std::int16_t code);
    // Hands over every byte not handed over yet, also a line that has no line end yet (at the
    // end of a print job).
    void flush();
    // Tells the port where a sheet begins (see PrinterPort), after the bytes before it. A port
    // that collects many lines (a file) makes no pages: handing it the bytes at every copy would
    // only cost it a write each.
    void beginSheet(std::string_view customerName, std::string_view statementDate) {
        if (port_.takesManyLines()) {
            return;
        }
        flush();
        port_.beginSheet(customerName, statementDate);
    }

    // Sends lines first to last - 1 of a recording as they were recorded: one write each, or
    // collected for a port that takes many lines. Only at column 0, and only lines that a
    // channel recorded from column 0: the port then gets what sending the same texts here
    // would give. The counter stays 0. What is collected of a recording shares its bytes, which
    // stay as long as the channel holds them, whatever becomes of the RecordedLines sent.
    inline void sendRecorded(const RecordedLines& lines, std::size_t first, std::size_t last);
    // Whether the next `bytes` sent are only collected: nothing goes to the port before more
    // is sent or flush() is called.
    bool onlyCollects(std::size_t bytes) const {
        return manyLines_ && firstHandedOver_ && collected() + bytes < kCollectedBytes;
    }
    // Drops every byte not handed over yet: for a run stopped with a key where the port would
    // have to be waited for. The counter stays as it is.
    void discard() { clearCollected(); }

  private:
    // A piece of the collected bytes: in a recording the channel shares, or in line_ from
    // offset on.
    struct Piece {
        std::shared_ptr<const std::string> recorded;  // null: in line_
        std::size_t offset;
        std::size_t size;
    };
    std::size_t collected() const { return line_.size() + recordedBytes_; }
    void clearCollected();
    void addRecorded(const RecordedLines& lines, std::string_view bytes);
    void writeRecorded(const RecordedLines& lines, std::size_t first, std::size_t last);
    // A text that reaches column 80: the fit-or-new-line rule and the automatic line ends.
    void sendLongText(std::string_view text);
    // After a line end: the port gets what is collected unless it takes many lines and the
    // piece is still small.
    void lineEnded() {
        if (!manyLines_ || collected() >= kCollectedBytes || !firstHandedOver_) {
            handOver();
        }
    }
    void handOver();

    // A growing byte buffer appended to without a call into the library: a print run adds
    // its bytes in a few hundred thousand small pieces.
    class Bytes {
      public:
        explicit Bytes(std::size_t capacity)
            : data_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}
        void append(std::string_view text) {
            if (text.size() > capacity_ - size_) {
                grow(text.size());
            }
            std::memcpy(data_.get() + size_, text.data(), text.size());
            size_ += text.size();
        }
        void appendBlanks(std::size_t n) {
            if (n > capacity_ - size_) {
                grow(n);
            }
            std::memset(data_.get() + size_, ' ', n);
            size_ += n;
        }
        std::string_view view() const { return {data_.get(), size_}; }
        const char* data() const { return data_.get(); }
        std::size_t size() const { return size_; }
        std::size_t capacity() const { return capacity_; }
        bool empty() const { return size_ == 0; }
        void clear() { size_ = 0; }

      private:
        void grow(std::size_t more);
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0;
        std::size_t capacity_;
    };

    PrinterPort& port_;
    const bool manyLines_;
    bool firstHandedOver_ = false;
    int column_;
    // The bytes not yet handed over: the line being made, and for a port that takes many
    // lines the whole lines before it too, except those sent from recordings.
    Bytes line_;
    // For a port that takes many lines, when some were sent from recordings: the collected
    // bytes in order, up to ownMark_ in line_ (what line_ holds after it comes last).
    std::vector<Piece> recorded_;
    std::size_t ownMark_ = 0;
    std::size_t recordedBytes_ = 0;
    // Where the last piece ends when it is in a recording and nothing came after it: the next
    // lines of the same recording only lengthen it. Only compared, never read through.
    const char* recordedEnd_ = nullptr;
    std::vector<std::string_view> gathered_;
};

// Lines as a channel made them, which never change: copies share the bytes, so that a channel
// can send them again and again, and collect them, without copying them.
class RecordedLines {
  public:
    std::size_t lineCount() const { return ends_ ? ends_->size() : 0; }
    // The bytes of all lines.
    std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
    // Line i with its line end.
    std::string_view line(std::size_t i) const { return bytes(i, i + 1); }
    // Lines first to last - 1, one after the other.
    std::string_view bytes(std::size_t first, std::size_t last) const {
        if (last == 0) {
            return {};
        }
        const std::size_t start = first == 0 ? 0 : (*ends_)[first - 1];
        const std::size_t end = (*ends_)[last - 1];
        return std::string_view(*bytes_).substr(start, end - start);
    }
    const std::shared_ptr<const std::string>& shared() const { return bytes_; }

  private:
    friend class LineRecording;
    std::shared_ptr<const std::string> bytes_;
    std::shared_ptr<const std::vector<std::size_t>> ends_;
};

// A port that keeps the lines a channel hands it, one write each, so that the same lines can
// be sent again without being made afresh.
class LineRecording : public PrinterPort {
  public:
    void write(std::string_view bytes) override {
        bytes_.append(bytes);
        ends_.push_back(bytes_.size());
    }
    // The lines recorded so far.
    std::size_t lineCount() const { return ends_.size(); }
    // The lines recorded, as they stay from now on; the recording is empty again.
    RecordedLines finish() {
        RecordedLines lines;
        lines.bytes_ = std::make_shared<const std::string>(std::move(bytes_));
        lines.ends_ = std::make_shared<const std::vector<std::size_t>>(std::move(ends_));
        bytes_.clear();
        ends_.clear();
        return lines;
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

// The rows of a copy come one call each: the collected case stays out of any call.
void PrinterChannel::sendRecorded(const RecordedLines& lines, std::size_t first, std::size_t last) {
    if (manyLines_ && firstHandedOver_ && first < last) {
        const std::string_view bytes = lines.bytes(first, last);
        if (bytes.data() == recordedEnd_ && line_.size() == ownMark_ &&
            recorded_.back().recorded == lines.shared()) {
            recorded_.back().size += bytes.size();
            recordedEnd_ += bytes.size();
            recordedBytes_ += bytes.size();
        } else if (lines.size() < kGatheredAtLeast) {
            line_.append(bytes);
        } else {
            addRecorded(lines, bytes);
        }
        if (collected() >= kCollectedBytes) {
            handOver();
        }
    } else {
        writeRecorded(lines, first, last);
    }
}

}  // namespace quentaro
