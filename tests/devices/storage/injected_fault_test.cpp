// A statement save and a setup save failed at every system call they make, with each errno a
// full, broken, read-only or forbidden medium gives: the error screen shows the number, the old
// file stays byte for byte, no temporary file is left, nothing in memory changes and the next
// save works. A failure in syncing the folder after the rename leaves the save done, and the
// error screen shows 57: the new name may not survive a power cut.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "files_fixture.h"
#include "injected_faults.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlan;
using testing::InjectedFaults;
using testing::readBytes;
using testing::statementDump;
using testing::writeBytes;

struct ErrnoCase {
    int error;
    int number;
    const char* name;
};

constexpr ErrnoCase kErrnos[] = {
    {ENOSPC, 61, "ENOSPC"},
    {EIO, 57, "EIO"},
    {EROFS, 70, "EROFS"},
    {EACCES, 75, "EACCES"},
};

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

std::string errorRow(int number) {
    return "Error No. " + std::to_string(number) + " has occured. [ENTER] for menu: ?";
}

Statement fullStatement(const std::string& name, double charge) {
    Statement s;
    s.customerName = name;
    s.customerStreet = "12 Harbour Road";
    s.customerCity = "Portsmouth, NH 03801";
    s.balanceForward = 120.5;
    s.savedBalanceForward = 120.5;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = kMaxLines;
    for (int i = 1; i <= kMaxLines; ++i) {
        s.lines[i] = {"03-" + std::to_string(10 + i % 20) + "-89",
                      std::to_string(4000 + i),
                      "Hardware, item " + std::to_string(i),
                      charge * i,
                      i % 3 == 0 ? 7.25 : 0,
                      0};
    }
    s.ownComment = "Thank you";
    s.ownCommentFlag = 1;
    s.commentLine = "Thank you";
    return s;
}

class InjectedFaultTest : public ::testing::Test, protected AppHarness {
  protected:
    void SetUp() override {
        writeBytes(dir / "STATESET", defaultSetupFileBytes());
        applyColorScheme(app, "3");
        app.errorTrapArmed = true;  // as it is once the main menu stands
    }
    void runUntilKeysEnd(Screen first) {
        try {
            runScreens(app, first);
        } catch (const KeysExhausted&) {
        }
    }
    std::vector<std::string> names() const { return testing::entryNames(dir.path()); }
    // The call of a fault-free run after which the new file is in place: a fault up to it
    // fails the save, a fault later (in syncing the folder) cannot undo it.
    static int renameCall(const std::vector<const char*>& calls) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (std::string(calls[i]) == "rename") {
                return int(i) + 1;
            }
        }
        return 0;
    }
    // Whether a fault at call n, after the rename, is told: the folder's opening and sync are
    // (57); the close of the folder's descriptor once it is synced loses nothing.
    static bool toldAfterTheRename(const std::vector<const char*>& calls, int n) {
        return std::string(calls[std::size_t(n) - 1]) != "close";
    }
};

TEST_F(InjectedFaultTest, AStatementSaveFailedAtEveryCallKeepsTheOldFile) {
    const std::string oldBytes = statementFileBytes(fullStatement("Old Customer", 1.25));
    const Statement statement = fullStatement("New Customer", 3.5);
    const std::string newBytes = statementFileBytes(statement);
    const fs::path target = dir / "ACME.STA";
    const std::vector<std::string> before{"ACME.STA", "STATESET"};

    // One byte per write: a save of n bytes makes n writes, and each of them can fail.
    const FaultPlan byteWrites{0, 0, 1};
    writeBytes(target, oldBytes);
    app.statement = statement;
    std::vector<const char*> cleanCalls;
    {
        InjectedFaults clean(byteWrites);
        terminal.type("acme.sta\r");
        runUntilKeysEnd(Screen::Save);
        cleanCalls = clean.calls();
    }
    ASSERT_EQ(readBytes(target), newBytes);
    const int total = int(cleanCalls.size());
    const int rename = renameCall(cleanCalls);
    ASSERT_GT(rename, int(newBytes.size()));
    const int descriptors = openDescriptors();

    int rounds = 0;
    for (int n = 1; n <= total; ++n) {
        for (const ErrnoCase& e : testing::casesAtCall(kErrnos, cleanCalls, n)) {
            SCOPED_TRACE(std::string(e.name) + " at call " + std::to_string(n) + " (" +
                         cleanCalls[n - 1] + ")");
            writeBytes(target, oldBytes);
            app.statement = statement;
            app.errorNumber = 0;
            // The old file is put back behind the program's back: it has not loaded it.
            app.files = FileState{};
            {
                InjectedFaults faults({n, e.error, 1});
                terminal.type("acme.sta\r");
                runUntilKeysEnd(Screen::Save);
                ASSERT_TRUE(faults.injected());
            }
            const bool told = n <= rename || toldAfterTheRename(cleanCalls, n);
            if (n <= rename) {
                ASSERT_EQ(app.errorNumber, e.number);
                ASSERT_EQ(app.screen.rowUtf8(25), errorRow(e.number));
                ASSERT_EQ(readBytes(target), oldBytes);
            } else {
                ASSERT_EQ(app.errorNumber, told ? 57 : 0);
                if (told) {
                    ASSERT_EQ(app.screen.rowUtf8(25), errorRow(57));
                }
                ASSERT_EQ(readBytes(target), newBytes);
            }
            ASSERT_EQ(names(), before);
            ASSERT_EQ(statementDump(app.statement), statementDump(statement));
            ASSERT_EQ(openDescriptors(), descriptors);

            // Enter leaves the error screen; the next save from the menu works.
            InjectedFaults none({});
            terminal.type(told ? "\rSacme.sta\r" : "Sacme.sta\r");
            runUntilKeysEnd(told ? Screen::ErrorScreen : Screen::MainMenu);
            ASSERT_EQ(readBytes(target), newBytes);
            ASSERT_EQ(names(), before);
            ++rounds;
        }
    }
    RecordProperty("rounds", rounds);
    std::printf("statement save: %d injected faults over %d calls\n", rounds, total);
}

// The folder's sync failing after the rename, with EIO or ENOSPC at its opening or at its sync,
// over a file this program loaded: the error screen shows 57, the new file stands and counts as
// this program's own save, so that the next save over it asks nothing.
TEST_F(InjectedFaultTest, AFolderSyncFailedAfterTheRenameIsACompleteSaveAndFiftySeven) {
    const fs::path target = dir / "ACME.STA";
    const std::string loaded = statementFileBytes(fullStatement("Loaded", 1.25));
    const Statement saved = fullStatement("Saved", 2.5);
    const Statement savedAgain = fullStatement("Saved Again", 3.75);
    std::vector<const char*> cleanCalls;
    writeBytes(target, loaded);
    app.statement = saved;
    {
        InjectedFaults clean({});
        terminal.type("acme.sta\r");
        runUntilKeysEnd(Screen::Save);
        cleanCalls = clean.calls();
    }
    const int rename = renameCall(cleanCalls);
    ASSERT_EQ(int(cleanCalls.size()), rename + 3);
    ASSERT_EQ(std::string(cleanCalls[std::size_t(rename)]), "open");
    ASSERT_EQ(std::string(cleanCalls[std::size_t(rename) + 1]), "fsync");
    const ErrnoCase errnos[] = {{EIO, 57, "EIO"}, {ENOSPC, 61, "ENOSPC"}};
    for (const int n : {rename + 1, rename + 2}) {
        for (const ErrnoCase& e : errnos) {
            SCOPED_TRACE(std::string(e.name) + " at the folder's " + cleanCalls[n - 1]);
            writeBytes(target, loaded);
            app.files = FileState{};
            app.files.statementFileName = "ACME.STA";
            loadStatement(app);
            app.statement = saved;
            app.errorNumber = 0;
            {
                InjectedFaults faults({n, e.error});
                terminal.type("acme.sta\r");
                runUntilKeysEnd(Screen::Save);
                ASSERT_TRUE(faults.injected());
            }
            EXPECT_EQ(app.errorNumber, 57);
            EXPECT_EQ(app.screen.rowUtf8(25), errorRow(57));
            EXPECT_EQ(readBytes(target), statementFileBytes(saved));
            EXPECT_EQ(names(), (std::vector<std::string>{"ACME.STA", "STATESET"}));

            // Enter, and a save of another change over it goes through without the question.
            app.statement = savedAgain;
            terminal.type("\rSacme.sta\r");
            runUntilKeysEnd(Screen::ErrorScreen);
            EXPECT_EQ(readBytes(target), statementFileBytes(savedAgain));
            EXPECT_EQ(app.screen.rowUtf8(25).find("File changed"), std::string::npos);
        }
    }
}

// A file system that cannot sync a file or a folder (EINVAL, ENOTSUP) still takes the save, at
// every sync of it, without an error.
TEST_F(InjectedFaultTest, ASyncThatIsNotSupportedStillSaves) {
    const fs::path target = dir / "ACME.STA";
    const Statement statement = fullStatement("Saved", 2.5);
    std::vector<const char*> cleanCalls;
    app.statement = statement;
    {
        InjectedFaults clean({});
        terminal.type("acme.sta\r");
        runUntilKeysEnd(Screen::Save);
        cleanCalls = clean.calls();
    }
    int syncs = 0;
    for (int n = 1; n <= int(cleanCalls.size()); ++n) {
        if (std::string(cleanCalls[n - 1]) != "fsync") {
            continue;
        }
        ++syncs;
        for (const int error : {EINVAL, ENOTSUP}) {
            SCOPED_TRACE("errno " + std::to_string(error) + " at call " + std::to_string(n));
            writeBytes(target, "old");
            app.files = FileState{};
            app.errorNumber = 0;
            {
                InjectedFaults faults({n, error});
                terminal.type("acme.sta\r");
                runUntilKeysEnd(Screen::Save);
                ASSERT_TRUE(faults.injected());
            }
            EXPECT_EQ(app.errorNumber, 0);
            EXPECT_EQ(readBytes(target), statementFileBytes(statement));
        }
    }
    EXPECT_EQ(syncs, 2);  // the new file's and its folder's
}

TEST_F(InjectedFaultTest, ASetupSaveFailedAtEveryCallKeepsTheOldFile) {
    SetupRecord setup;
    setup.colorScheme = "3";
    setup.companyName = "Harbour Hardware";
    setup.companyStreet = "12 Harbour Road";
    setup.companyCity = "Portsmouth, NH 03801";
    setup.companyPhone = "603-555-0100";
    setup.letterheadFlag = "Y";
    setup.expandStartCode = 14;
    setup.condenseStartCode = 15;
    setup.disclaimer1 = "Payment is due within 30 days, thank you.";
    setup.disclaimer2 = "A charge of 1.5% a month is added after 30 days.";
    const std::string oldBytes = setupFileBytes(setup, "Old comment");
    const fs::path target = dir / "STATESET";
    const std::vector<std::string> before{"STATESET"};
    Statement statement = fullStatement("Customer", 2);
    statement.commentLine = "Old comment";

    auto reset = [&] {
        writeBytes(target, oldBytes);
        app.setup = setup;
        app.statement = statement;
        app.errorNumber = 0;
    };
    // The colour dialog stores the key typed as the scheme and saves it into the setup file,
    // which the save reads again first.
    SetupRecord changed = setup;
    changed.colorScheme = "2";
    const std::string newBytes = setupFileBytes(changed, "Old comment");

    reset();
    std::vector<const char*> cleanCalls;
    {
        InjectedFaults clean({0, 0, 1});
        terminal.type("2");
        runUntilKeysEnd(Screen::ColorDialog);
        cleanCalls = clean.calls();
    }
    ASSERT_EQ(readBytes(target), newBytes);
    const int total = int(cleanCalls.size());
    const int rename = renameCall(cleanCalls);
    const int firstWrite =
        int(std::find_if(cleanCalls.begin(), cleanCalls.end(),
                         [](const char* c) { return std::string(c) == "write"; }) -
            cleanCalls.begin()) +
        1;
    const int descriptors = openDescriptors();

    int rounds = 0;
    for (int n = 1; n <= total; ++n) {
        for (const ErrnoCase& e : testing::casesAtCall(kErrnos, cleanCalls, n)) {
            SCOPED_TRACE(std::string(e.name) + " at call " + std::to_string(n) + " (" +
                         cleanCalls[n - 1] + ")");
            reset();
            {
                InjectedFaults faults({n, e.error, 1});
                terminal.type("2");
                runUntilKeysEnd(Screen::ColorDialog);
                ASSERT_TRUE(faults.injected());
            }
            // The file read again before the write is read whole when it is closed: a fault
            // at that close changes nothing.
            const bool fails =
                n <= rename && !(n < firstWrite && std::string(cleanCalls[n - 1]) == "close");
            const bool toldAfter = n > rename && toldAfterTheRename(cleanCalls, n);
            if (fails) {
                ASSERT_EQ(app.errorNumber, e.number);
                ASSERT_EQ(app.screen.rowUtf8(25), errorRow(e.number));
                ASSERT_EQ(readBytes(target), oldBytes);
            } else {
                ASSERT_EQ(app.errorNumber, toldAfter ? 57 : 0);
                if (toldAfter) {
                    ASSERT_EQ(app.screen.rowUtf8(25), errorRow(57));
                }
                ASSERT_EQ(readBytes(target), newBytes);
            }
            ASSERT_EQ(names(), before);
            // The setup keeps the new values; the statement is untouched.
            ASSERT_EQ(app.setup.colorScheme, "2");
            ASSERT_EQ(statementDump(app.statement), statementDump(statement));
            ASSERT_EQ(openDescriptors(), descriptors);

            InjectedFaults none({});
            terminal.type(fails || toldAfter ? "\r" : "");
            terminal.press(keys::kF4);
            terminal.type("2");
            runUntilKeysEnd(fails || toldAfter ? Screen::ErrorScreen : Screen::MainMenu);
            ASSERT_EQ(readBytes(target), newBytes);
            ASSERT_EQ(names(), before);
            ++rounds;
        }
    }
    RecordProperty("rounds", rounds);
    std::printf("setup save: %d injected faults over %d calls\n", rounds, total);
}

// A load read back through a medium that fails: the number, and the statement as it was.
TEST_F(InjectedFaultTest, AStatementLoadFailedAtEveryCallChangesNothing) {
    const Statement inMemory = fullStatement("In Memory", 1);
    const Statement stored = fullStatement("Stored", 2);
    writeBytes(dir / "ACME.STA", statementFileBytes(stored));
    std::vector<const char*> cleanCalls;
    {
        InjectedFaults clean({});
        Statement loaded = inMemory;
        readStatementFile(dir.path(), "ACME.STA", loaded);
        cleanCalls = clean.calls();
    }
    const int descriptors = openDescriptors();
    int rounds = 0;
    for (const ErrnoCase& e : {kErrnos[1], ErrnoCase{EACCES, 75, "EACCES"}}) {
        for (int n = 1; n <= int(cleanCalls.size()); ++n) {
            SCOPED_TRACE(std::string(e.name) + " at call " + std::to_string(n) + " (" +
                         cleanCalls[n - 1] + ")");
            Statement statement = inMemory;
            InjectedFaults faults({n, e.error});
            const int number =
                testing::errorOf([&] { readStatementFile(dir.path(), "ACME.STA", statement); });
            if (std::string(cleanCalls[n - 1]) == "close") {
                // The file is read completely when it is closed: the load stands.
                EXPECT_EQ(number, 0);
            } else {
                EXPECT_EQ(number, e.number);
                EXPECT_EQ(statementDump(statement), statementDump(inMemory));
            }
            EXPECT_EQ(openDescriptors(), descriptors);
            ++rounds;
        }
    }
    RecordProperty("rounds", rounds);
}

}  // namespace
}  // namespace quentaro
