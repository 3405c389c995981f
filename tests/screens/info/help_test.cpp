// The help pages: their texts, colours and paging.
#include <map>
#include <string>
#include <vector>

#include "app/shell_fixture.h"
#include "info/info_screens.h"
#include "model/version.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

using Page = std::map<int, std::string>;

// Pages 1 to 3, row by row; rows not named stay blank.
const std::vector<Page> kTextPages = {
    {
        {1, "DESCRIPTION:"},
        {3, "QUENTARO is a stand-alone statement writer which is designed to"},
        {4, "simply take the place of buying pre-printed monthly statements and filling"},
        {5, "them out by hand or on the typewriter. It does all the calculations then"},
        {6, "prints any number of statements on blank 11 inch paper. 36 lines may be"},
        {7, "printed. A copy number of the statement is printed as 'Copy 1 of 2' or 'Copy"},
        {8, "2 of 2', etc. The numbering is much the same as using different colored copies."},
        {10, "Your company letterhead may be printed at the top of the statement and the"},
        {11, "built-in SETUP routine lets you enter your own printer's codes for printing"},
        {12, "the letterhead in expanded and condensed characters, if desired, or you may"},
        {13, "omit a letterhead entirely in case you want to use a rubber stamp. If you use"},
        {14, "the special character letterhead feature, your company name is printed in"},
        {15, "expanded characters and the company address, city state zip, and phone number"},
        {16, "are in condensed characters. Standard characters may be selected also."},
        {17, "All statements may be saved to disk for future editing or printing."},
        {19, "As part of the setup file you may type a disclaimer or disclosure statement"},
        {20, "which consists of 4 lines that are printed at the bottom of the statement."},
        {21, "You may also tell the program whether or not to print 6 blank lines at the top"},
        {22, "of statement. Usually with single sheet printers you would omit these lines."},
        {23, "Please note that the setup data file may be changed by pressing [F5] at menu."},
        {25, "Press any key to continue"},
    },
    {
        {1, "PROGRAM FEATURES:"},
        {3, "         * Custom letterhead"},
        {4, "         * Copy numbers on printouts"},
        {5, "         * 3 built in default comment lines or you may type your own."},
        {6, "         * Default comment line may be changed for each statement"},
        {7, "         * Completely editable"},
        {8, "         * 2 Color palettes or Monochrome color is selectable from menu"},
        {9, "         * Combination 'Point and Shoot' and 'Single Key' menu"},
        {10, "         * Disk directory may be viewed from within program"},
        {11, "         * Transaction Lines may be added or deleted at any time"},
        {12, "         * Prompts take you all through program. You need no manuals"},
        {13, "         * After the statements are printed, a #1O window envelope insert"},
        {14, "           and cut-and-paste lables may be printed."},
        {15, "         * Save each statement to allow a running statement"},
        {16, "         * From 1 to 36 transaction lines may be entered on statement."},
        {25, "Press any key to continue"},
    },
    {
        {1, "Note:"},
        {3, "If you select expanded and condensed characters for your letterhead,"},
        {4, "and your company name is too long, the name may 'wrap around' on the printout."},
        {5, "To change only the company name to regular print and still have condensed"},
        {6, "print on the address etc., do the following:"},
        {8, "At the prompt that asks for the decimal code to START expanded print, enter"},
        {9, "the code to STOP expanded print. And, of course, enter the same code at the"},
        {10, "prompt that asks for the code to STOP expanded print."},
        {12, "You company name will now be printed in regular print and the address, city,"},
        {13, "state, zip and phone number will all be in condensed print."},
        {25, "Press any key to continue"},
    },
};

Page registrationForm() {
    return {
        {1, RowBuilder()
                .at(1, std::string("QUENTARO  Version ") + kVersionText + " Registration Form")
                .at(65, "03-15-1989")
                .bytes},
        {2, std::string(79, '=')},
        {3, "Name"},
        {4, RowBuilder().at(5, std::string(74, '-')).bytes},
        {5, "Company"},
        {6, RowBuilder().at(8, std::string(71, '-')).bytes},
        {7, "Address"},
        {8, RowBuilder().at(8, std::string(71, '-')).bytes},
        {9, "City, State Zip"},
        {10, RowBuilder().at(16, std::string(63, '-')).bytes},
        {11, "Suggestions for improvement"},
        {13, std::string(79, '-')},
        {14, "What other User Supported Software would you like to see written?"},
        {16, std::string(79, '-')},
        {18, RowBuilder().at(37, "QUENTARO project").bytes},
        {19, RowBuilder().at(37, "Registrations and suggestions").bytes},
        {20, RowBuilder().at(37, "Send this form to the address").bytes},
        {21, RowBuilder()
                 .at(1, "Please circle disk size 3.5  5.25")
                 .at(37, "that came with your copy.")
                 .bytes},
        {22, std::string(79, '=')},
        {25, "Press [SHIFT][PRINT] to print this screen or any other key for menu."},
    };
}

std::string padded(const std::string& text) {
    return RowBuilder().at(1, text).bytes;
}

class HelpTest : public ShellTest {
  protected:
    void expectPage(const Page& page) {
        for (int row = 1; row <= 25; ++row) {
            auto it = page.find(row);
            EXPECT_EQ(app().screen.rowText(row), padded(it == page.end() ? "" : it->second))
                << "row " << row;
            for (int column = 1; column <= 80; ++column) {
                ASSERT_EQ(pairAt(row, column), kBrightOnBlack) << row << "," << column;
            }
        }
    }
};

TEST_F(HelpTest, ShowsEachPageOnAClearedScreen) {
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        app().setColor(3, 5);
        app().clearScreen();
        terminal.type(std::string(page - 1, 'x'));
        EXPECT_THROW(showHelpPages(app()), KeysExhausted);
        expectPage(page <= 3 ? kTextPages[page - 1] : registrationForm());
    }
}

TEST_F(HelpTest, ShowsTheVersionAndTodayOnTheForm) {
    app().versionText = "9.9";
    clock.date = Date{2030, 7, 4};
    terminal.type("xxx");
    EXPECT_THROW(showHelpPages(app()), KeysExhausted);
    EXPECT_EQ(app().screen.rowUtf8(1),
              "QUENTARO  Version 9.9 Registration Form" + std::string(25, ' ') + "07-04-2030");
}

TEST_F(HelpTest, EscapeOnPagesOneToThreeReturnsAtOnce) {
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        terminal.type(std::string(page - 1, 'x'));
        terminal.press(keys::kEscape);
        EXPECT_EQ(showHelpPages(app()), Screen::MainMenu);
        EXPECT_EQ(terminal.keysLeft(), 0);
        EXPECT_EQ(app().screen.rowText(1), padded(kTextPages[page - 1].at(1)));
    }
}

TEST_F(HelpTest, EveryKeyOnTheFormReturns) {
    for (const std::string& last : {keys::kEscape, std::string("q"), keys::kF6, keys::kEnter}) {
        terminal.type("abc");
        terminal.press(last);
        EXPECT_EQ(showHelpPages(app()), Screen::MainMenu);
        EXPECT_EQ(terminal.keysLeft(), 0);
        EXPECT_EQ(app().screen.rowText(2), padded(std::string(79, '=')));
    }
}

TEST_F(HelpTest, FunctionAndCursorKeysTurnThePage) {
    terminal.press(keys::kF1);
    terminal.press(keys::kDown);
    EXPECT_THROW(showHelpPages(app()), KeysExhausted);
    expectPage(kTextPages[2]);
}

}  // namespace
}  // namespace quentaro::testing
