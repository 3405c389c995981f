// The idle screen: when it opens and how it leads back to the menu.
#include <cmath>
#include <string>

#include "shell_fixture.h"

namespace quentaro::testing {
namespace {

class IdleTest : public ShellTest {
  protected:
    IdleTest() { terminal.emptyPollsAllowed = 0; }

    int wholeSecond() { return static_cast<int>(std::floor(clock.secondsOfDay())); }
};

TEST_F(IdleTest, OpensOnceTheMarkIs180WholeSecondsOld) {
    struct Case {
        double start;  // time of day when the menu is drawn
        double quiet;  // seconds without a key
        int openedAt;  // whole second at which the idle screen opens
    };
    const Case cases[] = {
        {36000.0, 180.5, 36180}, {36000.7, 180.5, 36180},  // whole seconds: the mark is 36000
        {86300.0, 180.5, 80},                              // the count runs across midnight
        {86399.5, 180.5, 179},  // mark 86399, opened at 179 of the next day
        {86220.0, 180.5, 0},    // exactly at midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        initialise();
        clock.seconds = c.start;
        terminal.idle(c.quiet);
        EXPECT_EQ(showMainMenu(app()), Screen::Idle);
        EXPECT_EQ(wholeSecond(), c.openedAt);
    }
}

TEST_F(IdleTest, StaysAtTheMenuJustBefore180Seconds) {
    initialise();
    terminal.idle(179.9);
    terminal.press(keys::kF2);
    EXPECT_EQ(showMainMenu(app()), Screen::Quit);
}

TEST_F(IdleTest, AnyKeyStartsTheCountAgain) {
    for (const std::string& key : {std::string("x"), keys::kDown, keys::kHome, std::string("8")}) {
        initialise();
        clock.seconds = 36000.5;
        terminal.idle(150);
        terminal.press(key);
        terminal.idle(150);  // 300 s since the menu was drawn, 150 since the key
        terminal.press(keys::kF2);
        EXPECT_EQ(showMainMenu(app()), Screen::Quit);

        initialise();
        clock.seconds = 36000.5;
        terminal.idle(150);
        terminal.press(key);  // the mark becomes 36150
        terminal.idle(180.5);
        EXPECT_EQ(showMainMenu(app()), Screen::Idle);
        EXPECT_EQ(wholeSecond(), 36330);
    }
}

TEST_F(IdleTest, ShowsABlackScreenAndOnlyTheSpacebarLeadsBack) {
    initialise();
    app().setColor(storedScheme("3").select);
    terminal.press(keys::kEnter);
    terminal.press(keys::kEscape);
    terminal.type("x");
    terminal.press(keys::kF1);
    terminal.idle(0.2);
    terminal.type(" ");
    terminal.type("N");  // not read: the space ends the idle screen
    EXPECT_EQ(showIdleScreen(app()), Screen::MainMenu);
    EXPECT_EQ(terminal.keysLeft(), 1);
    EXPECT_EQ(terminal.beeps(), 0);
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(app().screen.rowText(row), std::string(80, ' ')) << "row " << row;
    }
    EXPECT_EQ(app().screen.rowText(25), RowBuilder().at(1, "Press SPACEBAR For Menu").bytes);
    EXPECT_EQ(pairAt(25, 1), kGreyOnBlack);
    EXPECT_EQ(pairAt(25, 23), kGreyOnBlack);
    EXPECT_EQ(pairAt(25, 24), kBrightOnBlack);
    EXPECT_EQ(pairAt(1, 1), kBrightOnBlack);
    EXPECT_EQ(pairInForce(), storedScheme("3").normal);
}

TEST_F(IdleTest, WritesThePromptOnlyWhenAPollFindsNoKey) {
    initialise();
    terminal.type("x ");
    EXPECT_EQ(showIdleScreen(app()), Screen::MainMenu);
    EXPECT_EQ(app().screen.rowText(25), std::string(80, ' '));
}

TEST_F(IdleTest, SpacebarRedrawsTheMenu) {
    initialise();
    terminal.idle(181);
    terminal.type(" ");
    terminal.press(keys::kF2);
    terminal.type("S\r");
    EXPECT_EQ(runScreens(app(), Screen::MainMenu), 0);
    EXPECT_EQ(terminal.keysLeft(), 0);
}

}  // namespace
}  // namespace quentaro::testing
