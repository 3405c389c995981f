// The receivables report as a PDF, read back as its reader would: the text by pdftotext, the
// bars by the drawing operators of the first page, the pages by pdfinfo.
#include "printers/report_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "devices/printers/pdf_reading.h"
#include "devices/printers/report_fixture.h"
#include "model/errors.h"
#include "testing/error_of.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::Bar;
using testing::exampleRows;
using testing::layoutLines;
using testing::manyRows;
using testing::pdfInfo;
using testing::reportOf;
using testing::SampleRow;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kFrameMiddle = 8 * 72 / 2.0;  // of the printer's page the bars are drawn on

class ReportPdf : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("quentaro-report-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The report written to a file of the test's folder.
    fs::path write(const ReceivablesReport& report, const std::string& name = "REPORT.pdf") {
        const fs::path file = dir / name;
        bytes = testing::reportBytes(report);
        testing::writeFile(file, bytes);
        return file;
    }

    // The text of a page as pdftotext reads it (UTF-8).
    static std::string pageText(const fs::path& file, int page) {
        return testing::run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                            " " + testing::quoted(file) + " -");
    }

    // The bars of the first page: the aging chart's (left, in order) or the largest balances'
    // (right, from the top).
    std::vector<Bar> agingBars() const { return barsOnSide(true); }
    std::vector<Bar> balanceBars() const { return barsOnSide(false); }

    fs::path dir;
    std::string bytes;

  private:
    std::vector<Bar> barsOnSide(bool left) const {
        std::vector<Bar> bars;
        for (const Bar& bar : testing::filledRectangles(testing::pageContent(bytes, 1))) {
            if ((bar.x < kFrameMiddle) == left) {
                bars.push_back(bar);
            }
        }
        std::sort(bars.begin(), bars.end(),
                  [left](const Bar& a, const Bar& b) { return left ? a.x < b.x : a.y > b.y; });
        return bars;
    }
};

// The report with the aging totals given (and the table of the example).
ReceivablesReport withAging(const std::array<double, kReportAgingBuckets>& totals) {
    ReceivablesReport report = reportOf(exampleRows());
    for (std::size_t i = 0; i < totals.size(); ++i) {
        report.aging[i] = {totals[i], moneyText(totals[i])};
    }
    return report;
}

// The lines of the table on a page, as pdftotext lays them out: those after its heading, up to
// the foot.
std::vector<std::string> tableLinesOn(const fs::path& file, int page,
                                      const std::vector<std::string>& heading,
                                      Paper paper = Paper::Letter) {
    const std::vector<std::string> lines = layoutLines(file, page, paper);
    const auto start = std::search(lines.begin(), lines.end(), heading.begin(), heading.end());
    EXPECT_NE(start, lines.end()) << "no heading on page " << page;
    if (start == lines.end() || lines.size() < heading.size() + 1) {
        return {};
    }
    return {start + static_cast<long>(heading.size()), lines.end() - 1};
}

std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? ""
                                      : text.substr(start, text.find_last_not_of(' ') + 1 - start);
}

std::string singleBlanks(const std::string& text) {
    std::string out;
    for (char c : trimmed(text)) {
        if (c != ' ' || out.back() != ' ') {
            out.push_back(c);
        }
    }
    return out;
}

// The first lines of a text that are not empty.
std::vector<std::string> firstLines(const std::string& text, std::size_t count) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < count && std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Page one says whose report it is and for which day: the company's four lines, or without a
// company name "Open balances" alone; then the as-of line. The document's properties say it too.
TEST_F(ReportPdf, FirstPageHeading) {
    const fs::path file = write(reportOf(exampleRows()));
    EXPECT_EQ(firstLines(pageText(file, 1), 6),
              (std::vector<std::string>{"ACME SUPPLY CO.", "12 MAIN STREET",
                                        "SPRINGFIELD, IL 62701", "(217) 555-0100",
                                        "Open balances as of 03/31/1989", "Open balances by age"}));
    const auto info = pdfInfo(file);
    EXPECT_EQ(info.title, "Open balances as of 03/31/1989");
    EXPECT_EQ(info.author, "ACME SUPPLY CO.");

    ReceivablesReport nameless = reportOf(exampleRows(), "");
    nameless.companyStreet = "12 MAIN STREET";
    const fs::path second = write(nameless, "NAMELESS.pdf");
    testing::keepReviewPicture(second, "report-without-company");
    const std::string text = pageText(second, 1);
    EXPECT_EQ(firstLines(text, 3),
              (std::vector<std::string>{"Open balances", "Open balances as of 03/31/1989",
                                        "Open balances by age"}));
    EXPECT_EQ(text.find("MAIN STREET"), std::string::npos);
    EXPECT_EQ(pdfInfo(second).author, "");
}

// The table runs on from below the charts over as many pages as it needs: every line as the
// table has it, once and in order, the heading at the top of each page, "Page N of M" at
// each foot, a statement's two lines never parted by a page's end.
TEST_F(ReportPdf, TableOverThePages) {
    const ReceivablesReport report = reportOf(manyRows(200));
    const fs::path file = write(report);
    testing::keepReviewPicture(file, "report-page-1");
    const int pages = pdfInfo(file).pages;
    ASSERT_GE(pages, 7);
    std::vector<std::string> expected;
    for (const ReportLine& line : report.table) {
        if (!line.text.empty()) {
            expected.push_back(line.text);
        }
    }
    std::vector<std::string> seen;
    for (int page = 1; page <= pages; ++page) {
        const std::vector<std::string> lines = layoutLines(file, page);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(trimmed(lines.back()),
                  "Page " + std::to_string(page) + " of " + std::to_string(pages));
        const std::vector<std::string> body = tableLinesOn(file, page, report.tableHeading);
        ASSERT_FALSE(body.empty()) << "page " << page;
        // A statement's second line (under its first, from column 15 on) never begins a page,
        // its first line (which names its file) never ends one.
        EXPECT_NE(body.front()[0], ' ') << "page " << page;
        EXPECT_NE(body.back()[0], 'C') << "page " << page;
        seen.insert(seen.end(), body.begin(), body.end());
    }
    EXPECT_EQ(seen, expected);
}

// A group of lines that keep together goes to the next page whole, wherever the page ends;
// a blank line does not begin a page.
TEST_F(ReportPdf, LinesThatKeepTogether) {
    for (int single = 0; single < 3; ++single) {
        ReceivablesReport report = reportOf({});
        report.table.clear();
        for (int i = 0; i < single; ++i) {
            report.table.push_back({"SINGLE " + std::to_string(i), false});
        }
        for (int i = 0; i < 60; ++i) {
            report.table.push_back({"FIRST " + std::to_string(i), true});
            report.table.push_back({"SECOND " + std::to_string(i), true});
            report.table.push_back({"THIRD " + std::to_string(i), false});
        }
        report.table.push_back({"", true});
        report.table.push_back({"NOTE", false});
        const fs::path file = write(report, "KEEP" + std::to_string(single) + ".pdf");
        const int pages = pdfInfo(file).pages;
        ASSERT_GE(pages, 3);
        std::size_t lines = 0;
        for (int page = 1; page <= pages; ++page) {
            const std::vector<std::string> body = tableLinesOn(file, page, report.tableHeading);
            ASSERT_FALSE(body.empty());
            lines += body.size();
            const std::string last = body.back();
            EXPECT_TRUE(last.starts_with("THIRD") || last.starts_with("SINGLE") || last == "NOTE")
                << "page " << page << " ends with " << last;
        }
        EXPECT_EQ(lines, report.table.size() - 1) << single;
    }
}

// A blank line that would begin a page is left out: the note after it stands at the top of the
// page's table, under the heading, wherever the page before ended.
TEST_F(ReportPdf, ABlankLineDoesNotBeginAPage) {
    int onPageTwo = 0;
    for (int singles = 18; singles <= 32; ++singles) {
        ReceivablesReport report = reportOf({});
        report.table.clear();
        for (int i = 0; i < singles; ++i) {
            report.table.push_back({"LINE " + std::to_string(i), false});
        }
        report.table.push_back({"", true});
        report.table.push_back({"NOTE", false});
        const fs::path file = write(report);
        const std::vector<testing::Word> words = testing::words(file);
        const auto note = testing::find(words, "NOTE");
        ASSERT_EQ(note.size(), 1u);
        const auto lines = testing::find(words, "LINE");
        if (note[0].page == 1 || lines.back().page == 2) {
            continue;  // the note is not the first on its page
        }
        ++onPageTwo;
        for (const testing::Word& heading : testing::find(words, "FILE")) {
            if (heading.page == 2) {
                EXPECT_EQ(note[0].line, heading.line + 3) << singles;
            }
        }
    }
    EXPECT_EQ(onPageTwo, 2);
}

// 1,200 pages of the table are one document.
TEST_F(ReportPdf, TwelveHundredPagesInOneDocument) {
    ReceivablesReport report = reportOf({});
    report.table.clear();
    for (int i = 0; i < 25 + 1199 * 56; ++i) {
        report.table.push_back({"LINE " + std::to_string(i), false});
    }
    const fs::path file = write(report);
    EXPECT_EQ(pdfInfo(file).pages, 1200);
    const std::vector<std::string> last = layoutLines(file, 1200);
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(trimmed(last.back()), "Page 1200 of 1200");
    EXPECT_EQ(last[last.size() - 2], report.table.back().text);
    // Every line once, in order, between the headings and feet of the pages.
    std::istringstream all(testing::run("pdftotext -layout " + testing::quoted(file) + " -"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(all, line)) {
        if (line.starts_with("LINE ")) {
            lines.push_back(trimmed(line));
        }
    }
    ASSERT_EQ(lines.size(), report.table.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], report.table[i].text);
    }
}

// The aging chart: a bar for each bucket, its height in proportion to the amount, up from the
// axis, a negative total down from it; a zero makes no bar. The scale is set by the largest
// finite value; a value beyond it (not finite) reaches the chart's edge, with its amount in the
// overflow form.
TEST_F(ReportPdf, AgingBars) {
    write(withAging({100, 200, 0, 50, 25}));
    const std::vector<Bar> bars = agingBars();
    ASSERT_EQ(bars.size(), 4u);
    const double unit = bars[1].height / 200;
    EXPECT_GT(unit, 0.5);
    for (const auto& [bar, value] : std::vector<std::pair<Bar, double>>{
             {bars[0], 100}, {bars[1], 200}, {bars[2], 50}, {bars[3], 25}}) {
        EXPECT_NEAR(bar.height, value * unit, 0.01);
        EXPECT_NEAR(bar.y, bars[0].y, 0.01);  // all on the axis
    }
    const double axis = bars[0].y;
    const double topEdge = bars[1].top();

    // A credit total goes below the axis, in proportion to the amount above it.
    testing::keepReviewPicture(write(withAging({0, -60, 100, 0, 0})), "report-credit");
    const std::vector<Bar> credit = agingBars();
    ASSERT_EQ(credit.size(), 2u);
    EXPECT_NEAR(credit[0].top(), credit[1].y, 0.01);
    EXPECT_NEAR(credit[0].height, credit[1].height * 0.6, 0.01);
    EXPECT_GT(credit[1].y, axis);  // the axis moved up to make room below it
    EXPECT_NEAR(credit[1].top(), topEdge, 0.01);
    const double bottomEdge = credit[0].y;

    // Beyond the chart: to its edge, the finite values still in proportion.
    const fs::path file = write(withAging({kInfinity, 100, 50, 0, 0}));
    testing::keepReviewPicture(file, "report-beyond");
    const std::vector<Bar> beyond = agingBars();
    ASSERT_EQ(beyond.size(), 3u);
    EXPECT_NEAR(beyond[0].top(), topEdge, 0.01);
    EXPECT_NEAR(beyond[0].y, axis, 0.01);
    EXPECT_LT(beyond[1].height, beyond[0].height - 10);
    EXPECT_NEAR(beyond[1].height, 2 * beyond[2].height, 0.01);
    EXPECT_NE(pageText(file, 1).find("%1.797693134862316E+308"), std::string::npos);

    write(withAging({100, -kInfinity, 0, 0, 0}));
    const std::vector<Bar> below = agingBars();
    ASSERT_EQ(below.size(), 2u);
    EXPECT_NEAR(below[1].y, bottomEdge, 0.01);
    EXPECT_NEAR(below[1].top(), below[0].y, 0.01);

    // Nothing but values beyond the chart, and a value that is no number (no bar, its text).
    testing::keepReviewPicture(write(withAging({kInfinity, -kInfinity, std::nan(""), 0, 0})),
                               "report-beyond-both");
    const std::vector<Bar> only = agingBars();
    ASSERT_EQ(only.size(), 2u);
    EXPECT_NEAR(only[0].y, only[1].top(), 0.01);
    EXPECT_NEAR(only[0].top(), topEdge, 0.01);
    EXPECT_NEAR(only[1].y, bottomEdge, 0.01);
}

// Values near the end of the number range are drawn as any others: in proportion, the room
// above and below the axis shared as their values ask.
TEST_F(ReportPdf, ValuesNearTheEndOfTheNumberRange) {
    const double most = std::numeric_limits<double>::max();
    write(withAging({most, most / 2, 0, 0, -most}));
    const std::vector<Bar> aging = agingBars();
    ASSERT_EQ(aging.size(), 3u);
    EXPECT_GT(aging[0].height, 50);
    EXPECT_NEAR(aging[1].height, aging[0].height / 2, 0.01);
    EXPECT_NEAR(aging[2].height, aging[0].height, 0.01);
    EXPECT_NEAR(aging[2].top(), aging[0].y, 0.01);

    ReceivablesReport report = reportOf(manyRows(3));
    report.largest[0].balance = {most, moneyText(most)};
    report.largest[1].balance = {most / 4, moneyText(most / 4)};
    report.largest[2].balance = {1e300, moneyText(1e300)};
    write(report);
    const std::vector<Bar> largest = balanceBars();
    ASSERT_EQ(largest.size(), 3u);
    EXPECT_GT(largest[0].width, 100);
    EXPECT_NEAR(largest[1].width, largest[0].width / 4, 0.01);
}

// Every amount is written by its bar, a zero as well.
TEST_F(ReportPdf, AgingAmountsWritten) {
    const fs::path file = write(withAging({0, 1234.5, -60, 0, 0}));
    const std::string text = pageText(file, 1);
    for (const char* shown :
         {"$1,234.50", "$-60.00", "PRIOR", "0-30", "31-60", "61-90", "OVER 90"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
    // Above the table, which starts on line 34 of the page.
    const std::vector<testing::Word> words = testing::words(file);
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const testing::Word& w) {
                                return w.page == 1 && w.line < 34 && w.text == "$0.00";
                            }),
              3);
}

// The largest balances: the names from the top, each bar in proportion, the amount at its
// end; a long name is cut to fit with "...".
TEST_F(ReportPdf, LargestBalances) {
    std::vector<SampleRow> rows = manyRows(12);
    rows[3].customer = std::string(54, 'N');
    rows[5].customer = std::string(40, 'L') + std::string(40, 'X');
    const ReceivablesReport report = reportOf(rows);
    ASSERT_EQ(report.largest.size(), 10u);
    const fs::path file = write(report);
    testing::keepReviewPicture(file, "report-long-names");
    const std::vector<Bar> bars = balanceBars();
    ASSERT_EQ(bars.size(), 10u);
    const double unit = bars[0].width / report.largest[0].balance.value;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_NEAR(bars[i].width, report.largest[i].balance.value * unit, 0.01) << i;
        EXPECT_NEAR(bars[i].x, bars[0].x, 0.01);
    }
    // Cut at the chart's right end, the end replaced by "...".
    const std::string text = pageText(file, 1);
    std::smatch cut;
    ASSERT_TRUE(std::regex_search(text, cut, std::regex("\\n(N+)\\.\\.\\.\\n")));
    EXPECT_GE(cut[1].length(), 40);
    EXPECT_LT(cut[1].length() + 3, 54);
    ASSERT_TRUE(std::regex_search(text, cut, std::regex("\\n(L+X*)\\.\\.\\.\\n")));
    EXPECT_EQ(cut[1].length(), 46);
    for (const ReportBalance& entry : report.largest) {
        EXPECT_NE(text.find(entry.balance.text), std::string::npos) << entry.balance.text;
    }
    // Every word of the page stays on it.
    for (const testing::Word& word : testing::words(file)) {
        EXPECT_LE(word.xMax, 612 - 18) << word.text;
    }
}

// A balance beyond the chart reaches its edge (its amount ends where the table's lines end),
// the finite ones in proportion.
TEST_F(ReportPdf, LargestBalanceBeyondTheChart) {
    ReceivablesReport report = reportOf(manyRows(3));
    const double beyond = std::numeric_limits<double>::infinity();
    report.largest[1].balance = {beyond, moneyText(beyond)};
    const fs::path file = write(report);
    const std::vector<Bar> bars = balanceBars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_GT(bars[1].width, bars[0].width + 10);
    EXPECT_NEAR(bars[2].width / bars[0].width,
                report.largest[2].balance.value / report.largest[0].balance.value, 1e-6);
    const std::vector<testing::Word> words = testing::words(file);
    const auto amount = testing::find(words, "%1.797693134862316E+308");
    const auto rule = testing::find(words, std::string(79, '-'));
    ASSERT_EQ(amount.size(), 1u);
    ASSERT_FALSE(rule.empty());
    EXPECT_NEAR(amount[0].xMax, rule[0].xMax, 1);
}

// Every balance zero, and no statements at all: no bar anywhere, the amounts written, the
// table's totals say how many; one page.
TEST_F(ReportPdf, NothingOwed) {
    std::vector<SampleRow> rows = exampleRows();
    for (SampleRow& row : rows) {
        row.aging = {};
    }
    for (const auto& report : {reportOf(rows), reportOf({})}) {
        const fs::path file = write(report);
        testing::keepReviewPicture(file, report.table.size() > 5 ? "report-zero" : "report-none");
        EXPECT_TRUE(agingBars().empty());
        EXPECT_TRUE(balanceBars().empty());
        EXPECT_EQ(pdfInfo(file).pages, 1);
        const std::string text = pageText(file, 1);
        EXPECT_NE(text.find("Nothing is owed."), std::string::npos);
        EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
        EXPECT_NE(text.find("TOTAL"), std::string::npos);
    }
    EXPECT_NE(pageText(dir / "REPORT.pdf", 1).find("0 statements"), std::string::npos);
}

// The PC characters as the statements' PDFs draw them: as themselves where Courier has them,
// the box-drawing characters as visible stand-ins.
TEST_F(ReportPdf, PcCharacters) {
    std::vector<SampleRow> rows = exampleRows();
    rows[0].customer = "\xc9\xcd\xbb ACME \xb3 \x8e\x99\x9a \xe1";
    const fs::path file = write(reportOf(rows, "M\x9aLLER \xc4 SONS"));
    testing::keepReviewPicture(file, "report-pc-characters");
    const std::string text = pageText(file, 1);
    EXPECT_NE(text.find("MÜLLER - SONS"), std::string::npos);
    EXPECT_NE(text.find("+=+ ACME | ÄÖÜ ß"), std::string::npos);
}

// Lines wider than the page (long overflow forms) are narrowed to stay on it; on A4 as on
// Letter every word lies inside the sheet's margins.
TEST_F(ReportPdf, EverythingOnTheSheet) {
    std::vector<SampleRow> rows = manyRows(20);
    rows[0].aging = {1.2345678901234567e16, 2.2345678901234567e16, -3.2345678901234567e16,
                     4.2345678901234567e16, 5.2345678901234567e16};
    for (const Paper paper : {Paper::Letter, Paper::A4}) {
        ReceivablesReport report = reportOf(rows);
        report.paper = paper;
        const std::string wide = report.table[1].text;
        ASSERT_GT(wide.size(), 100u);
        const fs::path file = write(report);
        const auto frame = testing::frameOf(paper);
        EXPECT_EQ(pdfInfo(file).size,
                  paper == Paper::A4 ? "595.276 x 841.89 pts (A4)" : "612 x 792 pts (letter)");
        for (const testing::Word& word : testing::words(file, paper)) {
            EXPECT_GE(word.xMin, 18) << word.text;
            EXPECT_GE(word.yMin, 18) << word.text;
            EXPECT_LE(word.xMax, frame.sheetWidth - 18) << word.text;
            EXPECT_LE(word.yMax, frame.sheetHeight - 18) << word.text;
        }
        // The line whole, one blank between its words as pdftotext reads them.
        const std::string text = testing::run("pdftotext " + testing::quoted(file) + " -");
        EXPECT_NE(text.find("\n" + singleBlanks(wide) + "\n"), std::string::npos);
        const auto body = tableLinesOn(file, 2, report.tableHeading, paper);
        ASSERT_FALSE(body.empty());
    }
}

// A write of the document that fails (a full disk) ends the report with that failure.
TEST_F(ReportPdf, AFailedWriteIsPassedOn) {
    int pieces = 0;
    const auto fails = [&pieces](std::string_view) {
        ++pieces;
        throw RunError(kErrorDiskFull);
    };
    EXPECT_EQ(errorOf([&] { writeReportPdf(reportOf(manyRows(100)), fails); }), kErrorDiskFull);
    EXPECT_EQ(pieces, 1);
}

}  // namespace
}  // namespace quentaro
