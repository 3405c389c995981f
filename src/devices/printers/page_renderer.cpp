#include "printers/page_renderer.h"

#include <utility>

namespace quentaro {

namespace {

constexpr unsigned char kEscape = 27;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr int kUnitsPerInch = 120;
constexpr int kNormalWidth = 12;    // 10 per inch
constexpr int kCondensedWidth = 7;  // 120/7, about 17 per inch
constexpr int kLineUnits = 960;     // 8 inches
enum { kExpandStart, kExpandStop, kCondenseStart, kCondenseStop };

bool isControl(unsigned char c) {
    return c < 32 || c == 127;
}

}  // namespace

PageRenderer::PageRenderer(const SetupRecord& setup, PageSink sink) : sink_(std::move(sink)) {
    const struct {
        const std::string& flag;
        std::int16_t code;
    } given[4] = {{setup.escBeforeExpandStart, setup.expandStartCode},
                  {setup.escBeforeExpandStop, setup.expandStopCode},
                  {setup.escBeforeCondenseStart, setup.condenseStartCode},
                  {setup.escBeforeCondenseStop, setup.condenseStopCode}};
    for (int i = 0; i < 4; ++i) {
        Switch& s = switches_[i];
        // A code that is no byte is never sent (the letterhead stops with error 5).
        s.used = (given[i].flag == "Y" || given[i].flag == "N") && given[i].code >= 0 &&
                 given[i].code <= 255;
        s.escape = given[i].flag == "Y";
        s.code = given[i].code;
    }
}

void PageRenderer::feed(std::string_view bytes) {
    for (char c : bytes) {
        byte(static_cast<unsigned char>(c));
    }
}

void PageRenderer::byte(unsigned char c) {
    if (pendingEscape_) {
        pendingEscape_ = false;
        if (applySwitch(true, c)) {
            return;
        }
        // An escape byte that starts no switch prints nothing; the byte after it counts alone.
    }
    if (c == kEscape) {
        pendingEscape_ = true;
        return;
    }
    if (c == kCarriageReturn) {
        closeRun();
        x_ = 0;
        return;
    }
    if (c == kLineFeed) {
        advanceLine();
        return;
    }
    // A code byte sent alone switches only when it is a control byte: a printer prints the
    // printable ones.
    if (isControl(c)) {
        applySwitch(false, c);
        return;
    }
    printCharacter(c);
}

bool PageRenderer::applySwitch(bool afterEscape, unsigned char c) {
    bool match[4] = {};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const Switch& s = switches_[i];
        match[i] = s.used && s.escape == afterEscape && s.code == c;
        any = any || match[i];
    }
    if (!any) {
        return false;
    }
    closeRun();
    // One code for both start and stop works as a toggle.
    auto set = [&](bool& style, bool start, bool stop) {
        if (start && stop) {
            style = !style;
        } else if (start) {
            style = true;
        } else if (stop) {
            style = false;
        }
    };
    set(expanded_, match[kExpandStart], match[kExpandStop]);
    set(condensed_, match[kCondenseStart], match[kCondenseStop]);
    return true;
}

int PageRenderer::characterWidth() const {
    const int width = condensed_ ? kCondensedWidth : kNormalWidth;
    return expanded_ ? 2 * width : width;
}

void PageRenderer::printCharacter(unsigned char c) {
    const int width = characterWidth();
    if (x_ + width > kLineUnits) {
        // The line is full: the printer returns and advances by itself.
        closeRun();
        x_ = 0;
        advanceLine();
    }
    if (c != ' ') {
        printedAnything_ = true;
        if (!runOpen_ || runWidth_ != width) {
            closeRun();
            runOpen_ = true;
            runStart_ = x_;
            runWidth_ = width;
        }
    }
    if (runOpen_) {
        runText_.push_back(static_cast<char>(c));
    }
    x_ += width;
}

void PageRenderer::advanceLine() {
    closeRun();
    if (++line_ == kLinesPerPage) {
        endPage();
        line_ = 0;
    }
}

void PageRenderer::endPage() {
    if (page_.runs.empty()) {
        return;
    }
    PrintedPage done = std::move(page_);
    page_ = PrintedPage{};
    sink_(std::move(done));
}

void PageRenderer::beginSheet() {
    closeRun();
    endPage();
    line_ = 0;
    x_ = 0;
}

void PageRenderer::finish() {
    closeRun();
    endPage();
}

void PageRenderer::closeRun() {
    if (!runOpen_) {
        return;
    }
    runOpen_ = false;
    const auto end = runText_.find_last_not_of(' ');
    runText_.erase(end + 1);
    PrintedRun run;
    run.line = line_;
    run.x = double(runStart_) / kUnitsPerInch;
    run.pitch = double(kUnitsPerInch) / runWidth_;
    run.text = std::move(runText_);
    runText_.clear();
    page_.runs.push_back(std::move(run));
}

}  // namespace quentaro
