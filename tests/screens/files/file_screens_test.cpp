#include "files/file_screens.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "console/run_error.h"
#include "devices/storage/files_fixture.h"
#include "files/error_screen.h"
#include "model/errors.h"
#include "storage/directory.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::readBytes;
using testing::writeBytes;

const std::string kRule(79, '=');

class FileScreens : public ::testing::Test, protected AppHarness {
  protected:
    void SetUp() override {
        writeBytes(dir / "STATESET", defaultSetupFileBytes());
        applyColorScheme(app, "3");
        app.setColor(app.colors.normal);
        app.clearScreen();
        app.statement.customerName = "In memory";
        app.statement.maxLines = 36;
        app.statement.lineCount = 1;
        app.statement.lines[1] = {"03/01/89", "7", "Nails", 2.5, 0, 0};
    }
    // Runs screens from first until the key script runs out.
    void runUntilKeysEnd(Screen first) {
        try {
            runScreens(app, first);
        } catch (const KeysExhausted&) {
        }
    }
    std::string row(int r) const { return app.screen.rowUtf8(r); }
    const Cell& cell(int r, int c) const { return app.screen.cell(r, c); }
};

TEST_F(FileScreens, SaveListsTheFolderAsksTheNameAndWritesTheFile) {
    terminal.type("smith.dat\r");
    EXPECT_EQ(saveCommand(app), Screen::MainMenu);
    EXPECT_EQ(readBytes(dir / "SMITH.DAT"), statementFileBytes(app.statement));
    EXPECT_EQ(app.files.statementFileName, "smith.dat");

    EXPECT_EQ(row(1), kRule);
    EXPECT_EQ(cell(1, 1).fg, app.colors.frame.fg);
    EXPECT_EQ(row(2), "");
    std::string cells;
    for (const DirectoryEntry& entry : readDirectory(dir.path())) {
        if (entry.name != "SMITH.DAT") {
            cells += directoryCell(entry);
        }
    }
    EXPECT_EQ(app.screen.rowText(3).substr(0, 54), cells);
    EXPECT_EQ(cell(3, 1).fg, app.colors.normal.fg);
    EXPECT_TRUE(row(4).ends_with(" Bytes free")) << row(4);
    EXPECT_EQ(row(5), kRule);
    EXPECT_EQ(cell(5, 79).fg, app.colors.frame.fg);
    EXPECT_EQ(row(6), "Enter Filename (8 Char. Max + 3 Char. Ext.): smith.dat");
    EXPECT_EQ(cell(6, 1).fg, app.colors.normal.fg);
    EXPECT_EQ(cell(6, 46).ch, 's');
}

TEST_F(FileScreens, LoadArmsTheTrapReadsTheFileAndShowsTheReview) {
    Statement saved = app.statement;
    saved.customerName = "From file";
    saved.balanceForward = 10;
    writeStatementFile(dir.path(), "LOADME", saved);
    terminal.type("LoadMe\r");
    EXPECT_EQ(loadCommand(app), Screen::Review);
    EXPECT_TRUE(app.errorTrapArmed);
    EXPECT_EQ(app.statement.customerName, "From file");
    EXPECT_EQ(app.statement.savedBalanceForward, 10);
}

TEST_F(FileScreens, ALoadedStatementIsListedOnTheReview) {
    Statement saved = app.statement;
    saved.lines[1].lineDescription = "Loaded nails";
    writeStatementFile(dir.path(), "REVIEW.DAT", saved);
    app.statement.lines[1].lineDescription = "Typed nails";
    terminal.type("review.dat\r");
    runUntilKeysEnd(Screen::Load);
    EXPECT_EQ(row(1).substr(0, 5), "ITEM#");
    EXPECT_NE(row(4).find("Loaded nails"), std::string::npos) << row(4);
}

// A file written by hand or by the old program may hold control codes in its texts: the
// screens show their glyphs (a code 11 does not send the text to row 1, a code 7 does not beep
// at every redraw), while the printer and a save get the bytes unchanged.
TEST_F(FileScreens, ControlCodesFromAFileShowAsGlyphsAndKeepTheirBytes) {
    Statement saved = app.statement;
    saved.customerName =
        "AB\x0b"
        "CD";
    saved.customerCity = "X\aY";
    saved.lines[1].lineDescription = "NA\tIL\x0cS";
    writeStatementFile(dir.path(), "CTL.STA", saved);
    const std::string fileBytes = readBytes(dir / "CTL.STA");
    terminal.type("ctl.sta\r");
    runUntilKeysEnd(Screen::Load);
    EXPECT_EQ(row(1).substr(0, 5), "ITEM#");
    // The glyphs in the cells, each code in one column.
    EXPECT_EQ(app.screen.rowText(4).substr(0, 33), " 1   03/01/89  7       NA\tIL\x0cS   ")
        << row(4);
    EXPECT_EQ(terminal.beeps(), 0);

    terminal.type("M");
    terminal.type("P1\rN");
    terminal.type("Scopy.sta\r");
    runUntilKeysEnd(Screen::Review);
    EXPECT_EQ(row(1).substr(37, 4), "MENU");
    EXPECT_EQ(app.screen.rowText(9).substr(15, 8),
              " AB\x0b"
              "CD  ");
    EXPECT_EQ(app.screen.rowText(11).substr(15, 6), " X\aY  ");
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_NE(printer.bytes.find("AB\x0b"
                                 "CD"),
              std::string::npos);
    EXPECT_NE(printer.bytes.find("NA\tIL\x0cS"), std::string::npos);
    EXPECT_EQ(readBytes(dir / "COPY.STA"), fileBytes);
}

// A file written elsewhere may hold any number as its own-comment flag: it loads rounded to a
// whole number, and only 1 makes the own comment the closing comment, on the review and on
// paper; a save writes the rounded number back.
TEST_F(FileScreens, OnlyAnOwnCommentFlagOfOneShowsAndPrintsTheOwnComment) {
    struct Case {
        const char* text;
        const char* saved;
        bool own;
    };
    const Case cases[] = {
        {"1", "1", true},  {".5", "0", false}, {"1.5", "2", false},
        {".7", "1", true}, {"2", "2", false},
    };
    const std::string head =
        "\"FLAG CO.\",\"1 ELM\",\"TOWN\",0,\"L\",1\r\n\"03/01/89\",\"7\",\"Nails\",2.5,0\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(dir / "FLAG.STA", head + c.text + ",\"OWN WORDS\",1\r\n");
        printer.bytes.clear();
        terminal.type("flag.sta\r");
        runUntilKeysEnd(Screen::Load);
        EXPECT_EQ(row(1).substr(0, 5), "ITEM#");
        const std::string comment =
            c.own ? "OWN WORDS" : "Please pay last amount in 'Balance' column";
        EXPECT_EQ(row(23), comment);
        terminal.type("MP1\r");
        // The labels question is answered once the copy has printed, as the operator would:
        // a key typed ahead would stop the run.
        terminal.idle(1);
        terminal.type("N");
        terminal.type("Scopy.sta\r");
        runUntilKeysEnd(Screen::Review);
        EXPECT_NE(row(9).find("Customer  :  FLAG CO."), std::string::npos) << row(9);
        EXPECT_NE(printer.bytes.find(comment), std::string::npos);
        EXPECT_EQ(printer.bytes.find(c.own ? "Please pay" : "OWN WORDS"), std::string::npos);
        EXPECT_EQ(readBytes(dir / "COPY.STA"), head + c.saved + ",\"OWN WORDS\",1\r\n");
    }
}

TEST_F(FileScreens, EscapeAtTheNameAbandonsWithoutAFile) {
    app.files.statementFileName = "before";
    terminal.type("new.dat\x1b");
    EXPECT_THROW(saveCommand(app), Abort);
    terminal.type("x\x1b");
    EXPECT_THROW(loadCommand(app), Abort);
    EXPECT_EQ(app.files.statementFileName, "before");
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"STATESET"});
}

TEST_F(FileScreens, AFailedLoadShowsItsNumberAndKeepsTheStatement) {
    writeBytes(dir / "CUT.DAT", statementFileBytes(app.statement).substr(0, 200));
    fs::create_directory(dir / "FOLDER");
    struct Case {
        const char* typed;
        int error;
    };
    const Case cases[] = {
        {"nosuch\r", kErrorFileNotFound},   {"\r", kErrorBadFileName},
        {"cut.dat\r", kErrorInputPastEnd},  {"no/such\r", kErrorPathNotFound},
        {"folder\r", kErrorPathFileAccess},
    };
    for (const Case& c : cases) {
        terminal.type(c.typed);
        runUntilKeysEnd(Screen::Load);
        EXPECT_EQ(app.errorNumber, c.error) << c.typed;
        EXPECT_EQ(row(25),
                  "Error No. " + std::to_string(c.error) + " has occured. [ENTER] for menu: ?")
            << c.typed;
        EXPECT_EQ(app.statement.customerName, "In memory") << c.typed;
        EXPECT_EQ(app.statement.lines[1].lineDescription, "Nails") << c.typed;
    }
    // The failed file is not left open: a save under a new name works.
    terminal.type("saved.dat\r");
    EXPECT_EQ(saveCommand(app), Screen::MainMenu);
    EXPECT_TRUE(fs::exists(dir / "SAVED.DAT"));
}

TEST_F(FileScreens, AFailedSaveWithTheTrapArmedShowsTheErrorScreen) {
    app.errorTrapArmed = true;
    terminal.type("no\\such\\file\r");
    runUntilKeysEnd(Screen::Save);
    EXPECT_EQ(row(25), "Error No. 76 has occured. [ENTER] for menu: ?");
}

TEST_F(FileScreens, TheErrorScreenWaitsForEnterAndLeadsToTheMenu) {
    app.errorNumber = 5;
    app.screen.locate(3, 1);
    app.write("old screen");
    terminal.type("abc\x1bx\r");
    EXPECT_EQ(showErrorScreen(app), Screen::MainMenu);
    // Escape erased "abc"; the line end after Enter scrolled the row up.
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(24), "Error No. 5 has occured. [ENTER] for menu: ? x");
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(app.errorNumber, 0);
}

class DirectoryScreen : public FileScreens {
  protected:
    void SetUp() override {
        FileScreens::SetUp();
        for (const char* name : {"A.TXT", "B.TXT", "PROG.EXE"}) {
            writeBytes(dir / name, "x");
        }
    }
    // The row that holds the question, after the listing and its rule.
    int questionRow() const {
        for (int r = 1; r <= 25; ++r) {
            if (row(r) == "Delete any files ? (Y/N)") {
                return r;
            }
        }
        return 0;
    }
};

TEST_F(DirectoryScreen, ListsTheFolderBetweenRulesAndAsks) {
    terminal.type("n");
    EXPECT_EQ(showDirectoryScreen(app), Screen::MainMenu);
    EXPECT_EQ(row(1), kRule);
    EXPECT_EQ(row(2), "");
    std::string cells;
    for (const DirectoryEntry& entry : readDirectory(dir.path())) {
        cells += directoryCell(entry);
    }
    EXPECT_EQ(app.screen.rowText(3).substr(0, 72), cells.substr(0, 72));
    EXPECT_EQ(app.screen.rowText(4).substr(0, 36), cells.substr(72, 36));
    EXPECT_TRUE(row(5).ends_with(" Bytes free"));
    EXPECT_EQ(row(6), kRule);
    EXPECT_EQ(questionRow(), 7);
    EXPECT_FALSE(app.errorTrapArmed);
}

TEST_F(DirectoryScreen, OtherKeysBeepAndEscapeLeaves) {
    terminal.type("x");
    terminal.press(keys::kF1);
    terminal.type("\x1b");
    EXPECT_EQ(showDirectoryScreen(app), Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 2);
}

TEST_F(DirectoryScreen, DeletesTheNamedFilesAndRefusesProtectedNames) {
    terminal.type("yPROG.EXE\r");  // refused with a beep
    terminal.type("Ystateset\r");  // refused with a beep
    terminal.type("y*.txt\r");
    terminal.type("y");  // Delete 2 files?
    terminal.type("N");
    EXPECT_EQ(showDirectoryScreen(app), Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 2);
    EXPECT_TRUE(app.errorTrapArmed);
    EXPECT_EQ(app.files.deleteFileName, "*.txt");
    EXPECT_EQ(testing::entryNames(dir.path()), (std::vector<std::string>{"PROG.EXE", "STATESET"}));
    // The screen was drawn again without the deleted files.
    EXPECT_EQ(row(3).find("TXT"), std::string::npos);
}

TEST_F(DirectoryScreen, FailedDeletesShowTheErrorScreen) {
    struct Case {
        const char* typed;
        int error;
    };
    const Case cases[] = {
        {"\r", kErrorIllegalFunctionCall},
        {"nosuch\r", kErrorFileNotFound},
        {"nofolder\\x\r", kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        terminal.type("y");
        terminal.type(c.typed);
        runUntilKeysEnd(Screen::Directory);
        EXPECT_EQ(app.errorNumber, c.error) << c.typed;
        EXPECT_EQ(row(25),
                  "Error No. " + std::to_string(c.error) + " has occured. [ENTER] for menu: ?")
            << c.typed;
    }
    EXPECT_EQ(testing::entryNames(dir.path()),
              (std::vector<std::string>{"A.TXT", "B.TXT", "PROG.EXE", "STATESET"}));
}

// A name that matches more than one file shows how many and asks; only Y deletes them.
TEST_F(DirectoryScreen, AWildcardOfSeveralFilesAsksHowMany) {
    writeBytes(dir / "*X", "x");
    const std::vector<std::string> all{"*X", "A.TXT", "B.TXT", "PROG.EXE", "STATESET"};
    terminal.type("y*\r");
    runUntilKeysEnd(Screen::Directory);
    EXPECT_EQ(row(25), "Delete 3 files? (Y/N)");
    EXPECT_EQ(testing::entryNames(dir.path()), all);

    struct Case {
        const char* answer;
        int beeps;
        bool atMenu;
    };
    const Case cases[] = {{"n", 0, false}, {"N", 0, false}, {"q", 1, false}, {"\x1b", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const int beeps = terminal.beeps();
        terminal.type(std::string("y*\r") + c.answer);
        runUntilKeysEnd(Screen::Directory);
        EXPECT_EQ(terminal.beeps() - beeps, c.beeps);
        EXPECT_EQ(testing::entryNames(dir.path()), all);
        if (c.atMenu) {
            EXPECT_EQ(row(1).substr(37, 4), "MENU");
        } else if (c.beeps == 0) {
            EXPECT_GT(questionRow(), 0);  // the listing again
        } else {
            EXPECT_EQ(row(25), "Delete 3 files? (Y/N)");
        }
    }
    terminal.type("y*\ry");
    runUntilKeysEnd(Screen::Directory);
    EXPECT_EQ(testing::entryNames(dir.path()), (std::vector<std::string>{"PROG.EXE", "STATESET"}));
    EXPECT_EQ(app.errorNumber, 0);
}

// Protected names in any letter case, and names that match only protected files, are refused
// with the beep and the screen is drawn again; never "file not found".
TEST_F(DirectoryScreen, ProtectedNamesInAnyCaseAndWildcardsOfThemBeep) {
    const std::vector<std::string> all{"A.TXT", "B.TXT", "PROG.EXE", "STATESET"};
    for (const char* typed :
         {"StateSet", "x.bas", "prog.Exe", " PROG.EXE ", "*.exe", "*.EX?", "STATE*", "P*"}) {
        SCOPED_TRACE(typed);
        const int beeps = terminal.beeps();
        terminal.type(std::string("y") + typed + "\r");
        runUntilKeysEnd(Screen::Directory);
        EXPECT_EQ(terminal.beeps() - beeps, 1);
        EXPECT_EQ(app.errorNumber, 0);
        EXPECT_EQ(questionRow(), 7);
        EXPECT_EQ(testing::entryNames(dir.path()), all);
    }
    // One matching file is deleted without a question; the typed name loses its blanks.
    terminal.type("y a.txt \r");
    runUntilKeysEnd(Screen::Directory);
    EXPECT_EQ(app.files.deleteFileName, "a.txt");
    EXPECT_EQ(testing::entryNames(dir.path()),
              (std::vector<std::string>{"B.TXT", "PROG.EXE", "STATESET"}));
    EXPECT_EQ(questionRow(), 7);
}

TEST_F(DirectoryScreen, EscapeAtTheNameAbandons) {
    terminal.type("ya.t\x1b");
    EXPECT_THROW(showDirectoryScreen(app), Abort);
    EXPECT_TRUE(fs::exists(dir / "A.TXT"));
}

}  // namespace
}  // namespace quentaro
