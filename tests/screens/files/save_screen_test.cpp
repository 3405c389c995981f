// The save command as the operator meets it: protected names refused, names trimmed, and two
// programs on one folder that load the same statement file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "devices/storage/files_fixture.h"
#include "files/file_screens.h"
#include "model/errors.h"
#include "storage/directory.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::oneLineStatement;
using testing::readBytes;
using testing::writeBytes;

const std::string kChangedQuestion = "File changed since it was loaded. Save over it? (Y/N)";

// A scripted keyboard that can act for "another program" just before a key is read.
class HookedTerminal : public FakeTerminal {
  public:
    using FakeTerminal::FakeTerminal;
    std::function<void(const TextScreen&)> beforeKey;
    std::string readKey(const TextScreen& screen, int waitMs) override {
        if (beforeKey) {
            beforeKey(screen);
        }
        return FakeTerminal::readKey(screen, waitMs);
    }
};

// One running program on the shared folder.
struct Program {
    explicit Program(const fs::path& folder) : app(terminal, clock, printer, folder) {
        applyColorScheme(app, "3");
        app.errorTrapArmed = true;  // as it is once the main menu stands
    }
    void run(Screen first, const std::string& keys) {
        terminal.type(keys);
        try {
            runScreens(app, first);
        } catch (const KeysExhausted&) {
        }
    }
    std::string row(int r) const { return app.screen.rowUtf8(r); }

    FakeClock clock;
    HookedTerminal terminal{&clock};
    MemoryPrinter printer;
    App app;
};

class SaveScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        writeStatementFile(dir.path(), "A.STA", oneLineStatement("As stored"));
        writeBytes(dir / "STATESET", "setup");
    }
    std::string fileBytes(const std::string& name) const { return readBytes(dir / name); }
    static std::string bytesOf(const std::string& customer) {
        return statementFileBytes(oneLineStatement(customer));
    }

    TempDir dir;
    Program first{dir.path()};
    Program second{dir.path()};
};

// Both load A.STA; the first saves its change; the second's save asks before it would throw
// that change away, and N leaves it in the file.
TEST_F(SaveScreen, TwoProgramsOnOneFolderAskBeforeASaveOverTheOthersSave) {
    first.run(Screen::Load, "a.sta\r");
    second.run(Screen::Load, "A.STA\r");
    ASSERT_EQ(first.app.statement.customerName, "As stored");
    ASSERT_EQ(second.app.statement.customerName, "As stored");
    first.app.statement = oneLineStatement("First's line");
    second.app.statement = oneLineStatement("Second's line");

    first.run(Screen::Save, "a.sta\r");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("First's line"));
    EXPECT_EQ(first.terminal.beeps(), 0);

    second.run(Screen::Save, "a.sta\r");
    EXPECT_EQ(second.row(25), kChangedQuestion);
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("First's line"));

    second.run(Screen::Save, "a.sta\rn");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("First's line"));
    EXPECT_EQ(second.row(1).substr(37, 4), "MENU");
    EXPECT_EQ(second.app.errorNumber, 0);

    second.run(Screen::Save, "a.sta\rY");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("Second's line"));
    EXPECT_EQ(second.row(1).substr(37, 4), "MENU");

    // Now the first program's next save is the one that would lose a change.
    first.run(Screen::Save, "A.STA\r");
    EXPECT_EQ(first.row(25), kChangedQuestion);
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("Second's line"));
    EXPECT_EQ(testing::entryNames(dir.path()), (std::vector<std::string>{"A.STA", "STATESET"}));
}

TEST_F(SaveScreen, TheQuestionTakesYOrNAndEscapeAndBeepsAtOtherKeys) {
    first.run(Screen::Load, "A.STA\r");
    writeStatementFile(dir.path(), "A.STA", oneLineStatement("Saved elsewhere"));
    first.app.statement = oneLineStatement("Mine");

    first.run(Screen::Save, "A.STA\rx5\x1b");
    EXPECT_EQ(first.terminal.beeps(), 2);
    EXPECT_EQ(first.row(1).substr(37, 4), "MENU");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("Saved elsewhere"));

    first.run(Screen::Save, "A.STA\ry");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("Mine"));
    // The program's own saves follow one another without a question.
    first.app.statement = oneLineStatement("Mine again");
    first.run(Screen::Save, "A.STA\r");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("Mine again"));
    EXPECT_EQ(first.terminal.beeps(), 2);
}

// A name other than the file loaded or last saved is saved as ever, and so is a loaded file
// that has been deleted meanwhile.
TEST_F(SaveScreen, OtherNamesAndDeletedFilesAreSavedWithoutAQuestion) {
    writeStatementFile(dir.path(), "B.STA", oneLineStatement("B as stored"));
    first.run(Screen::Load, "A.STA\r");
    second.run(Screen::Load, "B.STA\r");
    second.run(Screen::Save, "A.STA\r");  // not the file the second loaded
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("B as stored"));
    EXPECT_EQ(second.row(1).substr(37, 4), "MENU");

    first.app.statement = oneLineStatement("First");
    first.run(Screen::Save, "B.STA\r");
    EXPECT_EQ(fileBytes("B.STA"), bytesOf("First"));

    fs::remove(dir / "B.STA");
    first.run(Screen::Save, "B.STA\r");
    EXPECT_EQ(fileBytes("B.STA"), bytesOf("First"));
    EXPECT_EQ(first.terminal.beeps(), 0);
}

// The file changes once more while the question stands: the answer was for what the file
// was then, so the question comes again.
TEST_F(SaveScreen, AChangeWhileTheQuestionStandsIsAskedAboutAgain) {
    first.run(Screen::Load, "A.STA\r");
    writeStatementFile(dir.path(), "A.STA", oneLineStatement("Second save"));
    first.app.statement = oneLineStatement("Mine");
    int questions = 0;
    first.terminal.beforeKey = [&](const TextScreen& screen) {
        if (screen.rowUtf8(25) != kChangedQuestion) {
            return;
        }
        if (++questions == 1) {
            writeStatementFile(dir.path(), "A.STA", oneLineStatement("Third save"));
        }
    };
    first.run(Screen::Save, "A.STA\ryy");
    first.terminal.beforeKey = nullptr;
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("Mine"));
}

// The setup file and the program's own files are refused with the beep in any letter case,
// and the file-name screen asks again.
TEST_F(SaveScreen, ProtectedNamesAreRefusedAndTheNameAskedAgain) {
    const std::vector<std::string> before = testing::entryNames(dir.path());
    for (const char* typed : {"STATESET", "stateset", "StateSet", " stateset ", "x.bas", "X.BAT",
                              "quentaro.exe", "GAME.Com", "sub/Stateset"}) {
        SCOPED_TRACE(typed);
        const int beeps = first.terminal.beeps();
        first.run(Screen::Save, std::string(typed) + "\r");
        EXPECT_EQ(first.terminal.beeps(), beeps + 1);
        // Drawn again from the rule, the prompt waiting for a name.
        EXPECT_EQ(first.row(1), std::string(79, '='));
        EXPECT_EQ(first.row(6), "Enter Filename (8 Char. Max + 3 Char. Ext.):");
        EXPECT_EQ(first.app.screen.cursorRow(), 6);
        EXPECT_EQ(testing::entryNames(dir.path()), before);
        EXPECT_EQ(fileBytes("STATESET"), "setup");
    }
    first.run(Screen::Save, "x.bat\rGOOD.STA\r");
    EXPECT_EQ(fileBytes("GOOD.STA"), statementFileBytes(first.app.statement));
    EXPECT_EQ(first.row(1).substr(37, 4), "MENU");
}

TEST(ProtectedSaveNames, TheProgramsOwnFile) {
    TempDir dir;
    writeBytes(dir / "quentaro", "program");
    writeBytes(dir / "other", "data");
    EXPECT_TRUE(isProtectedSaveName(dir.path(), "QUENTARO", dir / "quentaro"));
    EXPECT_TRUE(isProtectedSaveName(dir.path(), "./quentaro", dir / "quentaro"));
    EXPECT_FALSE(isProtectedSaveName(dir.path(), "other", dir / "quentaro"));
    EXPECT_FALSE(isProtectedSaveName(dir.path(), "NEW.STA", dir / "quentaro"));
    EXPECT_FALSE(isProtectedSaveName(dir.path(), "", dir / "quentaro"));
}

// A name that leads to the setup file or the program by a link (also through ".." or a chain
// of links), or that is a hard link of the setup file, stands for that file: protected. The
// setup file may itself be a link; then the file it leads to is the one protected.
TEST(ProtectedSaveNames, LinksAndHardLinksOfTheSetupFileOrTheProgram) {
    TempDir root;
    const fs::path work = root / "work";
    fs::create_directories(work);
    fs::create_directories(root / "shared");
    writeBytes(root / "shared" / "SETUP", "setup");
    fs::create_symlink("../shared/SETUP", work / "STATESET");
    writeBytes(root / "quentaro", "program");
    writeBytes(root / "shared" / "X.STA", "other");
    fs::create_symlink("STATESET", work / "SYM.STA");
    fs::create_symlink("SYM.STA", work / "CHAIN.STA");
    fs::create_symlink("../work/STATESET", work / "UP.STA");
    fs::create_symlink("../shared/SETUP", work / "REAL.STA");
    fs::create_hard_link(root / "shared" / "SETUP", work / "HARD.STA");
    fs::create_symlink("../quentaro", work / "RUN.STA");
    fs::create_symlink("../shared/X.STA", work / "OUT.STA");
    fs::create_symlink("LOOP.STA", work / "LOOP.STA");
    fs::create_symlink("NOWHERE.STA", work / "DANGLING.STA");
    const fs::path program = root / "quentaro";
    for (const char* typed : {"SYM.STA", "chain.sta", "UP.STA", "../work/sym.sta", "REAL.STA",
                              "HARD.STA", "RUN.STA", "../shared/SETUP", "../QUENTARO"}) {
        EXPECT_TRUE(isProtectedSaveName(work, typed, program)) << typed;
    }
    // A link out of the folder to a statement, a link in a circle, a link to nothing and a new
    // name are not the setup file.
    for (const char* typed : {"OUT.STA", "LOOP.STA", "DANGLING.STA", "NEW.STA"}) {
        EXPECT_FALSE(isProtectedSaveName(work, typed, program)) << typed;
    }
    // Without a setup file a link to where it would be is refused all the same.
    fs::remove(root / "shared" / "SETUP");
    EXPECT_TRUE(isProtectedSaveName(work, "SYM.STA", program));
}

// A save through such a link beeps and asks for the name again: the setup file keeps its
// bytes, and the next start still reads it. A link out of the folder saves into the file it
// leads to; a link in a circle is error 76.
TEST_F(SaveScreen, ASaveThroughALinkToTheSetupFileIsRefused) {
    fs::create_symlink("STATESET", dir / "SYM.STA");
    fs::create_hard_link(dir / "STATESET", dir / "HARD.STA");
    TempDir elsewhere;
    writeBytes(elsewhere / "X.STA", "old");
    fs::create_symlink(elsewhere / "X.STA", dir / "OUT.STA");
    fs::create_symlink("LOOP.STA", dir / "LOOP.STA");
    first.run(Screen::Save, "sym.sta\rhard.sta\r");
    EXPECT_EQ(first.terminal.beeps(), 2);
    EXPECT_EQ(first.row(first.app.screen.cursorRow()),
              "Enter Filename (8 Char. Max + 3 Char. Ext.):");
    EXPECT_EQ(fileBytes("STATESET"), "setup");

    first.run(Screen::Save, "OUT.STA\r");
    EXPECT_EQ(readBytes(elsewhere / "X.STA"), statementFileBytes(first.app.statement));
    EXPECT_TRUE(fs::is_symlink(dir / "OUT.STA"));
    first.run(Screen::Save, "LOOP.STA\r");
    EXPECT_EQ(first.app.errorNumber, kErrorPathNotFound);
    EXPECT_EQ(fileBytes("STATESET"), "setup");
}

// Every statement file loaded or saved in the run is remembered, not only the last: the
// second program's copy under another name does not make it forget the file it loaded.
TEST_F(SaveScreen, EveryFileLoadedOrSavedInTheRunIsAskedAbout) {
    first.run(Screen::Load, "A.STA\r");
    second.run(Screen::Load, "A.STA\r");
    second.run(Screen::Save, "BACKUP.STA\r");
    first.app.statement = oneLineStatement("First's change");
    first.run(Screen::Save, "A.STA\r");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("First's change"));

    second.app.statement = oneLineStatement("Second's change");
    second.run(Screen::Save, "a.sta\r");
    EXPECT_EQ(second.row(25), kChangedQuestion);
    second.run(Screen::Save, "a.sta\rn");
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("First's change"));

    // The copy is remembered too: saved over by the first program, it is asked about.
    first.run(Screen::Save, "BACKUP.STA\r");
    second.run(Screen::Save, "backup.sta\r");
    EXPECT_EQ(second.row(25), kChangedQuestion);
    // A link to a file seen is that file.
    fs::create_symlink("A.STA", dir / "LINK.STA");
    second.run(Screen::Save, "LINK.STA\r");
    EXPECT_EQ(second.row(25), kChangedQuestion);
    EXPECT_EQ(fileBytes("A.STA"), bytesOf("First's change"));
}

// A name loses its leading and trailing blanks, so what is listed can be typed back.
TEST_F(SaveScreen, TypedNamesLoseTheirOuterBlanks) {
    first.run(Screen::Save, "  trail.sta \r");
    EXPECT_EQ(first.app.files.statementFileName, "trail.sta");
    EXPECT_EQ(fileBytes("TRAIL.STA"), statementFileBytes(first.app.statement));
    EXPECT_EQ(testing::entryNames(dir.path()),
              (std::vector<std::string>{"A.STA", "STATESET", "TRAIL.STA"}));
    second.run(Screen::Load, "TRAIL.STA \r");
    EXPECT_EQ(second.app.errorNumber, 0);
    EXPECT_EQ(second.app.statement.customerName, first.app.statement.customerName);

    // Blanks alone are an empty name.
    first.run(Screen::Save, "   \r");
    EXPECT_EQ(first.app.errorNumber, kErrorBadFileName);
}

}  // namespace
}  // namespace quentaro
