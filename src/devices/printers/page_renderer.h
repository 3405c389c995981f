// Lays the printer byte stream out on pages the way the dot-matrix printer prints it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/statement.h"

namespace quentaro {

inline constexpr int kLinesPerPage = 66;  // an 11-inch page at 6 lines per inch
inline constexpr double kLinesPerInch = 6;
inline constexpr double kNormalPitch = 10;  // characters per inch
inline constexpr double kExpandedPitch = 5;
inline constexpr double kCondensedPitch = 120.0 / 7;  // about 17 characters per inch
inline constexpr double kLineWidthInches = 8;         // 80 characters at 10 per inch

// Text printed in one piece: from x (inches right of the left margin) on line `line`
// (0 is the top line of the page), each character 1/pitch inch wide. The text holds CP437
// bytes; it never starts or ends with a blank.
struct PrintedRun {
    int line = 0;
    double x = 0;
    double pitch = kNormalPitch;
    std::string text;
    bool operator==(const PrintedRun&) const = default;
};

struct PrintedPage {
    std::vector<PrintedRun> runs;
};

// Receives each page as soon as it is complete.
using PageSink = std::function<void(PrintedPage&& page)>;

// Fed the bytes of one print command, piece by piece as they are sent. CR returns to the
// left margin, LF advances one line (a page ends after 66 advances), the expanded and
// condensed switches of the setup change the pitch, other control bytes print nothing. Text
// that reaches the right end of the 8-inch line continues on the next line, as the printer
// does when its line is full. A page goes to the sink when it is complete, and only when it
// holds a character other than a blank: paper advanced over and left empty makes no page.
class PageRenderer {
  public:
    // Each switch is the escape byte 27 (when its flag is "Y") and its code byte (flag "Y" or
    // "N"); a switch whose flag is neither is not used, as the letterhead sends none.
    PageRenderer(const SetupRecord& setup, PageSink sink);

    void feed(std::string_view bytes);
    // A sheet begins (a copy, the labels sheet): what follows starts at the top left of a page
    // of its own. The line advances since the last character (the end of a copy spilling onto
    // a new page) are dropped.
    void beginSheet();
    // The page in progress goes to the sink, when it holds anything.
    void finish();
    // Whether any character other than a blank was printed.
    bool printedAnything() const { return printedAnything_; }

  private:
    struct Switch {
        bool used = false;
        bool escape = false;
        int code = 0;
    };

    void byte(unsigned char c);
    bool applySwitch(bool afterEscape, unsigned char c);
    void printCharacter(unsigned char c);
    void advanceLine();
    void closeRun();
    void endPage();
    int characterWidth() const;

    // Expand start, expand stop, condense start, condense stop.
    Switch switches_[4];
    PageSink sink_;
    PrintedPage page_;
    int line_ = 0;
    int x_ = 0;  // in 1/120 inch, the unit in which every pitch is a whole number
    bool expanded_ = false;
    bool condensed_ = false;
    bool pendingEscape_ = false;
    bool printedAnything_ = false;
    bool runOpen_ = false;
    int runStart_ = 0;
    int runWidth_ = 0;
    std::string runText_;
};

}  // namespace quentaro
