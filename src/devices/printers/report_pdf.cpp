#include "printers/report_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "printers/pdf_library.h"

namespace quentaro {

namespace {

using pdf::kBaselineInLine;
using pdf::kCourierAdvance;
using pdf::kFontSize;
using pdf::kFrameHeight;
using pdf::kFrameWidth;
using pdf::kLineHeight;

constexpr const char* kOpenBalances = "Open balances";
constexpr const char* kAsOf = "Open balances as of ";
constexpr const char* kAgingTitle = "Open balances by age";
constexpr const char* kLargestTitle = "Largest balances";
constexpr const char* kNothingOwed = "Nothing is owed.";
constexpr const char* kPage = "Page ";
constexpr const char* kOf = " of ";
constexpr std::string_view kCutMark = "...";

// Everything is placed on the printer's page in points from its top left corner, as the
// eye reads it; the PDF's y runs up from the bottom.
constexpr double kColumn = kFrameWidth / 80;  // 10 per inch
constexpr double kTableWidth = 79 * kColumn;  // the summary's lines fill 79 columns

// The lines of a page at 6 per inch, 0 at the top: a running head (on the pages after the
// first), the table's heading and its lines, and the foot.
constexpr int kRunningHeadLine = 1;
constexpr int kTableHeadingLine = 3;
constexpr int kFirstPageTableLine = 34;  // below the charts
constexpr int kLastTableLine = 61;
constexpr int kFootLine = 64;
constexpr std::size_t kMostHeadingLines = 8;

// The first page's heading.
constexpr double kNameSize = 18;
constexpr double kNameBaseline = 30;
constexpr double kAddressSize = 10;
constexpr double kAddressFirstGap = 16;
constexpr double kAddressGap = 12;
constexpr double kAsOfSize = 12;
constexpr double kAsOfGap = 24;
constexpr double kRuleBelowAsOf = 10;

// The charts, side by side below the heading.
constexpr double kChartTitleSize = 10;
constexpr double kChartTitleBaseline = 128;
constexpr double kChartTextSize = 8;
constexpr double kAgingLeft = 0;
constexpr double kAgingWidth = 300;
constexpr double kAgingPlotTop = 152;     // a bar beyond the chart reaches this edge
constexpr double kAgingPlotBottom = 352;  // and this one, below the axis
constexpr double kAgingAxisLowest = 364;  // the axis when no bar goes below it
constexpr double kAgingLabelBaseline = 377;
constexpr double kAgingBarShare = 0.6;  // of a bucket's width
constexpr double kLargestLeft = 330;
constexpr double kLargestFirstBaseline = 146;
constexpr double kLargestStep = 23;
constexpr double kLargestBarTop = 4;  // below the name's baseline
constexpr double kLargestBarHeight = 9;
constexpr double kTextGap = 3;
// With a value beyond the chart on its side, the largest finite value reaches this share of
// the room, and the one beyond the whole of it.
constexpr double kFiniteShareBesideBeyond = 0.8;
constexpr double kShareOfSideWithoutFinite = 0.25;

struct Color {
    double r;
    double g;
    double b;
};
constexpr Color kOwed{0.25, 0.42, 0.62};
constexpr Color kCredit{0.76, 0.33, 0.26};
constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{1, 1, 1};
constexpr Color kRule{0.55, 0.55, 0.55};

double lineBaseline(int line) {
    return line * kLineHeight + kBaselineInLine;
}

double textWidth(std::size_t characters, double size) {
    return static_cast<double>(characters) * kCourierAdvance * size;
}

// The horizontal scaling (percent) that keeps a text within the width.
double scalingToFit(std::size_t characters, double size, double width) {
    const double natural = textWidth(characters, size);
    return natural <= width || natural <= 0 ? 100 : 100 * width / natural;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The text cut to `characters`, its end replaced by "..." when it is longer.
std::string cutToFit(std::string_view text, std::size_t characters) {
    if (text.size() <= characters) {
        return std::string(text);
    }
    std::string cut(
        text.substr(0, characters > kCutMark.size() ? characters - kCutMark.size() : 0));
    cut.erase(cut.find_last_not_of(' ') + 1);
    return cut + std::string(kCutMark);
}

// The lines of the table on one page: [begin, end) of the report's table.
struct PageLines {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The table laid out on pages: `firstRoom` lines on the first page, `room` on each after it.
// Lines that keep together go to the next page when they do not fit and a page would hold
// them; a blank line never begins a page after the first.
std::vector<PageLines> paginate(const std::vector<ReportLine>& lines, std::size_t firstRoom,
                                std::size_t room) {
    std::vector<PageLines> pages(1);
    std::size_t left = firstRoom;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (left == 0) {
            pages.push_back({i, i});
            left = room;
        }
        PageLines& page = pages.back();
        const bool empty = page.begin == page.end;
        if (empty && pages.size() > 1 && isBlank(lines[i].text)) {
            page.begin = page.end = ++i;
            continue;
        }
        std::size_t group = 1;
        while (i + group < lines.size() && lines[i + group - 1].keepWithNext) {
            ++group;
        }
        if (group > left && group <= room && !(empty && left == room)) {
            left = 0;
            continue;
        }
        ++page.end;
        --left;
        ++i;
    }
    return pages;
}

// The values of a chart on one side of its axis.
struct Side {
    double largest = 0;   // the largest finite magnitude
    bool beyond = false;  // a value on this side is not finite
    bool any() const { return largest > 0 || beyond; }
};

// How far a bar reaches into its side's room: the largest finite value to the edge, or, when a
// value beyond the chart lies on that side, to a part of it, and the value beyond to the edge.
double barLength(double value, const Side& side, double room) {
    if (std::isinf(value)) {
        return room;
    }
    if (!std::isfinite(value) || side.largest <= 0) {
        return 0;
    }
    const double reach = side.beyond ? kFiniteShareBesideBeyond : 1;
    // The share first: the room times a value near the end of the number range is beyond it.
    return room * reach * (std::fabs(value) / side.largest);
}

// Draws on one page of the report, in the printer page's points from its top left.
class Canvas {
  public:
    Canvas(HPDF_Page page, HPDF_Font regular, HPDF_Font bold)
        : page_(page), regular_(regular), bold_(bold) {}

    // A text run from x, on the baseline, at most `width` wide (narrowed to it); CP437.
    void text(bool bold, double size, double x, double baseline, std::string_view cp437,
              double width = kFrameWidth) {
        if (isBlank(cp437)) {
            return;
        }
        HPDF_Page_BeginText(page_);
        run(bold, size, scalingToFit(cp437.size(), size, width), x, baseline, cp437);
        HPDF_Page_EndText(page_);
    }
    // The text ending at x.
    void textEndingAt(bool bold, double size, double x, double baseline, std::string_view cp437) {
        text(bold, size, x - textWidth(cp437.size(), size), baseline, cp437);
    }
    // The text centred on x, narrowed to the width.
    void textCentred(bool bold, double size, double x, double baseline, std::string_view cp437,
                     double width = kFrameWidth) {
        const double drawn = std::min(textWidth(cp437.size(), size), width);
        text(bold, size, x - drawn / 2, baseline, cp437, width);
    }

    // Lines of the table, between beginLines and endLines: each one run in Courier at 10 per
    // inch on its line of the page; a line wider than the page is narrowed to it.
    void beginLines() { HPDF_Page_BeginText(page_); }
    void tableLine(bool bold, int line, std::string_view cp437) {
        if (!isBlank(cp437)) {
            run(bold, kFontSize, scalingToFit(cp437.size(), kFontSize, kFrameWidth), 0,
                lineBaseline(line), cp437);
        }
    }
    void endLines() { HPDF_Page_EndText(page_); }

    void fill(const Color& color, double x, double top, double width, double height) {
        if (width <= 0 || height <= 0) {
            return;
        }
        HPDF_Page_SetRGBFill(page_, static_cast<HPDF_REAL>(color.r),
                             static_cast<HPDF_REAL>(color.g), static_cast<HPDF_REAL>(color.b));
        HPDF_Page_Rectangle(page_, static_cast<HPDF_REAL>(x),
                            static_cast<HPDF_REAL>(kFrameHeight - top - height),
                            static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
        HPDF_Page_Fill(page_);
        HPDF_Page_SetRGBFill(page_, 0, 0, 0);
    }

    void line(const Color& color, double lineWidth, double x1, double y1, double x2, double y2) {
        HPDF_Page_SetRGBStroke(page_, static_cast<HPDF_REAL>(color.r),
                               static_cast<HPDF_REAL>(color.g), static_cast<HPDF_REAL>(color.b));
        HPDF_Page_SetLineWidth(page_, static_cast<HPDF_REAL>(lineWidth));
        HPDF_Page_MoveTo(page_, static_cast<HPDF_REAL>(x1),
                         static_cast<HPDF_REAL>(kFrameHeight - y1));
        HPDF_Page_LineTo(page_, static_cast<HPDF_REAL>(x2),
                         static_cast<HPDF_REAL>(kFrameHeight - y2));
        HPDF_Page_Stroke(page_);
    }

  private:
    // Inside a text object: the font, size and scaling are set only when they change.
    void run(bool bold, double size, double scaling, double x, double baseline,
             std::string_view cp437) {
        HPDF_Font font = bold ? bold_ : regular_;
        if (font != font_ || size != size_) {
            font_ = font;
            size_ = size;
            HPDF_Page_SetFontAndSize(page_, font, static_cast<HPDF_REAL>(size));
        }
        if (scaling != scaling_) {
            scaling_ = scaling;
            HPDF_Page_SetHorizontalScalling(page_, static_cast<HPDF_REAL>(scaling));
        }
        HPDF_Page_SetTextMatrix(page_, 1, 0, 0, 1, static_cast<HPDF_REAL>(x),
                                static_cast<HPDF_REAL>(kFrameHeight - baseline));
        HPDF_Page_ShowText(page_, winAnsiText(cp437).c_str());
    }

    HPDF_Page page_;
    HPDF_Font regular_;
    HPDF_Font bold_;
    HPDF_Font font_ = nullptr;
    double size_ = 0;
    double scaling_ = 100;
};

// The mark of a bar cut off at the chart's edge: two white strokes across it near the edge.
void beyondMark(Canvas& canvas, bool vertical, double x, double y, double thickness) {
    for (double offset : {7.0, 10.5}) {
        if (vertical) {
            // x, y: the bar's left end at the edge
            canvas.line(kWhite, 1.2, x - 1, y + offset + 2, x + thickness + 1, y + offset - 2);
        } else {
            // x, y: the bar's end at the edge and its top
            canvas.line(kWhite, 1.2, x - offset - 2, y + thickness + 1, x - offset + 2, y - 1);
        }
    }
}

void drawHeading(Canvas& canvas, const ReceivablesReport& report) {
    double baseline = kNameBaseline;
    if (report.companyName.empty()) {
        canvas.text(true, kNameSize, 0, baseline, kOpenBalances, kTableWidth);
    } else {
        canvas.text(true, kNameSize, 0, baseline, report.companyName, kTableWidth);
        double gap = kAddressFirstGap;
        for (const std::string* line :
             {&report.companyStreet, &report.companyCity, &report.companyPhone}) {
            if (isBlank(*line)) {
                continue;
            }
            baseline += gap;
            gap = kAddressGap;
            canvas.text(false, kAddressSize, 0, baseline, *line, kTableWidth);
        }
    }
    baseline += kAsOfGap;
    canvas.text(true, kAsOfSize, 0, baseline, std::string(kAsOf) + report.asOfDate, kTableWidth);
    canvas.line(kRule, 0.5, 0, baseline + kRuleBelowAsOf, kTableWidth, baseline + kRuleBelowAsOf);
}

// How much of the aging chart's height lies above its axis: all of it without negative totals,
// else the two sides' share as their values ask.
double shareAboveAxis(const Side& up, const Side& down) {
    if (!down.any()) {
        return 1;
    }
    if (!up.any()) {
        return 0;
    }
    // A quarter of what each side asks for, so that it stays inside the number range near its
    // end, and the share as one side's weight against the other's (never their sum).
    const auto weight = [](const Side& side) {
        return side.largest > 0 ? side.largest / 4 / (side.beyond ? kFiniteShareBesideBeyond : 1)
                                : 0;
    };
    if (weight(up) > 0 && weight(down) > 0) {
        return 1 / (1 + weight(down) / weight(up));
    }
    if (weight(up) > 0) {
        return 1 - kShareOfSideWithoutFinite;
    }
    if (weight(down) > 0) {
        return kShareOfSideWithoutFinite;
    }
    return 0.5;
}

// The aging chart's axis and the room above and below it.
struct AgingAxis {
    Side up;
    Side down;
    double axis = 0;
    double upRoom = 0;
    double downRoom = 0;
};

AgingAxis agingAxisOf(const ReceivablesReport& report) {
    AgingAxis chart;
    for (const ReportAmount& amount : report.aging) {
        const double v = amount.value;
        Side& side = v < 0 ? chart.down : chart.up;
        if (std::isinf(v)) {
            side.beyond = true;
        } else if (std::isfinite(v)) {
            side.largest = std::max(side.largest, std::fabs(v));
        }
    }
    const double bottom = chart.down.any() ? kAgingPlotBottom : kAgingAxisLowest;
    chart.axis = kAgingPlotTop + shareAboveAxis(chart.up, chart.down) * (bottom - kAgingPlotTop);
    chart.upRoom = chart.axis - kAgingPlotTop;
    chart.downRoom = bottom - chart.axis;
    return chart;
}

// What is owed by age: a bar for each bucket up from the axis, or down from it for a negative
// total, its amount written above it (below it, for a negative one) and its label under the
// chart.
void drawAgingChart(Canvas& canvas, const ReceivablesReport& report) {
    canvas.text(true, kChartTitleSize, kAgingLeft, kChartTitleBaseline, kAgingTitle);
    const AgingAxis chart = agingAxisOf(report);
    const double axis = chart.axis;
    const double bucket = kAgingWidth / kReportAgingBuckets;
    const double barWidth = bucket * kAgingBarShare;
    for (int i = 0; i < kReportAgingBuckets; ++i) {
        const ReportAmount& amount = report.aging[static_cast<std::size_t>(i)];
        const double centre = kAgingLeft + bucket * (i + 0.5);
        const double left = centre - barWidth / 2;
        const bool negative = amount.value < 0;
        const double length = negative ? barLength(amount.value, chart.down, chart.downRoom)
                                       : barLength(amount.value, chart.up, chart.upRoom);
        const double top = negative ? axis : axis - length;
        canvas.fill(negative ? kCredit : kOwed, left, top, barWidth, length);
        if (std::isinf(amount.value)) {
            beyondMark(canvas, true, left, negative ? axis + length - 14 : top, barWidth);
        }
        const double textBaseline =
            negative ? axis + length + kTextGap + kChartTextSize : top - kTextGap;
        canvas.textCentred(false, kChartTextSize, centre, textBaseline, amount.text, bucket - 2);
        canvas.textCentred(true, kChartTextSize, centre, kAgingLabelBaseline,
                           kReportAgingLabels[static_cast<std::size_t>(i)], bucket - 2);
    }
    canvas.line(kBlack, 0.8, kAgingLeft, axis, kAgingLeft + kAgingWidth, axis);
}

// The largest balances: each customer's name and under it a bar from the left, the amount
// written at its end.
void drawLargestChart(Canvas& canvas, const ReceivablesReport& report) {
    const double width = kTableWidth - kLargestLeft;
    canvas.text(true, kChartTitleSize, kLargestLeft, kChartTitleBaseline, kLargestTitle);
    const std::size_t count =
        std::min(report.largest.size(), static_cast<std::size_t>(kReportMostBalances));
    if (count == 0) {
        canvas.text(false, kChartTextSize + 1, kLargestLeft, kLargestFirstBaseline, kNothingOwed);
        return;
    }
    Side side;
    std::size_t widestText = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ReportAmount& amount = report.largest[i].balance;
        widestText = std::max(widestText, amount.text.size());
        if (std::isinf(amount.value) && amount.value > 0) {
            side.beyond = true;
        } else if (std::isfinite(amount.value) && amount.value > 0) {
            side.largest = std::max(side.largest, amount.value);
        }
    }
    // The amounts need their room at the end of the longest bar; an amount in a long overflow
    // form is narrowed rather than leave the bars no room.
    const double textRoom = std::min(textWidth(widestText, kChartTextSize), width / 2);
    const double room = width - textRoom - kTextGap;
    const auto nameCharacters = static_cast<std::size_t>(width / textWidth(1, kChartTextSize));
    for (std::size_t i = 0; i < count; ++i) {
        const ReportBalance& entry = report.largest[i];
        const double baseline = kLargestFirstBaseline + kLargestStep * static_cast<double>(i);
        canvas.text(false, kChartTextSize, kLargestLeft, baseline,
                    cutToFit(entry.customer, nameCharacters));
        const double value = entry.balance.value;
        const double length = value > 0 ? barLength(value, side, room) : 0;
        const double top = baseline + kLargestBarTop;
        canvas.fill(kOwed, kLargestLeft, top, length, kLargestBarHeight);
        if (std::isinf(value) && value > 0) {
            beyondMark(canvas, false, kLargestLeft + length, top, kLargestBarHeight);
        }
        const double textLeft = kLargestLeft + length + (length > 0 ? kTextGap : 0);
        canvas.text(false, kChartTextSize, textLeft, top + kLargestBarHeight - 1,
                    entry.balance.text, kTableWidth - textLeft);
    }
}

void drawRunningHead(Canvas& canvas, const ReceivablesReport& report) {
    const double baseline = lineBaseline(kRunningHeadLine);
    const std::string asOf = std::string(kAsOf) + report.asOfDate;
    canvas.textEndingAt(false, kAddressSize, kTableWidth, baseline, asOf);
    const double room = kTableWidth - textWidth(asOf.size() + 2, kAddressSize);
    canvas.text(true, kAddressSize, 0, baseline, report.companyName, room);
    canvas.line(kRule, 0.5, 0, baseline + 6, kTableWidth, baseline + 6);
}

void drawFoot(Canvas& canvas, std::size_t page, std::size_t pages) {
    canvas.textCentred(false, kAddressSize, kTableWidth / 2, lineBaseline(kFootLine),
                       kPage + std::to_string(page) + kOf + std::to_string(pages));
}

}  // namespace

void writeReportPdf(const ReceivablesReport& report,
                    const std::function<void(std::string_view)>& out) {
    pdf::LibraryDocument document;
    HPDF_Font regular = document.font("Courier");
    HPDF_Font bold = document.font("Courier-Bold");

    const std::size_t headingLines = std::min(report.tableHeading.size(), kMostHeadingLines);
    const auto roomFrom = [&](int line) {
        return static_cast<std::size_t>(kLastTableLine + 1 - line) - headingLines;
    };
    const std::vector<PageLines> pages =
        paginate(report.table, roomFrom(kFirstPageTableLine), roomFrom(kTableHeadingLine));

    for (std::size_t p = 0; p < pages.size(); ++p) {
        HPDF_Page page = pdf::addFramedPage(document.doc(), report.paper);
        document.check();
        Canvas canvas(page, regular, bold);
        int line = kTableHeadingLine;
        if (p == 0) {
            drawHeading(canvas, report);
            drawAgingChart(canvas, report);
            drawLargestChart(canvas, report);
            line = kFirstPageTableLine;
        } else {
            drawRunningHead(canvas, report);
        }
        canvas.beginLines();
        for (std::size_t i = 0; i < headingLines; ++i, ++line) {
            canvas.tableLine(true, line, report.tableHeading[i]);
        }
        for (std::size_t i = pages[p].begin; i < pages[p].end; ++i, ++line) {
            canvas.tableLine(false, line, report.table[i].text);
        }
        canvas.endLines();
        drawFoot(canvas, p + 1, pages.size());
        document.check();
    }
    DocumentInfo info;
    info.title = std::string(kAsOf) + report.asOfDate;
    info.author = report.companyName;
    document.save(info, out);
}

}  // namespace quentaro
