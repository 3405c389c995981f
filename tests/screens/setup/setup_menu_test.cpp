#include <gtest/gtest.h>

#include "app/program.h"
#include "setup/setup_screens.h"
#include "setup_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

using SetupMenuTest = SetupDialogTest;

const char* const kMenuRows[] = {
    "1) Letter Head",
    "2) Return to Menu",
    "3) Disclaimer",
    "4) Set space at top of form",
    "----------------------------",
    "[Press 1-4]",
};

TEST_F(SetupMenuTest, DrawsSixRowsInTheNormalPair) {
    terminal.press(keys::kEscape);
    EXPECT_EQ(showSetupMenu(app), Screen::MainMenu);
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(row(r), kMenuRows[r - 1]) << "row " << r;
    }
    EXPECT_EQ(row(7), "");
    EXPECT_EQ(app.screen.cell(1, 1).fg, 15);
    EXPECT_EQ(app.screen.cell(1, 1).bg, 1);
    EXPECT_EQ(app.screen.cell(25, 80).bg, 1);
}

TEST_F(SetupMenuTest, KeysLeadToTheirScreens) {
    struct Case {
        std::string key;
        Screen next;
    };
    const Case cases[] = {
        {keys::kEscape, Screen::MainMenu}, {"2", Screen::MainMenu},
        {"1", Screen::LetterheadDialog},   {"3", Screen::DisclaimerEditor},
        {"4", Screen::TopOfForm},
    };
    for (const Case& c : cases) {
        terminal.press(c.key);
        EXPECT_EQ(showSetupMenu(app), c.next) << "key " << int(c.key[0]);
    }
    EXPECT_EQ(terminal.beeps(), 0);
    expectNothingSaved();
}

TEST_F(SetupMenuTest, WrongKeysBeepAndLeaveTheScreenAlone) {
    terminal.type("05a");
    terminal.press(keys::kF1);
    terminal.press(keys::kEnter);
    terminal.press("4");
    EXPECT_EQ(showSetupMenu(app), Screen::TopOfForm);
    EXPECT_EQ(terminal.beeps(), 5);
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(row(r), kMenuRows[r - 1]) << "row " << r;
    }
    EXPECT_EQ(app.setup.letterheadFlag, "Y");
}

// From the setup menu through the top-of-form question and back, as the main loop runs it.
TEST_F(SetupMenuTest, DialogsReturnToTheSetupMenu) {
    terminal.type("4y2");
    try {
        runScreens(app, Screen::SetupMenu);
    } catch (const KeysExhausted&) {
        // The main menu waits for keys once it is written.
    }
    EXPECT_EQ(app.setup.topInchFlag, 1.0f);
    EXPECT_EQ(terminal.keysLeft(), 0);
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(fileBytes(), savedBytes());
}

}  // namespace
}  // namespace quentaro
