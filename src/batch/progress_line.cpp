#include "batch/progress_line.h"

#include <algorithm>

#include "batch/text_table.h"

namespace quentaro {

namespace {

// The least time between two drawings (less a microsecond for the rounding of the clock).
constexpr double kRedrawSeconds = 0.1 - 1e-6;
// The terminal's width when it does not say.
constexpr int kDefaultColumns = 80;

// The text cut to `characters` characters of UTF-8 (a continuation byte is no character).
std::string cutTo(std::string text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == characters) {
            text.resize(at);
            break;
        }
    }
    return text;
}

std::size_t charactersOf(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

ProgressLine::ProgressLine(Clock& clock, std::streambuf& terminal, std::function<int()> columns)
    : clock_(clock), terminal_(terminal), columns_(std::move(columns)) {}

ProgressLine::~ProgressLine() {
    erase();
}

void ProgressLine::step(std::size_t index, std::size_t total, std::string_view name) {
    text_ = groupedDigits(index) + " of " + groupedDigits(total) + "  " + std::string(name);
    const double now = clock_.secondsOfDay();
    // Drawn at the first step and then by the clock (a day that turned counts as time gone).
    if (lastDrawn_ >= 0 && now >= lastDrawn_ && now - lastDrawn_ < kRedrawSeconds) {
        return;
    }
    lastDrawn_ = now;
    draw();
}

void ProgressLine::end() {
    erase();
    text_.clear();
}

void ProgressLine::lineBegins() {
    if (openLines_++ == 0) {
        erase();
    }
}

void ProgressLine::lineEnds() {
    if (openLines_ > 0 && --openLines_ == 0) {
        draw();
    }
}

void ProgressLine::draw() {
    if (text_.empty() || openLines_ > 0) {
        return;  // drawn again when the lines begun have ended
    }
    const int columns = columns_ ? columns_() : 0;
    const std::size_t room =
        static_cast<std::size_t>((columns > 1 ? columns : kDefaultColumns) - 1);
    const std::string shown = cutTo(text_, room);
    const std::size_t width = charactersOf(shown);
    // Over what was drawn before: blanks where the new text is shorter.
    std::string bytes = "\r" + shown;
    if (width < drawnWidth_) {
        bytes.append(drawnWidth_ - width, ' ');
        bytes += "\r" + shown;
    }
    terminal_.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    terminal_.pubsync();
    drawnWidth_ = std::max<std::size_t>(width, 1);
}

void ProgressLine::erase() {
    if (drawnWidth_ == 0) {
        return;
    }
    const std::string bytes = "\r" + std::string(drawnWidth_, ' ') + "\r";
    terminal_.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    terminal_.pubsync();
    drawnWidth_ = 0;
}

ProgressBuffer::int_type ProgressBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ProgressBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize written = 0;
    while (written < count) {
        if (atLineStart_) {
            line_.lineBegins();
            atLineStart_ = false;
        }
        const char* start = text + written;
        const char* end = std::find(start, text + count, '\n');
        const bool lineEnds = end != text + count;
        const std::streamsize part = (end - start) + (lineEnds ? 1 : 0);
        if (target_.sputn(start, part) != part) {
            return written;
        }
        written += part;
        if (lineEnds) {
            target_.pubsync();
            atLineStart_ = true;
            line_.lineEnds();
        }
    }
    return written;
}

int ProgressBuffer::sync() {
    return target_.pubsync();
}

ProgressLine* progressLineOf(std::ostream& errors) {
    auto* buffer = dynamic_cast<ProgressBuffer*>(errors.rdbuf());
    return buffer != nullptr ? &buffer->line() : nullptr;
}

ProgressStreams::ProgressStreams(Clock& clock, std::ostream& out, std::ostream& errors,
                                 bool errorsOnTerminal, bool outOnTerminal,
                                 std::function<int()> columns)
    : out_(out), errors_(errors) {
    if (!errorsOnTerminal) {
        return;  // a pipe or a file gets nothing of it
    }
    line_.emplace(clock, *errors.rdbuf(), std::move(columns));
    errorsBuffer_.emplace(*line_, *errors.rdbuf());
    errorsStream_.emplace(&*errorsBuffer_);
    if (outOnTerminal) {
        outBuffer_.emplace(*line_, *out.rdbuf());
        outStream_.emplace(&*outBuffer_);
    }
}

}  // namespace quentaro
