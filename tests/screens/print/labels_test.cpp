#include "print/labels.h"

#include <gtest/gtest.h>

#include "print/print_screens.h"
#include "print_fixture.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

using Labels = PrintTest;

std::string labelSheet(const std::vector<std::string>& toLines,
                       const std::vector<std::string>& fromLines,
                       const std::vector<std::string>& insertLines) {
    std::vector<std::string> pair = {"TO:"};
    pair.insert(pair.end(), toLines.begin(), toLines.end());
    pair.insert(pair.end(), {" ", " ", "FROM:"});
    pair.insert(pair.end(), fromLines.begin(), fromLines.end());
    pair.insert(pair.end(), {" ", " "});
    std::vector<std::string> lines = {feeds(5)};
    lines.insert(lines.end(), pair.begin(), pair.end());
    lines.insert(lines.end(), pair.begin(), pair.end());
    lines.push_back(std::string(79, '-'));
    lines.push_back(blanks(29) + "# 10 WINDOW ENVELOPE INSERT");
    lines.push_back(feeds(14));
    lines.insert(lines.end(), insertLines.begin(), insertLines.end());
    lines.push_back(feeds(3));
    lines.push_back(std::string(79, '-'));
    lines.push_back(feeds(10));
    return joinLines(lines);
}

TEST_F(Labels, SheetHasTwoLabelPairsAndTheInsertOnSixtySixLines) {
    terminal.type("y ");
    EXPECT_EQ(printLabelsAndInsert(app), Screen::MainMenu);
    EXPECT_EQ(printer.bytes,
              labelSheet({"JOHN Q. PUBLIC", "44 ELM ROAD", "DECATUR, IL 62521"},
                         {"ACME SUPPLY CO.", "12 MAIN STREET", "SPRINGFIELD, IL 62701"},
                         {blanks(10) + "JOHN Q. PUBLIC", blanks(10) + "44 ELM ROAD",
                          blanks(10) + "DECATUR, IL 62521"}));
    EXPECT_EQ(count(printer.bytes, '\n'), 66);
    EXPECT_EQ(printer.writes, count(printer.bytes, '\r'));
    EXPECT_EQ(printer.jobsEnded, 1);
    EXPECT_EQ(app.screen.rowUtf8(12), blanks(35) + "Printing...");
}

TEST_F(Labels, EmptyBlocksStillPrintTheirLines) {
    app.setup.companyName = app.setup.companyStreet = app.setup.companyCity = "";
    app.statement.customerStreet = "";
    terminal.type("Yx");
    printLabelsAndInsert(app);
    EXPECT_EQ(printer.bytes, labelSheet({"JOHN Q. PUBLIC", "", "DECATUR, IL 62521"}, {"", "", ""},
                                        {blanks(10) + "JOHN Q. PUBLIC", blanks(10),
                                         blanks(10) + "DECATUR, IL 62521"}));
}

TEST_F(Labels, QuestionTakesYOrNAndBeepsAtAnythingElse) {
    struct Case {
        std::vector<std::string> keys;
        int beeps;
        bool printed;
    };
    const Case cases[] = {
        {{"n"}, 0, false},
        {{"N"}, 0, false},
        {{keys::kEscape, "q", "N"}, 2, false},
        {{keys::kF1, "y", "\r"}, 1, true},
        {{"Y", keys::kEscape}, 0, false},  // Escape at "Ready paper ..." sends nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front() + c.keys.back());
        FakeClock caseClock;
        PrintTerminal terminalForCase(&caseClock);
        MemoryPrinter sheet;
        App labelsApp(terminalForCase, caseClock, sheet, dir.path());
        labelsApp.statement = app.statement;
        labelsApp.setup = app.setup;
        for (const std::string& key : c.keys) {
            terminalForCase.press(key);
        }
        EXPECT_EQ(printLabelsAndInsert(labelsApp), Screen::MainMenu);
        EXPECT_EQ(terminalForCase.beeps(), c.beeps);
        EXPECT_EQ(sheet.bytes.empty(), !c.printed);
        EXPECT_EQ(terminalForCase.keysLeft(), 0);
        if (!c.printed) {
            EXPECT_EQ(labelsApp.screen.rowUtf8(17),
                      "Print cut-and-paste labels and envelope insert? (Y/N)");
        }
    }
}

TEST_F(Labels, ReadyPaperLineFollowsTheAnswer) {
    terminal.type("Y");
    EXPECT_THROW(printLabelsAndInsert(app), KeysExhausted);
    EXPECT_EQ(app.screen.rowUtf8(18), "Ready paper in printer and press any key to continue");
    EXPECT_EQ(printer.bytes, "");
}

TEST_F(Labels, KeyAfterTheLastRowAnswersTheLabelsQuestion) {
    terminal.type("1\rY ");
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    EXPECT_EQ(count(printer.bytes, '\n'), 61 + 66);
    // The copies and the sheet are two jobs of one print command: one PDF document.
    EXPECT_EQ(printer.jobsEnded, 2);
    EXPECT_EQ(printer.documentsBegun, 1);
    EXPECT_EQ(printer.documentsEnded, 1);
}

TEST_F(Labels, FormFeedIsOnePage) {
    EXPECT_EQ(formFeedCommand(app), Screen::MainMenu);
    EXPECT_EQ(printer.bytes, feeds(65) + "\r\n");
    EXPECT_EQ(printer.writes, 1);
    EXPECT_EQ(printer.jobsEnded, 1);
    EXPECT_EQ(printer.documentsEnded, 1);
    // The column counter carries over: a line left open is ended first.
    app.print.printerColumn = 20;
    printer.bytes.clear();
    formFeedCommand(app);
    EXPECT_EQ(printer.bytes, "\r\n" + feeds(65) + "\r\n");
    EXPECT_EQ(app.print.printerColumn, 0);
}

}  // namespace
}  // namespace quentaro::test
