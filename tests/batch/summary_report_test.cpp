// quentaro --summary --pdf: the summary's own table on the report's pages, the charts from the
// same rows and totals, the letterhead's company lines, the file replaced through the safe
// write and no more open than its statements.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/report_fixture.h"
#include "devices/storage/injected_faults.h"

namespace quentaro::testing {
namespace {

// The folder of the summary's tests, with ACME's letterhead in its setup.
class ReportOfSummaryFolder : public SummaryFolder {
  protected:
    ReportOfSummaryFolder() { writeBytes(dir / kSetupFileName, kAcmeSetup); }
};

// The report holds the table the terminal shows, line for line over its pages (without the
// title, which heads the first page): the heading on every page, the statements, the totals,
// the note on unread dates and the count of files passed over. The messages are the summary's
// and nothing is written on standard output.
TEST_F(ReportOfSummaryFolder, TheSummarysTableOnThePages) {
    summary({});
    const TerminalTable shown = terminalTable(out.str());
    ASSERT_EQ(shown.body.back(), "6 files of the folder are not statements and were passed over.");

    SummaryOptions options;
    options.pdf = kReportName;
    EXPECT_EQ(summary(options), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(errors.str(), "quentaro: BIG.STA: a number out of range (error 6)\n");
    const fs::path file = dir / kReportName;
    EXPECT_EQ(joined(reportTablePages(file, shown.heading)), shown.body);

    // The company's lines and the day, then the charts.
    const std::vector<std::string> heading = firstPageWords(file);
    ASSERT_GE(heading.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(heading.begin(), heading.begin() + 16),
              (std::vector<std::string>{"ACME", "SUPPLY", "CO.", "12", "MAIN", "STREET",
                                        "SPRINGFIELD,", "IL", "62701", "(217)", "555-0100", "Open",
                                        "balances", "as", "of", "03/31/1989"}));
    EXPECT_EQ(pdfInfo(file).author, "ACME SUPPLY CO.");
}

// The aging chart shows the TOTAL row's sums, each bar in proportion to its amount and the
// amount written by it; the largest balances are the rows that owe the most, in the table's
// order, without the credit balance and the one that owes nothing.
TEST_F(ReportOfSummaryFolder, TheChartsOfTheTotalsAndTheRows) {
    SummaryOptions options;
    options.pdf = kReportName;
    summary(options);
    const fs::path file = dir / kReportName;
    const std::vector<std::string> shown = firstPageWords(file);
    for (const char* amount : {"$75.00", "%12345968.9", "$250.00", "$300.00", "$170.00"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), amount), shown.end()) << amount;
    }
    const std::vector<double> totals{75, 12345968.9, 250, 300, 170};
    const std::vector<Bar> aging = reportBars(file, true);
    ASSERT_EQ(aging.size(), totals.size());
    const double unit = aging[1].height / totals[1];
    for (std::size_t i = 0; i < totals.size(); ++i) {
        EXPECT_GT(aging[i].height, 0) << i;
        EXPECT_NEAR(aging[i].height, totals[i] * unit, 0.01) << i;
        EXPECT_NEAR(aging[i].y, aging[0].y, 0.01);
    }

    const std::vector<double> balances{12345678.9, 580, 330, 210, 25};
    const std::vector<Bar> largest = reportBars(file, false);
    ASSERT_EQ(largest.size(), balances.size());
    for (std::size_t i = 0; i < balances.size(); ++i) {
        EXPECT_GT(largest[i].width, 0) << i;
        EXPECT_NEAR(largest[i].width, balances[i] * largest[0].width / balances[0], 0.01) << i;
    }
    // The names from the top, on the right half of the page.
    std::vector<int> lines;
    for (const char* name : {"HUGE", "ACME", "FULLER", "BAKER", "DELTA", "COLE,"}) {
        for (const Word& word : find(words(file), name)) {
            if (word.page == 1 && word.line < 34 && word.column > 40) {
                lines.push_back(word.line);
            }
        }
    }
    ASSERT_EQ(lines.size(), balances.size());
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

// The company's lines come from the letterhead of STATESET, trimmed; a letterhead of "N" (the
// statements print none) still names the company; a name of blanks is none, and "Open
// balances" alone heads the page.
TEST_F(ReportFolder, TheCompanyFromTheLetterhead) {
    struct Case {
        std::string setup;
        std::vector<std::string> heading;
        std::string author;
    };
    const std::string asOf = "Open balances as of 03/31/1989";
    const Case cases[] = {
        {kAcmeSetup,
         {"ACME SUPPLY CO.", "12 MAIN STREET", "SPRINGFIELD, IL 62701", "(217) 555-0100", asOf},
         "ACME SUPPLY CO."},
        {setupWithLetterhead("ACME SUPPLY CO.", "12 MAIN STREET", "", "(217) 555-0100", "n"),
         {"ACME SUPPLY CO.", "12 MAIN STREET", "(217) 555-0100", asOf},
         "ACME SUPPLY CO."},
        {setupWithLetterhead("  M\x9aLLER & S\x99HNE  ", "", "  BERLIN ", ""),
         {"M\xc3\x9cLLER & S\xc3\x96HNE", "BERLIN", asOf},
         "M\xc3\x9cLLER & S\xc3\x96HNE"},
        {setupWithLetterhead("   ", "12 MAIN STREET", "SPRINGFIELD", "555-0100"),
         {"Open balances", asOf},
         ""},
    };
    save("ACME.STA", statementOf("ACME", 0, {{"03/01/89", 20}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading.front());
        writeBytes(dir / kSetupFileName, c.setup);
        EXPECT_EQ(report(), 0);
        const std::vector<std::string> text =
            linesOf(run("pdftotext -f 1 -l 1 " + quoted(file()) + " -"));
        ASSERT_GE(text.size(), c.heading.size());
        EXPECT_EQ(std::vector<std::string>(text.begin(),
                                           text.begin() + static_cast<long>(c.heading.size())),
                  c.heading);
        EXPECT_EQ(pdfInfo(file()).author, c.author);
    }
}

// The setup is read as --print reads it: one that cannot be read is named, with the hint of
// --init when it is missing, and no report is made.
TEST_F(ReportFolder, NoReportWithoutTheSetup) {
    save("ACME.STA", statementOf("ACME", 0, {{"03/01/89", 20}}));
    writeBytes(dir / kSetupFileName, "\"3\",\"ACME\"\r\n");
    EXPECT_EQ(report(), 2);
    EXPECT_EQ(errors.str(), "quentaro: STATESET: not a complete setup file (error 62)\n");
    fs::remove(dir / kSetupFileName);
    EXPECT_EQ(report(), 2);
    EXPECT_EQ(errors.str(), "quentaro: STATESET: file not found (error 53)\n" +
                                missingSetupHint(dir.path()) + "\n");
    EXPECT_EQ(entryNames(dir.path()), std::vector<std::string>{"ACME.STA"});
}

// A report of that name is replaced, whatever it was; the paper is --paper's; a relative name
// is in the working folder.
TEST_F(ReportFolder, AnExistingReportIsReplaced) {
    save("ACME.STA", statementOf("ACME", 0, {{"03/01/89", 20}}));
    fs::create_directory(dir / "out");
    writeBytes(dir / "out" / "March.PDF", "an older report");
    fs::permissions(dir / "out" / "March.PDF", fs::perms::all);
    SummaryOptions options;
    options.pdf = "out/March.PDF";
    options.paper = Paper::A4;
    EXPECT_EQ(report(options), 0);
    const fs::path made = dir / "out" / "March.PDF";
    EXPECT_EQ(readBytes(made).substr(0, 5), "%PDF-");
    EXPECT_EQ(pdfInfo(made).size, "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(entryNames(dir / "out"), std::vector<std::string>{"March.PDF"});
    EXPECT_EQ(modeOf(made) & 0111, 0u);
}

// Of equal balances, the one the table shows first comes first among the largest, by balance
// (then by file name) or by customer; ten at most.
TEST_F(ReportFolder, LargestBalancesInTheTablesOrder) {
    save("A.STA", statementOf("ZED", 100, {}));
    save("B.STA", statementOf("ALPHA", 100, {}));
    save("C.STA", statementOf("MIDDLE", 300, {}));
    for (int i = 0; i < 10; ++i) {
        save("D" + std::to_string(i) + ".STA", statementOf("SMALL" + std::to_string(i), 1 + i, {}));
    }
    const auto namesOnTheRight = [this] {
        std::vector<std::string> names;
        for (const Word& word : words(file())) {
            if (word.page == 1 && word.line < 34 && word.column > 40 &&
                !word.text.starts_with("$") && word.text != "Largest" && word.text != "balances") {
                names.push_back(word.text);
            }
        }
        return names;
    };
    report();
    EXPECT_EQ(namesOnTheRight(),
              (std::vector<std::string>{"MIDDLE", "ZED", "ALPHA", "SMALL9", "SMALL8", "SMALL7",
                                        "SMALL6", "SMALL5", "SMALL4", "SMALL3"}));
    SummaryOptions byName;
    byName.sortByName = true;
    report(byName);
    EXPECT_EQ(namesOnTheRight(),
              (std::vector<std::string>{"MIDDLE", "ALPHA", "ZED", "SMALL9", "SMALL8", "SMALL7",
                                        "SMALL6", "SMALL5", "SMALL4", "SMALL3"}));
}

// A statement's two lines stay on one page, and so do the totals with their rule; the heading
// tops every page.
TEST_F(ReportFolder, AStatementsLinesStayTogether) {
    for (int i = 0; i < 150; ++i) {
        save("C" + std::to_string(1000 + i) + ".STA",
             statementOf("CUSTOMER " + std::to_string(i), 10 + i, {{"03/01/89", 5.0 * i}}));
    }
    const TerminalTable shown = terminal();
    EXPECT_EQ(report(), 0);
    const auto pages = reportTablePages(file(), shown.heading);
    ASSERT_GE(pages.size(), 5u);
    const std::vector<std::string> all = joined(pages);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i], shown.body[i]) << i;
    }
    ASSERT_EQ(all.size(), shown.body.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        ASSERT_FALSE(pages[p].empty());
        EXPECT_NE(pages[p].front()[0], ' ') << "page " << p + 1 << " begins inside a statement";
        EXPECT_NE(pages[p].back()[0], 'C') << "page " << p + 1 << " ends inside a statement";
        EXPECT_FALSE(pages[p].back().starts_with("TOTAL")) << p + 1;
        EXPECT_FALSE(pages[p].back().starts_with("----")) << p + 1;
    }
}

// Under the umask 022 the report gets no permission one of its statements lacks; of no
// statements, what the umask leaves.
TEST_F(ReportFolder, NoMoreOpenThanItsStatements) {
    const mode_t before = ::umask(022);
    struct Case {
        std::vector<fs::perms> statements;
        mode_t report;
    };
    const Case cases[] = {
        {{fs::perms(0600), fs::perms(0644)}, 0600},
        {{fs::perms(0640)}, 0640},
        {{fs::perms(0664), fs::perms(0604)}, 0604},
        {{}, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        for (const std::string& name : entryNames(dir.path())) {
            if (name != kSetupFileName) {
                fs::remove(dir / name);
            }
        }
        for (std::size_t i = 0; i < c.statements.size(); ++i) {
            const std::string name = "S" + std::to_string(i) + ".STA";
            save(name, statementOf("S", 1, {}));
            fs::permissions(dir / name, c.statements[i]);
        }
        EXPECT_EQ(report(), 0);
        EXPECT_EQ(modeOf(file()), c.report);
    }
    ::umask(before);
}

// A write of the report that fails is named with its error, status 1; no report and no
// temporary file stay. A folder that cannot be synced leaves the report in place, named with 57.
TEST_F(ReportFolder, AFailedWriteIsNamed) {
    save("ACME.STA", statementOf("ACME", 0, {{"03/01/89", 20}}));
    std::vector<const char*> calls;
    {
        InjectedFaults none({});
        ASSERT_EQ(report(), 0);
        calls = none.calls();
    }
    fs::remove(file());
    const auto last = [&calls](const std::string& name) {
        for (std::size_t i = calls.size(); i > 0; --i) {
            if (calls[i - 1] == name) {
                return static_cast<int>(i);
            }
        }
        return 0;
    };
    struct Case {
        int failAt;
        int error;
        std::string message;
        bool placed;
    };
    const Case cases[] = {
        {last("write"), ENOSPC, "quentaro: REPORT.pdf: disk full (error 61)\n", false},
        {last("rename"), EROFS, "quentaro: REPORT.pdf: write-protected (error 70)\n", false},
        {last("fsync"), EIO, "quentaro: REPORT.pdf: input/output error (error 57)\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_GT(c.failAt, 0);
        {
            InjectedFaults faults({c.failAt, c.error});
            EXPECT_EQ(report(), 1);
            EXPECT_TRUE(faults.injected());
        }
        EXPECT_EQ(errors.str(), c.message);
        EXPECT_EQ(fs::exists(file()), c.placed);
        fs::remove(file());
        EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"ACME.STA", kSetupFileName}));
    }
}

}  // namespace
}  // namespace quentaro::testing
