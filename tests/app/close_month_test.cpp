// quentaro --close-month on the summary's folder: each statement with lines kept in the
// archive and started afresh as the clear-data option 2 leaves it, the others left alone.
#include "app/close_month.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/program.h"
#include "app/summary_fixture.h"
#include "console/run_error.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"
#include "testing/memory_printer.h"

namespace quentaro::testing {
namespace {

const std::vector<std::string> kWithLines{"ACME.STA", "BAKER.STA", "COLE.STA", "FULL.STA",
                                          "HUGE.STA"};

constexpr const char* kClosedTable =
    "Closed for the next month; the files as they were are in archive/1989-03\n"
    "\n"
    "FILE          CUSTOMER                                          BALANCE CARRIED\n"
    "-------------------------------------------------------------------------------\n"
    "ACME.STA      ACME SUPPLY CO.                                           $580.00\n"
    "BAKER.STA     BAKER & SONS                                              $210.00\n"
    "COLE.STA      COLE, M\xc3\x9cLLER & CO.                                        $-60.00\n"
    "DELTA.STA     DELTA FARMS                                        already closed\n"
    "EMPTY.STA                                                        already closed\n"
    "FULL.STA      FULLER BRUSH                                              $330.00\n"
    "HUGE.STA      HUGE HOLDINGS                                         %12345678.9\n"
    "-------------------------------------------------------------------------------\n"
    "TOTAL         5 statements closed, 2 already closed                 %12346738.9\n"
    "\n"
    "6 files of the folder are not statements and were passed over.\n";

class CloseMonth : public SummaryFolder {
  protected:
    int close(CloseMonthOptions options = {}) {
        out.str("");
        errors.str("");
        if (!options.asOf) {
            options.asOf = kAsOf;
        }
        return runCloseMonth(options, clock, dir.path(), out, errors);
    }

    // The folder as it stands, without the temporary file of a process that may be running.
    std::map<std::string, std::string> state() {
        std::map<std::string, std::string> entries = folderState(dir.path());
        entries.erase(".QUENTARO-99-1.TMP");
        return entries;
    }

    // The file of the statement as the clear-data screen leaves it: loaded, F3 and 2 at the
    // main menu, caught when the menu stands again (before it starts the entry).
    std::string clearedOnTheScreen(const std::string& file, const std::string& pages) {
        AppHarness fixture;
        writeBytes(fixture.dir / kSetupFileName, defaultSetupFileBytes());
        writeBytes(fixture.dir / file, readBytes(dir / file));
        fixture.terminal.type("L" + file + "\r" + pages);
        fixture.terminal.press(keys::kF3);
        fixture.terminal.type("2");
        cleared().clear();
        fixture.app.mainMenuReached = [](App& app, std::optional<StartEntry> startAtOnce) {
            const StartEntry carried{NewStatementMode::CarryBalance};
            if (startAtOnce == carried && cleared().empty()) {
                cleared() = statementFileBytes(app.statement);
            }
        };
        EXPECT_THROW(runScreens(fixture.app, Screen::Initialise), KeysExhausted);
        EXPECT_EQ(fixture.terminal.beeps(), 0);
        return cleared();
    }
    static std::string& cleared() {
        static std::string bytes;
        return bytes;
    }
};

TEST_F(CloseMonth, EveryStatementWithLinesIsKeptAndStartedAfresh) {
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.is_regular_file()) {
            before[entry.path().filename()] = readBytes(entry.path());
        }
    }
    const auto untouched = state();
    EXPECT_EQ(close(), 2);
    EXPECT_EQ(out.str(), kClosedTable);
    EXPECT_EQ(errors.str(), "quentaro: BIG.STA: a number out of range (error 6)\n");
    const fs::path archive = dir / "archive" / "1989-03";
    EXPECT_EQ(entryNames(archive), kWithLines);
    for (const std::string& name : kWithLines) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(archive / name), before[name]);
        Statement closed;
        readStatementFile(dir.path(), name, closed);
        EXPECT_EQ(closed.lineCount, 0);
        EXPECT_EQ(closed.maxLines, kMaxLines);
    }
    // Everything else is as it was.
    auto after = state();
    for (const std::string& name : kWithLines) {
        EXPECT_NE(after[name], untouched.at(name));
        after.erase(name);
    }
    EXPECT_EQ(after.erase("archive"), 1u);
    auto expected = untouched;
    for (const std::string& name : kWithLines) {
        expected.erase(name);
    }
    EXPECT_EQ(after, expected);

    // A second run in the month changes nothing.
    const auto closed = state();
    EXPECT_EQ(close(), 2);
    EXPECT_EQ(state(), closed);
    EXPECT_NE(out.str().find("TOTAL         0 statements closed, 7 already closed"),
              std::string::npos)
        << out.str();
}

// The command does for many statements what the clear-data option that carries the final
// balance does for one: the closed file is byte for byte that statement's.
TEST_F(CloseMonth, GivesTheFileOfTheClearDataScreen) {
    Statement own = statementOf("OWN COMMENT LTD", 12.5, {{"03/01/89", 30, 0, "X1", "GRAVEL"}});
    own.ownCommentFlag = 1;
    own.ownComment = "See you in April";
    save("OWN.STA", own);
    // Written elsewhere: unquoted texts, blanks, a capacity of 3 slots.
    writeBytes(dir / "HAND.STA", fixtureBytes("STMT_HAND.TXT"));
    const struct {
        const char* file;
        const char* pages;  // what leaves the review
    } cases[] = {{"ACME.STA", "M"}, {"FULL.STA", "MMM"}, {"OWN.STA", "M"}, {"HAND.STA", "M"}};
    std::map<std::string, std::string> screen;
    for (const auto& c : cases) {
        screen[c.file] = clearedOnTheScreen(c.file, c.pages);
    }
    CloseMonthOptions options;
    for (const auto& c : cases) {
        options.files.push_back(c.file);
    }
    EXPECT_EQ(close(options), 0);
    EXPECT_EQ(errors.str(), "");
    for (const auto& c : cases) {
        EXPECT_EQ(readBytes(dir / c.file), screen[c.file]) << c.file;
    }
}

TEST_F(CloseMonth, AnArchiveFileIsNeverReplaced) {
    const fs::path archive = dir / "archive" / "1989-03";
    fs::create_directories(archive);
    // Kept by a run that was stopped before it got to the statement: the same bytes.
    writeBytes(archive / "ACME.STA", readBytes(dir / "ACME.STA"));
    // Another statement of that name, or a folder.
    writeBytes(archive / "BAKER.STA", "other bytes");
    fs::create_directory(archive / "COLE.STA");
    const std::string baker = readBytes(dir / "BAKER.STA");
    const std::string cole = readBytes(dir / "COLE.STA");
    CloseMonthOptions options;
    options.files = {"ACME.STA", "BAKER.STA", "COLE.STA", "DELTA.STA"};
    EXPECT_EQ(close(options), 2);
    EXPECT_EQ(errors.str(),
              "quentaro: BAKER.STA: not closed: archive/1989-03/BAKER.STA already holds other "
              "bytes and is never replaced\n"
              "quentaro: COLE.STA: not closed: archive/1989-03/COLE.STA: not a plain file or not "
              "allowed (error 75)\n");
    EXPECT_EQ(readBytes(archive / "BAKER.STA"), "other bytes");
    EXPECT_EQ(readBytes(dir / "BAKER.STA"), baker);
    EXPECT_EQ(readBytes(dir / "COLE.STA"), cole);
    Statement acme;
    readStatementFile(dir.path(), "ACME.STA", acme);
    EXPECT_EQ(acme.lineCount, 0);
    EXPECT_EQ(acme.balanceForward, 580);
    EXPECT_EQ(entryNames(archive), (std::vector<std::string>{"ACME.STA", "BAKER.STA", "COLE.STA"}));
}

TEST_F(CloseMonth, TheArchiveFolder) {
    struct Case {
        std::optional<Date> asOf;
        std::string archive;
        fs::path expected;
        std::string shown;
    };
    const fs::path elsewhere = dir / "OLD" / "kept";
    const Case cases[] = {
        {Date{2026, 1, 31}, "", dir / "archive" / "2026-01", "archive/2026-01"},
        {std::nullopt, "", dir / "archive" / "1989-04", "archive/1989-04"},
        {kAsOf, "months/march", dir / "months" / "march", "months/march"},
        {kAsOf, elsewhere.string(), elsewhere, "OLD/kept"},
    };
    clock.date = Date{1989, 4, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        save("A.STA", statementOf("A", 1, {{"03/01/89", 5}}));
        CloseMonthOptions options;
        options.files = {"A.STA"};
        options.archive = c.archive;
        out.str("");
        errors.str("");
        options.asOf = c.asOf;
        EXPECT_EQ(runCloseMonth(options, clock, dir.path(), out, errors), 0);
        EXPECT_EQ(errors.str(), "");
        EXPECT_TRUE(fs::is_regular_file(c.expected / "A.STA"));
        EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
                  "Closed for the next month; the files as they were are in " + c.shown);
    }
}

// A folder that cannot be made would fail every statement: the run ends at the first one.
TEST_F(CloseMonth, AnArchiveFolderThatCannotBeMadeEndsTheRun) {
    writeBytes(dir / "archive", "a file in the way");
    const auto before = state();
    EXPECT_EQ(close(), 2);
    EXPECT_EQ(errors.str(),
              "quentaro: ACME.STA: the archive folder archive/1989-03 cannot be made: folder not "
              "found (error 76)\n"
              "quentaro: the run stopped at ACME.STA; the files after it were not read\n");
    EXPECT_EQ(state(), before);
}

// The archive on a full disk: the statement stays as it is, no half copy is left.
TEST_F(CloseMonth, AFullDiskLeavesTheStatementAsItWas) {
    fs::create_directory(dir / "small");
    const std::string acme = readBytes(dir / "ACME.STA");
    const int status = inChild([&] { return mountSmallDisk(dir / "small", "64k"); },
                               [&] {
                                   fillDisk(dir / "small");
                                   CloseMonthOptions options;
                                   options.files = {"ACME.STA"};
                                   options.archive = "small";
                                   const int closed = close(options);
                                   std::vector<std::string> left = entryNames(dir / "small");
                                   const bool whole = readBytes(dir / "ACME.STA") == acme &&
                                                      left == std::vector<std::string>{"FILLER"};
                                   const bool named = errors.str() ==
                                                      "quentaro: ACME.STA: not closed: "
                                                      "small/ACME.STA: disk full (error 61)\n";
                                   return whole && named ? closed : 100 + int(whole);
                               });
    if (status != kChildSkipped) {
        EXPECT_EQ(status, 2);
    }
}

// Another program saving into the folder holds its lock: the close waits for it and closes
// the statement as that program left it, never a half-written file.
TEST_F(CloseMonth, WaitsForASaveOfAnotherProgram) {
    const std::string newer =
        statementFileBytes(statementOf("ACME SUPPLY CO.", 0, {{"03/30/89", 999}}));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        const FolderLock lock(dir.path());
        ::close(ready[0]);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
        // In place and in two halves, as an editor might write it.
        const int fd = ::open((dir / "ACME.STA").c_str(), O_WRONLY | O_TRUNC);
        [[maybe_unused]] ssize_t written = ::write(fd, newer.data(), newer.size() / 2);
        ::usleep(300 * 1000);
        written = ::write(fd, newer.data() + newer.size() / 2, newer.size() - newer.size() / 2);
        ::close(fd);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    CloseMonthOptions options;
    options.files = {"ACME.STA"};
    EXPECT_EQ(close(options), 0);
    EXPECT_EQ(errors.str(), "");
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_EQ(readBytes(dir / "archive" / "1989-03" / "ACME.STA"), newer);
    EXPECT_NE(out.str().find("$999.00"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace quentaro::testing
