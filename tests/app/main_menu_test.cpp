// The main menu: its screen in each scheme, the highlight and the keys that start commands.
#include <array>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

const std::string kBlock = "\xDB";

std::string line(char left, char fill, char right) {
    return std::string(1, left) + std::string(78, fill) + std::string(1, right);
}

// The menu rows 1 to 12 as CP437 bytes, with the date 03-15-1989.
std::vector<std::string> expectedMenuBox() {
    const std::string edge = "\xBA";
    auto boxed = [&](RowBuilder row) { return row.at(1, edge).at(80, edge).bytes; };
    return {
        RowBuilder().at(38, "MENU").at(69, "03-15-1989").bytes,
        line('\xC9', '\xCD', '\xBB'),
        boxed(RowBuilder().at(4, " New Statement   ").at(40, " Edit Statement  ")),
        boxed(RowBuilder().at(4, " Print Statement ").at(40, " Form Feed Paper ")),
        boxed(RowBuilder().at(4, " Load Statement  ").at(40, " Save Statement  ")),
        line('\xCC', '\xCD', '\xB9'),
        boxed(RowBuilder()
                  .at(4,
                      "    Dir.      Quit      Clear Data      Color/Mono      Setup  "
                      "     Help   ")
                  .at(5, "F1")
                  .at(15, "F2")
                  .at(25, "F3")
                  .at(41, "F4")
                  .at(57, "F5")
                  .at(69, "F6")),
        line('\xCC', '\xCD', '\xB9'),
        boxed(RowBuilder().at(4, "Customer  :  ")),
        boxed(RowBuilder()),
        boxed(RowBuilder()),
        line('\xC8', '\xCD', '\xBC'),
    };
}

const std::array<std::string, 5> kBannerUtf8{{
    "          ████   ██  ██  ██████  ██  ██  ██████   ████   █████    ████",
    "         ██  ██  ██  ██  ██      ███ ██    ██    ██  ██  ██  ██  ██  ██",
    "         ██  ██  ██  ██  █████   ██████    ██    ██████  █████   ██  ██",
    "         ██ ██   ██  ██  ██      ██ ███    ██    ██  ██  ██ ██   ██  ██",
    "          ██ ██   ████   ██████  ██  ██    ██    ██  ██  ██  ██   ████",
}};

// Which pair of the scheme each cell of the menu is drawn in.
enum class Role { Normal, Key, Select, Frame };

Role roleAt(int row, int column) {
    bool boxRow = row >= 2 && row <= 12;
    bool edgeRow = row == 2 || row == 6 || row == 8 || row == 12;
    if (boxRow && (edgeRow || column == 1 || column == 80)) {
        return Role::Frame;
    }
    if (row >= 3 && row <= 5 && ((column >= 4 && column <= 20) || (column >= 40 && column <= 56))) {
        return row == 3 && column <= 20 ? Role::Select : Role::Key;
    }
    if (row == 7) {
        for (int labelColumn : {5, 15, 25, 41, 57, 69}) {
            if (column == labelColumn || column == labelColumn + 1) {
                return Role::Key;
            }
        }
    }
    return Role::Normal;
}

ColorPair pairFor(const StoredScheme& scheme, Role role) {
    switch (role) {
        case Role::Key:
            return scheme.key;
        case Role::Select:
            return scheme.select;
        case Role::Frame:
            return scheme.frame;
        default:
            return scheme.normal;
    }
}

class MainMenuTest : public ShellTest {
  protected:
    // The item in the select pair, as (row, column); every other item must be in the key pair.
    std::pair<int, int> highlighted() {
        StoredScheme scheme = storedScheme(app().setup.colorScheme);
        std::pair<int, int> found{0, 0};
        for (int row : {3, 4, 5}) {
            for (int column : {4, 40}) {
                ColorPair pair = pairAt(row, column);
                for (int c = column; c < column + 17; ++c) {
                    EXPECT_EQ(pairAt(row, c), pair) << row << "," << c;
                }
                if (pair == scheme.select) {
                    EXPECT_EQ(found.first, 0) << "two items highlighted";
                    found = {row, column};
                } else {
                    EXPECT_EQ(pair, scheme.key) << row << "," << column;
                }
            }
        }
        return found;
    }
};

TEST_F(MainMenuTest, DrawsEveryRowInEachScheme) {
    for (std::string scheme : {"1", "2", "3"}) {
        SCOPED_TRACE("scheme " + scheme);
        initialise(scheme);
        menuUntilKeysRunOut();
        std::vector<std::string> rows = expectedMenuBox();
        for (int row = 1; row <= 25; ++row) {
            std::string expected = row <= 12 ? rows[row - 1] : std::string(80, ' ');
            if (row >= 16 && row <= 20) {
                continue;  // the banner, below
            }
            EXPECT_EQ(app().screen.rowText(row), expected) << "row " << row;
        }
        StoredScheme pairs = storedScheme(scheme);
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                ASSERT_EQ(pairAt(row, column), pairFor(pairs, roleAt(row, column)))
                    << "row " << row << ", column " << column;
            }
        }
        EXPECT_EQ(pairInForce(), pairs.normal);
        EXPECT_EQ(app().screen.cursorRow(), 3);
        EXPECT_EQ(app().screen.cursorColumn(), 4);
        EXPECT_FALSE(app().screen.cursorVisible());
    }
}

TEST_F(MainMenuTest, ShowsTheGlyphsOfTheBoxAndTheBanner) {
    initialise("1");
    menuUntilKeysRunOut();
    EXPECT_EQ(
        app().screen.rowUtf8(2), "╔" + [] {
            std::string rule;
            for (int i = 0; i < 78; ++i) {
                rule += "═";
            }
            return rule;
        }() + "╗");
    EXPECT_EQ(app().screen.rowUtf8(3).substr(0, 3), "║");
    EXPECT_EQ(app().screen.rowUtf8(6).substr(0, 3), "╠");
    EXPECT_EQ(app().screen.rowUtf8(12).substr(0, 3), "╚");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(app().screen.rowUtf8(16 + i), kBannerUtf8[i]) << "row " << 16 + i;
        for (int column = 1; column <= 80; ++column) {
            std::uint8_t ch = app().screen.cell(16 + i, column).ch;
            EXPECT_TRUE(ch == ' ' || (ch == 219 && column >= 8 && column <= 73));
        }
    }
}

TEST_F(MainMenuTest, ShowsTheDateOfToday) {
    initialise();
    clock.date = Date{2031, 12, 1};
    menuUntilKeysRunOut();
    EXPECT_EQ(app().screen.rowText(1).substr(68, 10), "12-01-2031");
}

TEST_F(MainMenuTest, ShowsTheCustomerInsteadOfTheBanner) {
    struct Case {
        const char* name;
        const char* street;
        const char* city;
    };
    const Case cases[] = {
        {"Acme Hardware", "12 Main St", "Springfield, IL 62701"},
        {"", "", "Ames"},
        {"X", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.city);
        initialise();
        app().statement.customerName = c.name;
        app().statement.customerStreet = c.street;
        app().statement.customerCity = c.city;
        menuUntilKeysRunOut();
        const std::string edge = "\xBA";
        EXPECT_EQ(app().screen.rowText(9), RowBuilder()
                                               .at(1, edge)
                                               .at(4, "Customer  :  ")
                                               .at(16, " " + std::string(c.name) + " ")
                                               .at(80, edge)
                                               .bytes);
        EXPECT_EQ(
            app().screen.rowText(10),
            RowBuilder().at(1, edge).at(16, " " + std::string(c.street) + " ").at(80, edge).bytes);
        EXPECT_EQ(
            app().screen.rowText(11),
            RowBuilder().at(1, edge).at(16, " " + std::string(c.city) + " ").at(80, edge).bytes);
        for (int row = 13; row <= 25; ++row) {
            EXPECT_EQ(app().screen.rowText(row), std::string(80, ' ')) << "row " << row;
        }
    }
}

TEST_F(MainMenuTest, ResetsTheEditorLimitAndTheEntryLine) {
    initialise();
    app().inputMaxColumn = 48;
    app().currentLine = 9;
    menuUntilKeysRunOut();
    EXPECT_EQ(app().inputMaxColumn, 77);
    EXPECT_EQ(app().currentLine, 1);
}

TEST_F(MainMenuTest, MovesTheHighlightByTheNavigationTable) {
    using namespace keys;
    struct Case {
        std::vector<std::string> keys;
        int row;
        int column;
    };
    const Case cases[] = {
        {{}, 3, 4},
        {{kDown}, 4, 4},
        {{kDown, kDown}, 5, 4},
        {{kDown, kDown, kDown}, 3, 4},
        {{kUp}, 5, 4},
        {{kUp, kUp}, 4, 4},
        {{kUp, kUp, kUp}, 3, 4},
        {{"8"}, 5, 4},
        {{"8", "8"}, 5, 4},
        {{kDown, "8"}, 4, 4},
        {{kRight}, 3, 40},
        {{kLeft}, 3, 40},
        {{kRight, kRight}, 3, 4},
        {{kLeft, kRight}, 3, 4},
        {{kRight, "8"}, 5, 40},
        {{kRight, kUp}, 5, 40},
        {{kRight, kDown, kDown, kDown}, 3, 40},
        {{kDown, kRight}, 4, 40},
        {{kRight, kDown, kLeft}, 4, 4},
        {{"2"}, 3, 4},
        {{"4", "6", "9", "0"}, 3, 4},
        {{kHome, kEnd, kDelete}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.keys.size() << " keys to " << c.row << "," << c.column);
        initialise();
        for (const std::string& key : c.keys) {
            terminal.press(key);
        }
        menuUntilKeysRunOut();
        EXPECT_EQ(highlighted(), std::make_pair(c.row, c.column));
        EXPECT_EQ(app().screen.cursorRow(), c.row);
        EXPECT_EQ(app().screen.cursorColumn(), c.column);
        EXPECT_FALSE(app().screen.cursorVisible());
        EXPECT_EQ(terminal.beeps(), 0);
        // Only the items changed: the box row under them is untouched.
        EXPECT_EQ(app().screen.rowText(6), line('\xCC', '\xCD', '\xB9'));
    }
}

TEST_F(MainMenuTest, MoveLeavesTheSelectPairInForce) {
    initialise();
    terminal.press(keys::kDown);
    menuUntilKeysRunOut();
    EXPECT_EQ(pairInForce(), storedScheme("3").select);
    EXPECT_EQ(app().screen.rowText(3).substr(3, 17), " New Statement   ");
    EXPECT_EQ(app().screen.rowText(4).substr(3, 17), " Print Statement ");
}

enum class Pair { Normal, Select, BrightOnBlack };

struct CommandCase {
    const char* label;
    std::vector<std::string> keys;
    Screen next;
    Pair pair;
    bool cleared;  // the menu is gone: the screen stands blank in the pair named by clearedIn
    Pair clearedIn = Pair::Normal;
    int lineCount = 0;
    const char* city = "";
    int beeps = 0;
};

class CommandTest : public MainMenuTest {
  protected:
    ColorPair resolve(Pair pair) {
        StoredScheme scheme = storedScheme("3");
        switch (pair) {
            case Pair::Normal:
                return scheme.normal;
            case Pair::Select:
                return scheme.select;
            default:
                return kBrightOnBlack;
        }
    }

    void check(const CommandCase& c) {
        SCOPED_TRACE(c.label);
        initialise("3");
        app().statement.lineCount = c.lineCount;
        app().statement.customerCity = c.city;
        for (const std::string& key : c.keys) {
            terminal.press(key);
        }
        int beepsBefore = terminal.beeps();
        EXPECT_EQ(showMainMenu(app()), c.next);
        EXPECT_EQ(terminal.keysLeft(), 0);
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.beeps);
        EXPECT_EQ(pairInForce(), resolve(c.pair));
        if (c.cleared) {
            for (int row = 1; row <= 25; ++row) {
                EXPECT_EQ(app().screen.rowText(row), std::string(80, ' ')) << "row " << row;
            }
            EXPECT_EQ(pairAt(1, 1), resolve(c.clearedIn));
            EXPECT_EQ(pairAt(25, 80), resolve(c.clearedIn));
        } else {
            EXPECT_EQ(app().screen.rowText(1).substr(37, 4), "MENU");
        }
    }
};

TEST_F(CommandTest, CommandKeysStartTheirScreenWithTheirPair) {
    using namespace keys;
    const std::string up = kUp;  // a move first, so that the select pair is in force
    const CommandCase cases[] = {
        {"F1", {up, kF1}, Screen::Directory, Pair::Select, false},
        {"F2", {up, kF2}, Screen::Quit, Pair::BrightOnBlack, false},
        {"Q", {up, "Q"}, Screen::Quit, Pair::BrightOnBlack, false},
        {"q", {up, "q"}, Screen::Quit, Pair::BrightOnBlack, false},
        {"F3", {up, kF3}, Screen::ClearData, Pair::Select, false},
        {"F4", {up, kF4}, Screen::ColorDialog, Pair::Normal, true, Pair::Select},
        {"F4 unmoved", {kF4}, Screen::ColorDialog, Pair::Normal, true, Pair::Normal},
        {"F5", {up, kF5}, Screen::SetupMenu, Pair::Normal, true, Pair::Select},
        {"F6", {up, kF6}, Screen::Help, Pair::BrightOnBlack, true, Pair::BrightOnBlack},
        {"F", {up, "F"}, Screen::FormFeed, Pair::Normal, false},
        {"f", {up, "f"}, Screen::FormFeed, Pair::Normal, false},
        {"P empty", {up, "P"}, Screen::MainMenu, Pair::Normal, false, Pair::Normal, 0, "", 1},
        {"p", {up, "p"}, Screen::Print, Pair::Normal, false, Pair::Normal, 1},
        {"N no customer", {up, "N"}, Screen::NewStatement, Pair::Select, false},
        {"n no customer", {"n"}, Screen::NewStatement, Pair::Normal, false},
        {"N city only", {up, "N"}, Screen::ClearData, Pair::Normal, true, Pair::Normal, 0, "Ames"},
        {"L", {up, "L"}, Screen::Load, Pair::Select, false},
        {"l", {up, "l"}, Screen::Load, Pair::Select, false},
        {"S", {up, "S"}, Screen::Save, Pair::Select, false},
        {"s", {up, "s"}, Screen::Save, Pair::Select, false},
        {"E empty", {up, "E"}, Screen::MainMenu, Pair::Normal, false, Pair::Normal, 0, "", 1},
        {"e", {up, "e"}, Screen::Review, Pair::Normal, false, Pair::Normal, 2},
    };
    for (const CommandCase& c : cases) {
        check(c);
    }
}

TEST_F(CommandTest, EnterStartsTheHighlightedItemInTheNormalPair) {
    using namespace keys;
    const CommandCase cases[] = {
        {"New", {kEnter}, Screen::NewStatement, Pair::Normal, false},
        {"New with customer",
         {kEnter},
         Screen::ClearData,
         Pair::Normal,
         true,
         Pair::Normal,
         0,
         "Ames"},
        {"Print empty",
         {kDown, kEnter},
         Screen::MainMenu,
         Pair::Normal,
         false,
         Pair::Normal,
         0,
         "",
         1},
        {"Print", {kDown, kEnter}, Screen::Print, Pair::Normal, false, Pair::Normal, 3},
        {"Load", {kUp, kEnter}, Screen::Load, Pair::Normal, false},
        {"Edit empty", {kRight, kEnter}, Screen::Review, Pair::Normal, false},
        {"Form feed", {kRight, kDown, kEnter}, Screen::FormFeed, Pair::Normal, false},
        {"Save", {kLeft, kUp, kEnter}, Screen::Save, Pair::Normal, false},
    };
    for (const CommandCase& c : cases) {
        check(c);
    }
}

TEST_F(CommandTest, EnterLeavesTheItemLetterForTheNextScreen) {
    using namespace keys;
    struct Case {
        std::vector<std::string> keys;
        std::string menuKey;
    };
    const Case cases[] = {
        {{kEnter}, "N"},
        {{kDown, kEnter}, "P"},
        {{kRight, kEnter}, "E"},
        {{kRight, kDown, kEnter}, "F"},
        {{kUp, kEnter}, "\r"},
        {{kRight, kUp, kEnter}, "\r"},
        {{"n"}, "n"},
    };
    for (const Case& c : cases) {
        initialise();
        for (const std::string& key : c.keys) {
            terminal.press(key);
        }
        showMainMenu(app());
        EXPECT_EQ(app().menuKey, c.menuKey);
    }
}

TEST_F(MainMenuTest, IgnoresOtherKeysWithoutASound) {
    initialise();
    for (const std::string& key :
         {std::string("x"), std::string("Z"), std::string("2"), keys::kEscape, keys::kBackspace,
          keys::kHome, keys::extended(65), keys::extended(66), std::string(" ")}) {
        terminal.press(key);
    }
    terminal.press(keys::kF2);
    EXPECT_EQ(showMainMenu(app()), Screen::Quit);
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(highlighted(), std::make_pair(3, 4));
}

TEST_F(MainMenuTest, EveryReturnPutsTheHighlightBackOnNewStatement) {
    initialise();
    terminal.press(keys::kDown);
    terminal.type("P");  // empty statement: a beep and the menu again
    EXPECT_THROW(runScreens(app(), Screen::MainMenu), KeysExhausted);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(highlighted(), std::make_pair(3, 4));
    EXPECT_EQ(pairInForce(), storedScheme("3").normal);
}

TEST_F(MainMenuTest, ClearDataModesStartTheEntryAtOnce) {
    for (NewStatementMode mode : {NewStatementMode::CarryBalance, NewStatementMode::KeepCustomer}) {
        initialise();
        app().statement.customerName = "Kept Customer";
        EXPECT_EQ(showMainMenu(app(), StartEntry{mode}), Next::newStatement(StartEntry{mode}));
        EXPECT_EQ(app().screen.rowText(1).substr(37, 4), "MENU");
        EXPECT_EQ(app().screen.rowText(9).substr(16, 13), "Kept Customer");
        EXPECT_EQ(app().screen.rowText(12).substr(0, 1), "\xC8");
    }
    // Without a new statement to start, the menu waits for a key.
    initialise();
    menuUntilKeysRunOut();
}

// The key the menu reads while it hands over to the entry is the menu's: an "A" typed ahead
// there (the review's Add key) leaves the new statement a new statement, which asks for the own
// comment when no other line is to come, not the review's add mode, which would not.
TEST_F(MainMenuTest, AKeyTypedAheadOfTheEntryIsNoAddCommand) {
    initialise();
    app().statement.customerName = "Kept Customer";
    app().statement.lineCount = 1;
    app().statement.lines[1].lineCharge = 5;
    terminal.type("2A");
    terminal.type("04/01/89\r\rMore\r5\r0\rN");
    EXPECT_THROW(runScreens(app(), Screen::ClearData), KeysExhausted);
    EXPECT_EQ(app().menuKey, "A");
    EXPECT_EQ(app().statement.lineCount, 1);
    EXPECT_EQ(app().statement.lines[1].lineDescription, "More");
    EXPECT_EQ(app().screen.rowUtf8(25), "Enter your own comment (Y/N)");
}

}  // namespace
}  // namespace quentaro::testing
