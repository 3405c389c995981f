#include "printers/page_renderer.h"

#include <gtest/gtest.h>

#include "devices/printers/pdf_stream_fixture.h"

namespace quentaro {
namespace {

using testing::codedSetup;
using testing::labelsStream;
using testing::plainSetup;
using testing::renderPages;
using testing::statementStream;

constexpr double kCondensed = 120.0 / 7;

// Line, column (1-based at 10 per inch), pitch and text of a run, for readable expectations.
struct Placed {
    int line;
    double column;
    double pitch;
    std::string text;
};

Placed placed(const PrintedRun& run) {
    return {run.line, run.x * 10 + 1, run.pitch, run.text};
}

void expectRuns(const PrintedPage& page, const std::vector<Placed>& expected) {
    ASSERT_EQ(page.runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Placed got = placed(page.runs[i]);
        SCOPED_TRACE("run " + std::to_string(i) + " " + got.text);
        EXPECT_EQ(got.line, expected[i].line);
        EXPECT_NEAR(got.column, expected[i].column, 1e-9);
        EXPECT_NEAR(got.pitch, expected[i].pitch, 1e-9);
        EXPECT_EQ(got.text, expected[i].text);
    }
}

// A renderer that keeps the pages it gives.
struct Collected {
    std::vector<PrintedPage> pages;
    PageRenderer renderer;
    explicit Collected(const SetupRecord& setup)
        : renderer(setup, [this](PrintedPage&& page) { pages.push_back(std::move(page)); }) {}
    const std::vector<PrintedPage>& finish() {
        renderer.finish();
        return pages;
    }
};

const PrintedRun* findRun(const PrintedPage& page, const std::string& text, int fromLine = 0) {
    for (const PrintedRun& run : page.runs) {
        if (run.text == text && run.line >= fromLine) {
            return &run;
        }
    }
    return nullptr;
}

TEST(PageRenderer, OneCodedCopyFillsSixtyOneLinesOfOnePage) {
    const auto pages = renderPages(codedSetup(), statementStream(codedSetup(), 1));
    ASSERT_EQ(pages.size(), 1u);
    // Each control byte counts a column in the channel but takes no room on paper: the
    // company text starts at column 40, the expanded name at 5 and the rest at 17 per inch.
    expectRuns(pages[0],
               {
                   {0, 1, 10, "S T A T E M E N T"},
                   {0, 40, 5, "ACME SUPPLY CO"},
                   {1, 1, 10, "COPY 1 of 1"},
                   {1, 40, kCondensed, "12 Harbour Road"},
                   {2, 1, 10, "STATEMENT DATE 03-15-1989"},
                   {2, 40, kCondensed, "Portland, OR 97201"},
                   {3, 40, kCondensed, "(503) 555-0147"},
                   {6, 1, 10, "TO:    Harold Whitcombe"},
                   {7, 8, 10, "418 Elm Street"},
                   {8, 8, 10, "Salem, OR 97301"},
                   {9, 1, 10, std::string(79, '=')},
                   {10, 3, 10,
                    "DATE    INVOICE#       DESCRIPTION        CHARGES      CREDITS      BALANCE"},
                   {11, 1, 10, std::string(79, '=')},
                   {12, 22, 10, "BALANCE FORWARD                                  $100.00"},
                   {13, 1, 10,
                    "03-01-89  1001       Widgets                $125.00                   "
                    "$225.00"},
                   {14, 1, 10,
                    "03-05-89  1002       Brackets                $40.50                   "
                    "$265.50"},
                   {15, 1, 10,
                    "03-09-89             Payment                             $100.00      "
                    "$165.50"},
                   {52, 71, 10, "$165.50"},
                   {53, 2, 10, "Please pay last amount in 'Balance' column."},
                   {54, 1, 10, std::string(79, '=')},
                   {55, 1, 10, "All accounts are due within 30 days."},
                   {56, 1, 10, "A charge of 1.5% a month is made on overdue balances."},
               });
}

TEST(PageRenderer, TwoCopiesRunOnAsOnContinuousPaper) {
    const auto pages = renderPages(codedSetup(), statementStream(codedSetup(), 2));
    // 122 line advances: the second copy begins on line 62 of the first page.
    ASSERT_EQ(pages.size(), 2u);
    const PrintedRun* title = nullptr;
    for (const PrintedRun& run : pages[0].runs) {
        if (run.text == "S T A T E M E N T" && run.line == 61) {
            title = &run;
        }
    }
    ASSERT_NE(title, nullptr);
    const PrintedRun* copy2 = findRun(pages[0], "COPY 2 of 2");
    ASSERT_NE(copy2, nullptr);
    EXPECT_EQ(copy2->line, 62);
    const PrintedRun* phone = findRun(pages[0], "(503) 555-0147");
    ASSERT_NE(phone, nullptr);
    // Line 61 + 6 = 67 is line 1 of the next page.
    const PrintedRun* to = findRun(pages[1], "TO:    Harold Whitcombe");
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->line, 1);
    const PrintedRun* last =
        findRun(pages[1], "A charge of 1.5% a month is made on overdue balances.");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->line, 122 - 66 - 5);
}

TEST(PageRenderer, PlainLetterheadPrintsTheCompanyAtTenPerInch) {
    const auto pages = renderPages(plainSetup(), statementStream(plainSetup(), 1));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].runs.size(), 2u);
    // Without control bytes the title, the blanks and the company are one run.
    const std::vector<Placed> head = {placed(pages[0].runs[0]), placed(pages[0].runs[1])};
    const std::string blanks22(22, ' ');
    EXPECT_EQ(head[0].text, "S T A T E M E N T" + blanks22 + "ACME SUPPLY CO");
    EXPECT_EQ(head[0].line, 0);
    EXPECT_EQ(head[0].pitch, 10);
    EXPECT_EQ(head[1].text, "COPY 1 of 1" + std::string(28, ' ') + "12 Harbour Road");
    EXPECT_EQ(head[1].line, 1);
}

TEST(PageRenderer, EveryEscapeFlagCombinationSwitchesTheStyles) {
    struct Case {
        const char* flags;  // expand start, expand stop, condense start, condense stop
    };
    const Case cases[] = {{"YYYY"}, {"NNNN"}, {"YNNY"}, {"NYYN"}, {"YYNN"}, {"NNYY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SetupRecord setup = codedSetup();
        setup.escBeforeExpandStart = std::string(1, c.flags[0]);
        setup.escBeforeExpandStop = std::string(1, c.flags[1]);
        setup.escBeforeCondenseStart = std::string(1, c.flags[2]);
        setup.escBeforeCondenseStop = std::string(1, c.flags[3]);
        const auto pages = renderPages(setup, statementStream(setup, 1));
        ASSERT_EQ(pages.size(), 1u);
        const PrintedRun* name = findRun(pages[0], "ACME SUPPLY CO");
        const PrintedRun* city = findRun(pages[0], "Portland, OR 97201");
        const PrintedRun* heads = findRun(pages[0], std::string(79, '='));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(city, nullptr);
        ASSERT_NE(heads, nullptr);
        EXPECT_EQ(name->pitch, 5);
        EXPECT_NEAR(name->x, 3.9, 1e-9);
        EXPECT_NEAR(city->pitch, kCondensed, 1e-9);
        EXPECT_NEAR(city->x, 3.9, 1e-9);
        // The stop codes end each style: the body is back at 10 per inch.
        EXPECT_EQ(heads->pitch, 10);
    }
}

TEST(PageRenderer, LabelsSheetIsOnePageOfSixtySixLines) {
    Collected out(codedSetup());
    out.renderer.feed(labelsStream(codedSetup()));
    out.renderer.feed("X");
    const auto pages = out.finish();
    // The X after the sheet lands at the top of the next page.
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[1].runs.size(), 1u);
    EXPECT_EQ(pages[1].runs[0].line, 0);
    const struct {
        const char* text;
        int line;
        double column;
    } expected[] = {
        {"# 10 WINDOW ENVELOPE INSERT", 31, 30},
        {"Harold Whitcombe", 47, 11},
        {"418 Elm Street", 48, 11},
        {"Salem, OR 97301", 49, 11},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        const PrintedRun* run = findRun(pages[0], e.text, 30);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->line, e.line);
        EXPECT_NEAR(run->x * 10 + 1, e.column, 1e-9);
    }
    EXPECT_EQ(pages[0].runs.front().text, "TO:");
    EXPECT_EQ(pages[0].runs.front().line, 6);
    EXPECT_EQ(pages[0].runs.back().text, std::string(79, '-'));
    EXPECT_EQ(pages[0].runs.back().line, 54);
}

TEST(PageRenderer, FormFeedMakesNoPage) {
    Collected out(codedSetup());
    out.renderer.feed(testing::formFeedStream());
    EXPECT_TRUE(out.finish().empty());
    EXPECT_FALSE(out.renderer.printedAnything());
}

TEST(PageRenderer, SingleBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Placed> runs;
    };
    SetupRecord setup = codedSetup();
    setup.escBeforeCondenseStart = "N";  // condensed starts with byte 15 alone
    setup.escBeforeExpandStop = "N";
    setup.expandStopCode = 'W';  // a printable code sent alone prints
    const Case cases[] = {
        {"control bytes print nothing and take no room",
         std::string("A\x07"
                     "B\x00"
                     "C\x7f"
                     "D\x0c"
                     "E",
                     9),
         {{0, 1, 10, "ABCDE"}}},
        {"carriage return goes back to the left margin",
         "ABC\rX",
         {{0, 1, 10, "ABC"}, {0, 1, 10, "X"}}},
        {"line feed keeps the position", "AB\nC", {{0, 1, 10, "AB"}, {1, 3, 10, "C"}}},
        {"leading and trailing blanks are not part of a run", "   A B   \r\n", {{0, 4, 10, "A B"}}},
        {"an escape that starts no switch prints nothing",
         "A\x1b"
         "BC",
         {{0, 1, 10, "ABC"}}},
        {"a code without escape, when its flag asks for the escape, is no switch",
         "A\x0e"
         "B",
         {{0, 1, 10, "AB"}}},
        {"condensed by the code alone, ended by escape and code",
         "A\x0f"
         "BC\x1b\x12"
         "D",
         {{0, 1, 10, "A"}, {0, 2, kCondensed, "BC"}, {0, 2 + 2 * 7.0 / 12, 10, "D"}}},
        {"a printable code sent alone prints as itself",
         "\x1b\x0e"
         "AW\x1b"
         "W",
         {{0, 1, 5, "AWW"}}},
        {"expanded and condensed together",
         "\x1b\x0e\x0f"
         "AB",
         {{0, 1, 60.0 / 7, "AB"}}},
        {"text past the 8-inch line continues on the next line",
         std::string(79, ' ') + "\x1b\x0e"
                                "ABC",
         {{1, 1, 5, "ABC"}}},
        // The line holds exactly 80 characters at 10 per inch, 40 expanded.
        {"a line of exactly 80 characters stays one line",
         std::string(80, 'X') + "\r\nY",
         {{0, 1, 10, std::string(80, 'X')}, {1, 1, 10, "Y"}}},
        {"the 81st character starts the next line",
         std::string(81, 'X') + "\r\nY",
         {{0, 1, 10, std::string(80, 'X')}, {1, 1, 10, "X"}, {2, 1, 10, "Y"}}},
        {"40 expanded characters fill the line, the 41st goes on",
         "\x1b\x0e" + std::string(41, 'E'),
         {{0, 1, 5, std::string(40, 'E')}, {1, 1, 5, "E"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pages = renderPages(setup, c.bytes);
        ASSERT_EQ(pages.size(), 1u);
        expectRuns(pages[0], c.runs);
    }
}

TEST(PageRenderer, SwitchSplitBetweenTwoWritesStillSwitches) {
    Collected out(codedSetup());
    out.renderer.feed("A\x1b");
    out.renderer.feed(
        "\x0e"
        "B");
    const auto pages = out.finish();
    ASSERT_EQ(pages.size(), 1u);
    expectRuns(pages[0], {{0, 1, 10, "A"}, {0, 2, 5, "B"}});
}

TEST(PageRenderer, UnusedSwitchesAreNotRecognised) {
    // Empty flags: the letterhead sends no codes, so byte 14 is no switch even after escape.
    const std::string bytes(
        "\x1b\x0e"
        "A\x00"
        "B",
        5);
    const auto pages = renderPages(plainSetup(), bytes);
    ASSERT_EQ(pages.size(), 1u);
    expectRuns(pages[0], {{0, 1, 10, "AB"}});
}

TEST(PageRenderer, OneCodeForStartAndStopToggles) {
    SetupRecord setup = codedSetup();
    setup.expandStopCode = setup.expandStartCode;
    const auto pages = renderPages(setup,
                                   "\x1b\x0e"
                                   "A\x1b\x0e"
                                   "B");
    ASSERT_EQ(pages.size(), 1u);
    expectRuns(pages[0], {{0, 1, 5, "A"}, {0, 3, 10, "B"}});
}

// A page is given when it holds a character: paper advanced over and left empty is no page.
TEST(PageRenderer, PagesAreThoseThatHoldCharacters) {
    struct Case {
        int advances;  // between "A" and "B"
        std::size_t pages;
        int lineOfB;
    };
    const Case cases[] = {{1, 1, 1}, {65, 1, 65}, {66, 2, 0}, {131, 2, 65}, {132, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advances);
        const auto pages = renderPages(SetupRecord{}, "A" + std::string(c.advances, '\n') + "B");
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_EQ(pages.front().runs.front().text, "A");
        EXPECT_EQ(pages.back().runs.back().text, "B");
        EXPECT_EQ(pages.back().runs.back().line, c.lineOfB);
    }
    for (int advances : {1, 66, 67, 200}) {
        EXPECT_TRUE(renderPages(SetupRecord{}, std::string(advances, '\n')).empty()) << advances;
    }
}

// Each sheet starts at the top left of a page of its own: the advances at the end of a sheet
// that spill onto a new page are dropped, and a sheet longer than a page runs on.
TEST(PageRenderer, SheetsStartPagesOfTheirOwn) {
    struct Sheet {
        std::string bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::string> sheets;
        std::vector<std::vector<Placed>> pages;
    };
    const std::string page(66, '\n');
    const Case cases[] = {
        {"a sheet on a page begun", {"A\r\n", "B"}, {{{0, 1, 10, "A"}}, {{0, 1, 10, "B"}}}},
        {"the first sheet of all", {"A"}, {{{0, 1, 10, "A"}}}},
        {"advances past the end of the page are dropped",
         {"A\r\n" + page + "\n", "B"},
         {{{0, 1, 10, "A"}}, {{0, 1, 10, "B"}}}},
        {"a sheet longer than a page runs on",
         {"A" + page + "C", "B"},
         {{{0, 1, 10, "A"}}, {{0, 2, 10, "C"}}, {{0, 1, 10, "B"}}}},
        {"a sheet starts at the left margin", {"AB", "C"}, {{{0, 1, 10, "AB"}}, {{0, 1, 10, "C"}}}},
        {"an empty sheet makes no page", {"A", page, "B"}, {{{0, 1, 10, "A"}}, {{0, 1, 10, "B"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected out(SetupRecord{});
        for (const std::string& sheet : c.sheets) {
            out.renderer.beginSheet();
            out.renderer.feed(sheet);
        }
        const auto& pages = out.finish();
        ASSERT_EQ(pages.size(), c.pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            expectRuns(pages[i], c.pages[i]);
        }
    }
}

// Copies of 67 lines (the top inch) or of 61 and the labels sheet of 66: one page each.
TEST(PageRenderer, EveryCopyAndTheLabelsSheetIsOnePage) {
    for (bool topInch : {false, true}) {
        SCOPED_TRACE(topInch);
        Collected out(codedSetup());
        for (int copy = 1; copy <= 3; ++copy) {
            out.renderer.beginSheet();
            out.renderer.feed(testing::copyStream(codedSetup(), copy, 3, topInch));
        }
        out.renderer.beginSheet();
        out.renderer.feed(labelsStream(codedSetup()));
        const auto& pages = out.finish();
        ASSERT_EQ(pages.size(), 4u);
        for (int copy = 1; copy <= 3; ++copy) {
            const PrintedPage& p = pages[std::size_t(copy - 1)];
            EXPECT_EQ(p.runs.front().text, "S T A T E M E N T");
            EXPECT_EQ(p.runs.front().line, topInch ? 6 : 0);
            EXPECT_NE(findRun(p, "COPY " + std::to_string(copy) + " of 3"), nullptr);
            EXPECT_EQ(p.runs.back().text, "A charge of 1.5% a month is made on overdue balances.");
        }
        EXPECT_EQ(pages[3].runs.front().text, "TO:");
        EXPECT_EQ(pages[3].runs.front().line, 6);
        EXPECT_EQ(pages[3].runs.back().text, std::string(79, '-'));
        EXPECT_EQ(pages[3].runs.back().line, 54);
    }
}

}  // namespace
}  // namespace quentaro
