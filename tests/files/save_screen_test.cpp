// The save command as the operator meets it: protected names refused, names trimmed, and two
// programs on one folder that load the same statement file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "files/directory.h"
#include "files/file_screens.h"
#include "files/statement_file.h"
#include "files_fixture.h"
#include "model/errors.h"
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
