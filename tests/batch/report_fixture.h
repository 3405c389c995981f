// quentaro --summary --pdf in a folder of the test's own: the setup with its letterhead, the
// report run as the command runs it, and the report read back as its reader would (pdftotext for
// the lines of every page, the drawing operators for the bars).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "batch/summary.h"
#include "batch/summary_fixture.h"
#include "devices/printers/pdf_reading.h"
#include "devices/printers/report_fixture.h"
#include "storage/setup_file.h"

namespace quentaro::testing {

inline constexpr const char* kReportName = "REPORT.pdf";

// The letterhead of the setup (the flag "Y" unless given).
inline std::string setupWithLetterhead(const std::string& name, const std::string& street,
                                       const std::string& city, const std::string& phone,
                                       const std::string& flag = "Y") {
    SetupRecord setup;
    setup.colorScheme = "3";
    setup.companyName = name;
    setup.companyStreet = street;
    setup.companyCity = city;
    setup.companyPhone = phone;
    setup.letterheadFlag = flag;
    return setupFileBytes(setup, "");
}

inline const std::string kAcmeSetup = setupWithLetterhead(
    "ACME SUPPLY CO.", "12 MAIN STREET", "SPRINGFIELD, IL 62701", "(217) 555-0100");

inline std::string trimmedText(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? ""
                                      : text.substr(start, text.find_last_not_of(' ') + 1 - start);
}

// The lines of a text, empty ones left out.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The table as the terminal shows it: its heading (the two lines and the rule) and the lines
// after it, empty ones left out; the title is the report's first page.
struct TerminalTable {
    std::vector<std::string> heading;
    std::vector<std::string> body;
};

inline TerminalTable terminalTable(const std::string& out) {
    std::vector<std::string> lines = linesOf(out);
    TerminalTable table;
    if (lines.size() >= 4) {
        table.heading.assign(lines.begin() + 1, lines.begin() + 4);
        table.body.assign(lines.begin() + 4, lines.end());
    }
    return table;
}

// The table's lines of each page of a report as pdftotext lays them out at 10 characters per
// inch: those after the page's column heading and before its foot.
inline std::vector<std::vector<std::string>> reportTablePages(
    const fs::path& file, const std::vector<std::string>& heading) {
    std::vector<std::vector<std::string>> pages;
    const int count = pdfInfo(file).pages;
    for (int page = 1; page <= count; ++page) {
        const std::vector<std::string> lines = layoutLines(file, page);
        const auto start = std::search(lines.begin(), lines.end(), heading.begin(), heading.end());
        EXPECT_NE(start, lines.end()) << "no heading on page " << page;
        EXPECT_FALSE(lines.empty());
        if (start == lines.end() || lines.empty()) {
            pages.emplace_back();
            continue;
        }
        EXPECT_EQ(trimmedText(lines.back()),
                  "Page " + std::to_string(page) + " of " + std::to_string(count));
        pages.emplace_back(start + static_cast<long>(heading.size()), lines.end() - 1);
    }
    return pages;
}

// The lines of all pages, one after the other.
inline std::vector<std::string> joined(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::string> all;
    for (const auto& page : pages) {
        all.insert(all.end(), page.begin(), page.end());
    }
    return all;
}

// The bars of the first page: those of the aging chart (the left half, in order) or of the
// largest balances (the right half, from the top).
inline std::vector<Bar> reportBars(const fs::path& file, bool aging) {
    constexpr double kMiddle = 8 * 72 / 2.0;
    std::vector<Bar> bars;
    for (const Bar& bar : filledRectangles(pageContent(readBytes(file), 1))) {
        if ((bar.x < kMiddle) == aging) {
            bars.push_back(bar);
        }
    }
    std::sort(bars.begin(), bars.end(),
              [aging](const Bar& a, const Bar& b) { return aging ? a.x < b.x : a.y > b.y; });
    return bars;
}

// The words of the first page above the table (the heading and the charts), in reading order.
inline std::vector<std::string> firstPageWords(const fs::path& file) {
    std::vector<std::string> found;
    for (const Word& word : words(file)) {
        if (word.page == 1 && word.line < 34) {
            found.push_back(word.text);
        }
    }
    return found;
}

inline mode_t modeOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

// A folder of the test's own with a setup whose letterhead is ACME's, and the report run on it.
class ReportFolder : public ::testing::Test {
  protected:
    ReportFolder() { writeBytes(dir / kSetupFileName, kAcmeSetup); }

    void save(const std::string& name, const Statement& statement) {
        writeStatementFile(dir.path(), name, statement);
    }

    // The report of the options (as of 03/31/89 unless they say), REPORT.pdf unless they name
    // another file.
    int report(SummaryOptions options = {}) {
        out.str("");
        errors.str("");
        if (!options.asOf) {
            options.asOf = kAsOf;
        }
        if (options.pdf.empty()) {
            options.pdf = kReportName;
        }
        return runSummary(options, clock, dir.path(), out, errors);
    }

    // The table as the terminal shows it for the same options.
    TerminalTable terminal(SummaryOptions options = {}) {
        std::ostringstream shown;
        std::ostringstream ignored;
        if (!options.asOf) {
            options.asOf = kAsOf;
        }
        runSummary(options, clock, dir.path(), shown, ignored);
        return terminalTable(shown.str());
    }

    fs::path file() const { return dir / kReportName; }

    TempDir dir;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
};

}  // namespace quentaro::testing
