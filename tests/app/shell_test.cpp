// Start-up, the quit question, the fatal message and the colour dialog.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/setup_screens.h"
#include "shell_fixture.h"
#include "storage/file_calls.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

TEST_F(ShellTest, StartUpAppliesTheStoredScheme) {
    for (std::string scheme : {"1", "2", "3"}) {
        useSetup(scheme);
        EXPECT_THROW(runScreens(app(), Screen::Initialise), KeysExhausted);
        EXPECT_EQ(app().setup.colorScheme, scheme);
        StoredScheme pairs = storedScheme(scheme);
        EXPECT_EQ(app().colors.normal, storedScheme(scheme).normal);
        EXPECT_EQ(pairAt(1, 38), pairs.normal);
        EXPECT_EQ(pairAt(2, 1), pairs.frame);
        EXPECT_EQ(pairAt(3, 4), pairs.select);
        EXPECT_EQ(pairAt(3, 40), pairs.key);
    }
}

TEST_F(ShellTest, UnknownStoredSchemeShowsSchemeOneAndKeepsTheCode) {
    for (std::string code : {"7", "", "x"}) {
        app().colors = ColorScheme{};
        useSetup(code);
        EXPECT_THROW(runScreens(app(), Screen::Initialise), KeysExhausted);
        EXPECT_EQ(app().setup.colorScheme, code);
        EXPECT_EQ(pairAt(1, 38), (ColorPair{15, 0}));
        EXPECT_EQ(pairAt(3, 4), (ColorPair{0, 7}));
    }
}

TEST_F(ShellTest, TheErrorTrapIsArmedOnceTheMenuStands) {
    initialise();
    EXPECT_FALSE(app().errorTrapArmed);
    EXPECT_THROW(showMainMenu(app()), KeysExhausted);
    EXPECT_TRUE(app().errorTrapArmed);
}

TEST_F(ShellTest, ClearingTheEntireStatementReadsTheSetupAgain) {
    useSetup("2");
    app().statement.customerName = "Old Customer";
    terminal.press(keys::kF3);
    terminal.type("1");
    EXPECT_THROW(runScreens(app(), Screen::Initialise), KeysExhausted);
    EXPECT_EQ(app().setup.colorScheme, "2");
    EXPECT_EQ(app().screen.rowText(9).substr(15, 3), "   ");
    EXPECT_EQ(app().screen.cell(16, 11).ch, 219) << "the banner is back";
    EXPECT_EQ(pairAt(3, 4), storedScheme("2").select);
    EXPECT_TRUE(app().errorTrapArmed);
}

TEST_F(ShellTest, MissingSetupFileEndsWithTheFatalMessage) {
    // Also after "Clear entire statement", when the trap was armed before.
    for (bool armedBefore : {false, true}) {
        app().errorTrapArmed = armedBefore;
        EXPECT_EQ(runScreens(app(), Screen::Initialise), 1);
        EXPECT_EQ(app().exitStatus, 1);
        EXPECT_EQ(app().fatalMessage, "Error 53  at pgm-ctr: 1 ");
        EXPECT_EQ(app().screen.rowText(2), RowBuilder().at(1, "Error 53  at pgm-ctr: 1 ").bytes);
        // Shown on the terminal, though no key is awaited after it.
        EXPECT_EQ(terminal.shown().rowText(2), app().screen.rowText(2));
        EXPECT_EQ(pairAt(2, 1), kGreyOnBlack);
        EXPECT_EQ(pairAt(2, 80), kGreyOnBlack);
        EXPECT_EQ(terminal.keysLeft(), 0);
    }
}

TEST_F(ShellTest, ShortSetupFileEndsWithTheFatalMessage) {
    std::string bytes = setupFileBytes("3");
    bytes.resize(bytes.size() - 4);  // the last disclaimer line is missing
    std::ofstream(setupPath(), std::ios::binary) << bytes;
    EXPECT_EQ(runScreens(app(), Screen::Initialise), 1);
    EXPECT_EQ(app().fatalMessage, "Error 62  at pgm-ctr: 1 ");
}

TEST_F(ShellTest, FatalMessageGoesToTheNextRow) {
    app().screen.locate(24, 30);
    reportFatalError(app(), 6, 12);
    EXPECT_EQ(app().screen.rowText(25), RowBuilder().at(1, "Error 6  at pgm-ctr: 12 ").bytes);
    EXPECT_EQ(app().fatalMessage, "Error 6  at pgm-ctr: 12 ");
    EXPECT_EQ(app().exitStatus, 1);
}

TEST_F(ShellTest, ALaterFailureShowsTheErrorScreenInsteadOfEnding) {
    initialise();
    // Saving the setup over a folder of that name cannot succeed.
    std::filesystem::remove(setupPath());
    std::filesystem::create_directories(setupPath() / "inside");
    terminal.press(keys::kF4);
    terminal.type("2");
    EXPECT_THROW(runScreens(app(), Screen::MainMenu), KeysExhausted);
    EXPECT_NE(app().errorNumber, 0);
    EXPECT_EQ(app().exitStatus, 0);
    EXPECT_EQ(app().fatalMessage, "");
}

struct QuitCase {
    const char* typed;
    bool ends;
};

TEST_F(ShellTest, QuitQuestionEndsOnlyOnS) {
    const QuitCase cases[] = {
        {"S\r", true},      {"s\r", true},     {" s\r", true},      {"S,more\r", true},
        {"x\x1bS\r", true}, {"s \r", false},   {"SYSTEM\r", false}, {"M\r", false},
        {"\r", false},      {"\x1b\r", false}, {"Q\r", false},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.typed)));
        initialise();
        app().exitStatus = 9;
        terminal.type(c.typed);
        Screen next = quitDialog(app());
        EXPECT_EQ(terminal.keysLeft(), 0);
        if (c.ends) {
            EXPECT_EQ(next, Screen::Exit);
            EXPECT_EQ(app().exitStatus, 0);
            for (int row = 1; row <= 25; ++row) {
                EXPECT_EQ(app().screen.rowText(row), std::string(80, ' '));
            }
            EXPECT_EQ(pairAt(1, 1), kGreyOnBlack);
            EXPECT_EQ(pairInForce(), kGreyOnBlack);
        } else {
            EXPECT_EQ(next, Screen::MainMenu);
            EXPECT_EQ(pairInForce(), storedScheme("3").normal);
        }
    }
}

TEST_F(ShellTest, QuitQuestionAsksOnABlackScreen) {
    initialise();
    terminal.type("M");
    EXPECT_THROW(quitDialog(app()), KeysExhausted);
    EXPECT_EQ(app().screen.rowUtf8(1), "When returning to DOS your program and data will be lost.");
    EXPECT_EQ(app().screen.rowUtf8(2), "Enter [S] SYSTEM or [M] MENU: ? M");
    EXPECT_EQ(pairAt(1, 1), kBrightOnBlack);
    EXPECT_EQ(pairAt(25, 80), kBrightOnBlack);
}

TEST_F(ShellTest, F2AndSEndsTheRunWithStatusZero) {
    useSetup("3");
    terminal.press(keys::kF2);
    terminal.type("S\r");
    EXPECT_EQ(runScreens(app(), Screen::Initialise), 0);
    EXPECT_EQ(terminal.keysLeft(), 0);
    EXPECT_EQ(app().fatalMessage, "");
}

TEST_F(ShellTest, QuitAnsweredMReturnsToTheMenu) {
    useSetup("3");
    terminal.type("q");
    terminal.type("M\r");
    terminal.type("Q");
    terminal.type("s\r");
    EXPECT_EQ(runScreens(app(), Screen::Initialise), 0);
    EXPECT_EQ(terminal.keysLeft(), 0);
}

TEST_F(ShellTest, ColorDialogListsTheSchemes) {
    initialise("3");
    app().setColor(app().colors.normal);
    app().clearScreen();
    EXPECT_THROW(chooseColorScheme(app()), KeysExhausted);
    EXPECT_EQ(app().screen.rowText(12), RowBuilder().at(30, "[1] Monochrome monitor").bytes);
    EXPECT_EQ(app().screen.rowText(13), RowBuilder().at(30, "[2] Red/White/Blue").bytes);
    EXPECT_EQ(app().screen.rowText(14), RowBuilder().at(30, "[3] Blue/Yellow/White/Black").bytes);
    EXPECT_EQ(pairAt(12, 30), storedScheme("3").normal);
}

TEST_F(ShellTest, F4ChangesTheColoursAndWritesTheSetupFile) {
    struct Case {
        std::string key;
        std::string storedCode;
        std::string shownScheme;
    };
    const Case cases[] = {
        {"2", "2", "2"},
        {"1", "1", "1"},
        {"3", "3", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        initialise("3");
        terminal.press(keys::kF4);
        terminal.press(c.key);
        EXPECT_THROW(runScreens(app(), Screen::MainMenu), KeysExhausted);
        EXPECT_EQ(app().setup.colorScheme, c.storedCode);
        EXPECT_EQ(setupFileText(), setupFileBytes(c.storedCode));
        StoredScheme pairs = storedScheme(c.shownScheme);
        EXPECT_EQ(app().screen.rowText(1).substr(37, 4), "MENU");
        EXPECT_EQ(pairAt(1, 1), pairs.normal);
        EXPECT_EQ(pairAt(2, 1), pairs.frame);
        EXPECT_EQ(pairAt(3, 4), pairs.select);
        EXPECT_EQ(pairAt(4, 4), pairs.key);
    }
}

// Other keys beep and the question stands; Escape leaves with the scheme and the file as they
// were, also when the stored code is none of the three.
TEST_F(ShellTest, ColorDialogTakesOnlyTheThreeSchemesOrEscape) {
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> keys;
        int beeps;
        std::string chosen;  // empty: left with Escape
    };
    const Case cases[] = {
        {"letters, digits and Enter, then 2", "3", {"x", "4", "0", " ", "\r", "2"}, 5, "2"},
        {"a function key and a cursor key, then 1", "3", {keys::kF1, keys::kUp, "1"}, 2, "1"},
        {"Escape at once", "3", {keys::kEscape}, 0, ""},
        {"a function key, then Escape", "2", {keys::kF4, keys::kEscape}, 1, ""},
        {"Escape with an unknown stored code", "7", {"9", keys::kEscape}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initialise(c.stored);
        const std::string before = setupFileText();
        struct stat old {};
        ::stat(setupPath().c_str(), &old);
        const int beepsBefore = terminal.beeps();
        terminal.press(keys::kF4);
        for (const std::string& key : c.keys) {
            terminal.press(key);
        }
        EXPECT_THROW(runScreens(app(), Screen::MainMenu), KeysExhausted);
        EXPECT_EQ(terminal.keysLeft(), 0);
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.beeps);
        EXPECT_EQ(app().screen.rowText(1).substr(37, 4), "MENU");
        const std::string scheme = c.chosen.empty() ? c.stored : c.chosen;
        EXPECT_EQ(app().setup.colorScheme, scheme);
        EXPECT_EQ(pairAt(3, 4), storedScheme(scheme).select);
        if (c.chosen.empty()) {
            struct stat now {};
            ::stat(setupPath().c_str(), &now);
            EXPECT_EQ(setupFileText(), before);
            EXPECT_EQ(now.st_ino, old.st_ino) << "the setup file was saved";
        } else {
            EXPECT_EQ(setupFileText(), setupFileBytes(c.chosen));
        }
    }
}

TEST_F(ShellTest, ColorDialogAsksAgainAfterAWrongKey) {
    initialise("3");
    app().setColor(app().colors.normal);
    app().clearScreen();
    terminal.type("x");
    terminal.press(keys::kF1);
    EXPECT_THROW(chooseColorScheme(app()), KeysExhausted);
    EXPECT_EQ(terminal.beeps(), 2);
    EXPECT_EQ(app().screen.rowText(12), RowBuilder().at(30, "[1] Monochrome monitor").bytes);
    EXPECT_EQ(app().screen.rowText(14), RowBuilder().at(30, "[3] Blue/Yellow/White/Black").bytes);
    EXPECT_EQ(app().setup.colorScheme, "3");
    EXPECT_EQ(setupFileText(), setupFileBytes("3"));
}

// What the terminal showed when the save created its file.
struct ShownAtCreate {
    static inline const FakeTerminal* terminal = nullptr;
    static inline std::string row12;
    static int open(const char* path, int flags, mode_t mode) {
        if ((flags & O_CREAT) != 0) {
            row12 = terminal->shown().rowText(12);
        }
        return systemFileCalls().open(path, flags, mode);
    }
};

TEST_F(ShellTest, F4SavesWithTheNoticeOnAScreenInTheNewColours) {
    initialise("3");
    terminal.type("2");
    ShownAtCreate::terminal = &terminal;
    fileCalls().open = ShownAtCreate::open;
    const Screen next = chooseColorScheme(app());
    fileCalls() = systemFileCalls();
    EXPECT_EQ(next, Screen::MainMenu);
    const std::string notice = RowBuilder().at(32, "Saving Setup file...").bytes;
    EXPECT_EQ(app().screen.rowText(12), notice);
    // The terminal shows the notice while the file is written, before the menu follows.
    EXPECT_EQ(ShownAtCreate::row12, notice);
    EXPECT_EQ(terminal.shown().cell(1, 1), (Cell{' ', 15, 1}));
    EXPECT_EQ(pairAt(1, 1), storedScheme("2").normal);
    EXPECT_EQ(pairAt(25, 80), storedScheme("2").normal);
}

// NO_COLOR: every stored code shows the monochrome scheme, and the code stays as it is.
TEST_F(ShellTest, NoColorShowsTheMonochromeSchemeAndKeepsTheCode) {
    app().monochromeOnly = true;
    for (std::string code : {"1", "2", "3", "x"}) {
        SCOPED_TRACE(code);
        app().colors = ColorScheme{};
        useSetup(code);
        EXPECT_THROW(runScreens(app(), Screen::Initialise), KeysExhausted);
        EXPECT_EQ(app().setup.colorScheme, code);
        const StoredScheme pairs = storedScheme("1");
        EXPECT_EQ(pairAt(1, 38), pairs.normal);
        EXPECT_EQ(pairAt(2, 1), pairs.frame);
        EXPECT_EQ(pairAt(3, 4), pairs.select);
        EXPECT_EQ(pairAt(3, 40), pairs.key);
    }
}

// The colour dialog still saves its choice; it shows from the next run without NO_COLOR.
TEST_F(ShellTest, NoColorKeepsTheColourDialogChoiceForTheNextRun) {
    app().monochromeOnly = true;
    initialise("3");
    terminal.press(keys::kF4);
    terminal.press("2");
    EXPECT_THROW(runScreens(app(), Screen::MainMenu), KeysExhausted);
    EXPECT_EQ(setupFileText(), setupFileBytes("2"));
    EXPECT_EQ(pairAt(3, 4), storedScheme("1").select);
    EXPECT_EQ(pairAt(2, 1), storedScheme("1").frame);

    app().monochromeOnly = false;
    EXPECT_EQ(initialiseProgram(app()), Screen::MainMenu);
    EXPECT_THROW(showMainMenu(app()), KeysExhausted);
    EXPECT_EQ(pairAt(3, 4), storedScheme("2").select);
    EXPECT_EQ(pairAt(2, 1), storedScheme("2").frame);
}

TEST(NoColor, IsWantedWhenSetAndNotEmpty) {
    EXPECT_FALSE(noColorWanted(nullptr));
    EXPECT_FALSE(noColorWanted(""));
    EXPECT_TRUE(noColorWanted("1"));
    EXPECT_TRUE(noColorWanted("0"));
    EXPECT_TRUE(noColorWanted(" "));
}

TEST_F(ShellTest, HelpPagesReturnToTheMenu) {
    useSetup("3");
    terminal.press(keys::kF6);
    terminal.type("abcd");
    terminal.press(keys::kF2);
    terminal.type("S\r");
    EXPECT_EQ(runScreens(app(), Screen::Initialise), 0);
    EXPECT_EQ(terminal.keysLeft(), 0);
}

}  // namespace
}  // namespace quentaro::testing
