// The start-up notice and the way the program starts from it.
#include <string>

#include "app/shell_fixture.h"
#include "info/info_screens.h"
#include "model/version.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

struct NoticeRow {
    int row;
    std::string text;
    ColorPair pair;
};

const NoticeRow kNotice[] = {
    {1, std::string("QUENTARO  Version ") + kVersionText + "  Customer Statement Writer",
     kNoticeHeading},
    {4, "LICENSE:", kNoticeHeading},
    {5, "QUENTARO is free software under the MIT License: you may use, copy, change,",
     kBrightOnBlack},
    {6, "merge, publish, pass on, sublicense and sell it, at home and in business, as",
     kBrightOnBlack},
    {7, "long as the copyright notice and the license (the file LICENSE) go with it.",
     kBrightOnBlack},
    {10, "DISCLAIMER:", kNoticeHeading},
    {16, "DONATION:", kNoticeHeading},
    {25, "Press any key", kNoticeHeading},
};

class NoticeTest : public ShellTest {};

TEST_F(NoticeTest, ShowsHeadingsInYellowAndTheBodyInWhite) {
    app().clearScreen();
    EXPECT_THROW(showStartupNotice(app()), KeysExhausted);
    for (const NoticeRow& row : kNotice) {
        EXPECT_EQ(app().screen.rowUtf8(row.row).substr(0, row.text.size()), row.text);
        for (int column = 1; column <= static_cast<int>(row.text.size()); ++column) {
            EXPECT_EQ(pairAt(row.row, column), row.pair) << row.row << "," << column;
        }
    }
    EXPECT_EQ(app().screen.rowText(1).substr(68, 10), "03-15-1989");
    for (int row : {2, 3, 8, 9, 14, 15}) {
        EXPECT_EQ(app().screen.rowText(row), std::string(80, ' ')) << "row " << row;
    }
    // Three body rows under each heading, in white.
    for (int row : {5, 6, 7, 11, 12, 13, 17, 18, 19}) {
        std::string text = app().screen.rowUtf8(row);
        EXPECT_GT(text.size(), 20u) << "row " << row;
        EXPECT_LE(text.size(), 80u);
        EXPECT_EQ(pairAt(row, 1), kBrightOnBlack) << "row " << row;
    }
    EXPECT_NE(app().screen.rowUtf8(11).find("without warranty"), std::string::npos);
    EXPECT_NE(app().screen.rowUtf8(17).find("support the project"), std::string::npos);
}

TEST_F(NoticeTest, AnyKeyEndsItEscapeIncluded) {
    for (const std::string& key : {keys::kEscape, std::string("a"), keys::kF1, keys::kEnter}) {
        terminal.press(key);
        showStartupNotice(app());
        EXPECT_EQ(terminal.keysLeft(), 0);
    }
}

TEST_F(NoticeTest, TheProgramStartsAfterTheNotice) {
    useSetup("3");
    terminal.press(keys::kEscape);
    terminal.press(keys::kF2);
    terminal.type("S\r");
    EXPECT_EQ(runProgram(app()), 0);
    EXPECT_EQ(terminal.keysLeft(), 0);
}

TEST_F(NoticeTest, TheNoticeComesBeforeTheMissingSetupIsNoticed) {
    terminal.type("x");
    EXPECT_EQ(runProgram(app()), 1);
    EXPECT_EQ(terminal.keysLeft(), 0);
    EXPECT_EQ(app().fatalMessage, "Error 53  at pgm-ctr: 1 ");
}

}  // namespace
}  // namespace quentaro::testing
