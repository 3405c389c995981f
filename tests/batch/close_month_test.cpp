// quentaro --close-month on the summary's folder: each statement with lines kept in the
// archive and started afresh as the clear-data option 2 leaves it, the others left alone.
#include "batch/close_month.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "app/program.h"
#include "batch/import_lines.h"
#include "batch/summary_fixture.h"
#include "console/run_error.h"
#include "devices/storage/call_log.h"
#include "devices/storage/injected_faults.h"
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

using namespace std::chrono_literals;

// Another program that holds a folder's lock from its start until it is let go.
class LockHolder {
  public:
    explicit LockHolder(const fs::path& folder) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(letGo_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(letGo_[1]);
            const FolderLock lock(folder);
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(letGo_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(letGo_[0]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }
    ~LockHolder() { letGo(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void letGo() {
        if (pid_ > 0) {
            ::close(letGo_[1]);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int letGo_[2] = {-1, -1};
};

// Runs `step` in another process (with the real file calls) and waits for its end.
void inAnotherProgram(const std::function<void()>& step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        fileCalls() = systemFileCalls();
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The file calls as the system makes them, but for syncfs, which first runs the test's step:
// what another program does while a batch command flushes what it wrote.
struct AtTheFlush {
    static inline std::function<void()> step;
    static int syncfs(int fd) {
        if (step) {
            std::exchange(step, nullptr)();
        }
        return systemFileCalls().syncfs(fd);
    }
    explicit AtTheFlush(std::function<void()> what) {
        step = std::move(what);
        fileCalls().syncfs = syncfs;
    }
    ~AtTheFlush() {
        step = nullptr;
        fileCalls() = systemFileCalls();
    }
};

// The names of the temporary files in a folder, but for the fixture's own.
std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder)) {
        for (const std::string& name : entryNames(folder)) {
            if (name.starts_with(".QUENTARO-") && name != ".QUENTARO-99-1.TMP") {
                names.push_back(name);
            }
        }
    }
    return names;
}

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
              "quentaro: COLE.STA: not closed: archive/1989-03/COLE.STA: not a plain file "
              "(error 75)\n");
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
        // Without --as-of, the month of the lines, not today's.
        {std::nullopt, "", dir / "archive" / "1989-03", "archive/1989-03"},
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

// Without --as-of, the month in which most of the real dates of the lines closed fall.
TEST_F(CloseMonth, TheMonthOfTheLinesNamesTheArchive) {
    struct Case {
        const char* what;
        std::vector<std::vector<Line>> statements;
        std::string month;
    };
    const Case cases[] = {
        {"December's lines and a stray January payment, closed on January 3",
         {{{"12/01/26", 80}, {"12/15/26", 20}, {"01/02/27", 0, 50}}, {{"12/20/26", 5}}},
         "2026-12"},
        {"of two months as many, the later", {{{"11/30/26", 1}, {"12/01/26", 1}}}, "2026-12"},
        {"over all the statements closed",
         {{{"11/03/26", 1}, {"11/04/26", 1}}, {{"12/01/26", 1}}, {{"12/02/26", 1}}},
         "2026-12"},
        {"dates that do not read play no part",
         {{{"13/45/26", 1}, {"", 1}, {"1/2/3", 1}, {"10/15/26", 1}}},
         "2026-10"},
        {"without a real date, today's month", {{{"", 1}, {"Jan 5", 1}}}, "2027-01"},
    };
    clock.date = Date{2027, 1, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // A statement without lines is not closed: its dates, had it any, do not count.
        writeStatementFile(folder.path(), "ZERO.STA", statementOf("ZERO", 5, {}));
        for (std::size_t i = 0; i < c.statements.size(); ++i) {
            writeStatementFile(folder.path(), "S" + std::to_string(i) + ".STA",
                               statementOf("S" + std::to_string(i), 0, c.statements[i]));
        }
        CloseMonthOptions options;
        out.str("");
        errors.str("");
        EXPECT_EQ(runCloseMonth(options, clock, folder.path(), out, errors), 0) << errors.str();
        EXPECT_EQ(entryNames(folder / "archive"), std::vector<std::string>{c.month});
        EXPECT_TRUE(fs::is_regular_file(folder / "archive" / c.month / "S0.STA"));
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

// Nothing of a close is put in place before everything it wrote is on the disk: the new files
// are written first, then one syncfs makes them durable, then the archive files are given
// their names and their folder is synced, and only then the statements are renamed and their
// folder is synced. A sync for each file would cost the disk a cache flush each.
TEST_F(CloseMonth, TheStatementsAreReplacedOnlyAfterTheirNewFilesAndArchiveFilesAreOnTheDisk) {
    const fs::path archive = dir / "archive" / "1989-03";
    std::vector<std::string> archivedAtFirstRename;
    CallLog::calls.clear();
    CallLog::onCall = [&](const CallLog::Call& call) {
        if (call.name == "rename" && archivedAtFirstRename.empty()) {
            archivedAtFirstRename = entryNames(archive);
        }
    };
    fileCalls() = CallLog::table();
    EXPECT_EQ(close(), 2);  // BIG.STA does not load
    fileCalls() = systemFileCalls();
    CallLog::onCall = nullptr;
    EXPECT_EQ(out.str(), kClosedTable);
    const std::vector<CallLog::Call>& calls = CallLog::calls;

    const auto isCall = [](const char* name) {
        return [name](const CallLog::Call& call) { return call.name == name; };
    };
    const auto syncfs = std::find_if(calls.begin(), calls.end(), isCall("syncfs"));
    ASSERT_NE(syncfs, calls.end());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isCall("syncfs")), 1);
    // Every write before it, every rename after it.
    const auto lastWrite = std::find_if(calls.rbegin(), calls.rend(), isCall("write"));
    EXPECT_LT(lastWrite.base() - calls.begin(), syncfs - calls.begin());
    const auto firstRename = std::find_if(calls.begin(), calls.end(), isCall("rename"));
    EXPECT_GT(firstRename - calls.begin(), syncfs - calls.begin());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isCall("rename")),
              std::ptrdiff_t(kWithLines.size()));
    // No file synced alone; the folders synced, in order: the new archive folder's own names
    // in their parents (before the flush), the archive folder before the first rename, the
    // working folder after the last one.
    std::vector<std::string> synced;
    std::map<int, std::string> opened;
    for (auto call = calls.begin(); call != calls.end(); ++call) {
        if (call->name == "open") {
            opened[call->fd] = call->path;
        } else if (call->name == "fsync") {
            const char* when = call < syncfs        ? " before the flush"
                               : call < firstRename ? " before the renames"
                                                    : " after the renames";
            synced.push_back(fs::path(opened[call->fd]).lexically_relative(dir.path()).string() +
                             when);
        }
    }
    EXPECT_EQ(synced, (std::vector<std::string>{". before the flush", "archive before the flush",
                                                "archive/1989-03 before the renames",
                                                ". after the renames"}));
    EXPECT_EQ(archivedAtFirstRename, kWithLines);
    EXPECT_EQ(entryNames(archive), kWithLines);
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

// A statement with a second hard link is rewritten in place (its new bytes kept until the
// archive files are on the disk), so that both its names still show the one file, closed.
TEST_F(CloseMonth, AHardLinkedStatementIsRewrittenInPlace) {
    const std::string old = readBytes(dir / "ACME.STA");
    ASSERT_EQ(::link((dir / "ACME.STA").c_str(), (dir / "OLD" / "ACME.STA").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "ACME.STA").c_str(), &before), 0);
    CloseMonthOptions options;
    options.files = {"ACME.STA", "BAKER.STA"};
    EXPECT_EQ(close(options), 0);
    EXPECT_EQ(errors.str(), "");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "ACME.STA").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readBytes(dir / "OLD" / "ACME.STA"), readBytes(dir / "ACME.STA"));
    EXPECT_NE(readBytes(dir / "ACME.STA"), old);
    EXPECT_EQ(readBytes(dir / "archive" / "1989-03" / "ACME.STA"), old);
    Statement acme;
    readStatementFile(dir.path(), "ACME.STA", acme);
    EXPECT_EQ(acme.lineCount, 0);
    EXPECT_EQ(acme.balanceForward, 580);
}

// A full disk, a failing disk or a medium gone read-only at any file call of a close: each
// statement is as it was or closed, each archive file absent or the whole old file, a statement
// is never closed without its archive file, and no temporary file is left. The close run again
// finishes the month.
TEST_F(CloseMonth, AFaultAtAnyFileCallLeavesEachStatementAsItWasOrClosed) {
    const std::vector<std::string> files{"ACME.STA", "COLE.STA"};
    CloseMonthOptions options;
    options.files = files;
    std::map<std::string, std::string> old;
    std::map<std::string, std::string> closed;
    for (const std::string& file : files) {
        old[file] = readBytes(dir / file);
    }
    const fs::path archive = dir / "archive" / "1989-03";
    const auto restore = [&] {
        fs::remove_all(dir / "archive");
        for (const std::string& file : files) {
            writeBytes(dir / file, old[file]);
        }
    };
    std::vector<const char*> calls;
    {
        InjectedFaults counting({0, 0});
        ASSERT_EQ(close(options), 0);
        calls = counting.calls();
    }
    for (const std::string& file : files) {
        closed[file] = readBytes(dir / file);
    }
    ASSERT_EQ(std::count(calls.begin(), calls.end(), std::string_view("syncfs")), 1);
    const struct {
        int error;
        const char* name;
    } errnos[] = {{ENOSPC, "ENOSPC"}, {EIO, "EIO"}, {EROFS, "EROFS"}, {EACCES, "EACCES"}};
    int leftAsTheyWere = 0;
    for (int n = 1; n <= int(calls.size()); ++n) {
        for (const auto& e : casesAtCall(errnos, calls, n)) {
            SCOPED_TRACE(std::to_string(n) + " " + calls[std::size_t(n - 1)] + " " + e.name);
            restore();
            int status = 0;
            {
                InjectedFaults faults({n, e.error});
                status = close(options);
                EXPECT_TRUE(faults.injected());
            }
            EXPECT_EQ(status != 0, !errors.str().empty()) << errors.str();
            for (const std::string& file : files) {
                SCOPED_TRACE(file);
                const std::string now = readBytes(dir / file);
                if (now == old[file]) {
                    ++leftAsTheyWere;
                } else {
                    EXPECT_EQ(now, closed[file]);
                    EXPECT_EQ(readBytes(archive / file), old[file]);
                }
                if (fs::exists(archive / file)) {
                    EXPECT_EQ(readBytes(archive / file), old[file]);
                }
            }
            EXPECT_TRUE(temporaryFiles(dir.path()).empty());
            EXPECT_TRUE(temporaryFiles(archive).empty());
            EXPECT_EQ(close(options), 0) << errors.str();
            for (const std::string& file : files) {
                EXPECT_EQ(readBytes(dir / file), closed[file]);
                EXPECT_EQ(readBytes(archive / file), old[file]);
            }
        }
    }
    EXPECT_GT(leftAsTheyWere, 0);
}

// Another program keeps the folder locked (a long save, a hung program): each statement is
// waited for a while, the first of the folder only (the later ones are tried once), then named
// and left as it is. Once the lock is let go, the command does its work.
TEST_F(CloseMonth, AFolderThatAnotherProgramKeepsLockedIsWaitedForAWhileThenLeft) {
    writeBytes(dir / "LINES.CSV",
               "File,Date,Invoice,Description,Charge,Credit\r\n"
               "ACME.STA,04/01/89,A1,SEED,1,\r\nBAKER.STA,04/01/89,B1,SEED,2,\r\n");
    const struct {
        const char* command;
        std::function<int()> run;
        const char* refusal;
    } cases[] = {
        {"--close-month",
         [&] {
             CloseMonthOptions options;
             options.files = {"ACME.STA", "BAKER.STA"};
             options.lockWait = 200ms;
             return close(options);
         },
         "not closed"},
        {"--import",
         [&] {
             out.str("");
             errors.str("");
             return runImport(ImportOptions{"LINES.CSV", false, false, 200ms}, clock, dir.path(),
                              out, errors);
         },
         "left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto before = state();
        LockHolder other(dir.path());
        EXPECT_EQ(c.run(), 2);
        const std::string locked =
            std::string(c.refusal) + ": another program kept its folder locked for 0.2 seconds\n";
        EXPECT_EQ(errors.str(), "quentaro: ACME.STA: " + locked + "quentaro: BAKER.STA: " + locked);
        auto after = state();
        if (c.command == std::string("--import")) {
            // The import's log is made before any statement is read, and gets no row.
            EXPECT_EQ(readBytes(dir / "IMPORT.LOG"), "");
            after.erase("IMPORT.LOG");
        }
        EXPECT_EQ(after, before);
        other.letGo();
        EXPECT_EQ(c.run(), 0) << errors.str();
        EXPECT_NE(state().at("ACME.STA"), before.at("ACME.STA"));
    }
}

// The lock taken by another program after the statements were read, while the close flushes
// what it wrote: the statements are left as they were, no archive file is given its name, and
// the new files are removed.
TEST_F(CloseMonth, AFolderLockedAfterTheStatementsWereReadLeavesThemAsTheyWere) {
    const auto before = state();
    std::optional<LockHolder> other;
    CloseMonthOptions options;
    options.files = {"ACME.STA", "BAKER.STA"};
    options.lockWait = 200ms;
    {
        const AtTheFlush flush([&] { other.emplace(dir.path()); });
        EXPECT_EQ(close(options), 2);
    }
    other.reset();
    EXPECT_EQ(errors.str(),
              "quentaro: ACME.STA: not closed: another program kept its folder locked for 0.2 "
              "seconds\n"
              "quentaro: BAKER.STA: not closed: another program kept its folder locked for 0.2 "
              "seconds\n");
    auto after = state();
    EXPECT_EQ(after.erase("archive"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(entryNames(dir / "archive" / "1989-03").empty());
}

// Another program saves a statement after the close read it: the close takes the statement
// as that program left it, keeps that file in the archive and carries its balance.
TEST_F(CloseMonth, AStatementSavedByAnotherProgramMeanwhileIsClosedAsItIsNow) {
    const Statement newer = statementOf("ACME SUPPLY CO.", 0, {{"03/30/89", 999}});
    CloseMonthOptions options;
    options.files = {"ACME.STA", "BAKER.STA"};
    {
        const AtTheFlush flush([&] {
            inAnotherProgram([&] {
                const FolderLock lock(dir.path());
                writeStatementFile(dir.path(), "ACME.STA", newer);
            });
        });
        EXPECT_EQ(close(options), 0);
    }
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(readBytes(dir / "archive" / "1989-03" / "ACME.STA"), statementFileBytes(newer));
    Statement acme;
    readStatementFile(dir.path(), "ACME.STA", acme);
    EXPECT_EQ(acme.lineCount, 0);
    EXPECT_EQ(acme.balanceForward, 999);
    EXPECT_NE(out.str().find("ACME SUPPLY CO.                                           $999.00"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("TOTAL         2 statements closed"), std::string::npos);
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

// The same for an import: the rows go after the lines of the statement as the other program
// saved it.
TEST_F(CloseMonth, AnImportAddsTheRowsToAStatementAsAnotherProgramSavedItMeanwhile) {
    const Statement newer = statementOf("ACME SUPPLY CO.", 0, {{"03/30/89", 999}});
    writeBytes(dir / "LINES.CSV",
               "File,Date,Invoice,Description,Charge,Credit\r\nACME.STA,04/01/89,A1,SEED,1,\r\n");
    {
        const AtTheFlush flush([&] {
            inAnotherProgram([&] {
                const FolderLock lock(dir.path());
                writeStatementFile(dir.path(), "ACME.STA", newer);
            });
        });
        EXPECT_EQ(runImport(ImportOptions{"LINES.CSV"}, clock, dir.path(), out, errors), 0);
    }
    EXPECT_EQ(errors.str(), "");
    Statement acme;
    readStatementFile(dir.path(), "ACME.STA", acme);
    ASSERT_EQ(acme.lineCount, 2);
    EXPECT_EQ(acme.lines[1].lineCharge, 999);
    EXPECT_EQ(acme.lines[2].lineDescription, "SEED");
    // The row was logged before that save too: the same import again adds nothing.
    const std::string imported = readBytes(dir / "ACME.STA");
    EXPECT_EQ(runImport(ImportOptions{"LINES.CSV"}, clock, dir.path(), out, errors), 0);
    EXPECT_EQ(readBytes(dir / "ACME.STA"), imported);
    EXPECT_NE(out.str().find("1 line added, 2 in all"), std::string::npos) << out.str();
}

// One statement under two names, a symbolic link and a hard link: closed once, its balance
// carried once; under the name met second it is already closed.
TEST_F(CloseMonth, AStatementUnderTwoNamesIsClosedOnce) {
    ASSERT_EQ(::symlink("ACME.STA", (dir / "LINK.STA").c_str()), 0);
    ASSERT_EQ(::link((dir / "COLE.STA").c_str(), (dir / "HARD.STA").c_str()), 0);
    const std::string acme = readBytes(dir / "ACME.STA");
    CloseMonthOptions options;
    options.files = {"LINK.STA", "ACME.STA", "HARD.STA", "COLE.STA"};
    EXPECT_EQ(close(options), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_NE(
        out.str().find(
            "LINK.STA      ACME SUPPLY CO.                                           $580.00"),
        std::string::npos)
        << out.str();
    EXPECT_NE(
        out.str().find(
            "ACME.STA      ACME SUPPLY CO.                                    already closed"),
        std::string::npos)
        << out.str();
    EXPECT_NE(
        out.str().find(
            "TOTAL         2 statements closed, 2 already closed                     $520.00"),
        std::string::npos)
        << out.str();
    EXPECT_EQ(readBytes(dir / "archive" / "1989-03" / "LINK.STA"), acme);
    Statement closed;
    readStatementFile(dir.path(), "ACME.STA", closed);
    EXPECT_EQ(closed.lineCount, 0);
    EXPECT_EQ(closed.balanceForward, 580);
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.STA"));
    EXPECT_EQ(readBytes(dir / "HARD.STA"), readBytes(dir / "COLE.STA"));
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

// A sync that fails stops the close before its next step that cannot be undone, names the
// folder, and ends with status 1: no statement is replaced before its archive folder is known
// to be on the disk, and the statements saved before their own folder's sync failed are
// closed (their names may not survive a power cut). The close run again finishes the month.
TEST_F(CloseMonth, AFailedSyncStopsTheCloseBeforeItsNextStepThatCannotBeUndone) {
    CloseMonthOptions options;
    options.files = {"ACME.STA", "COLE.STA"};
    const std::string work = dir.path().string();
    const fs::path archive = dir / "archive" / "1989-03";
    const struct {
        const char* what;
        fs::path path;  // empty: the flush's syncfs
        int occurrence;
        std::string errors;
        bool closed;  // the statements are closed
        bool copies;  // their archive files stand
    } cases[] = {
        {"the new archive folder's name in its parent", dir / "archive", 1,
         "quentaro: archive: input/output error (error 57)\n"
         "quentaro: the run stopped at ACME.STA; the files after it were not read\n",
         false, false},
        {"the flush of the new files", "", 1,
         "quentaro: archive/1989-03: input/output error (error 57)\n"
         "quentaro: the run stopped at archive/1989-03; 2 statements were left as they were\n",
         false, false},
        {"the archive folder after its files got their names", archive, 1,
         "quentaro: archive/1989-03: input/output error (error 57)\n"
         "quentaro: the run stopped at archive/1989-03; 2 statements were left as they were\n",
         false, true},
        {"the statements' folder after they were replaced", dir.path(), 2,
         "quentaro: " + work + ": input/output error (error 57)\n" +
             "quentaro: the run stopped at " + work +
             "; the 2 statements saved there may not survive a power cut\n",
         true, true},
    };
    std::map<std::string, std::string> old;
    for (const std::string& file : options.files) {
        old[file] = readBytes(dir / file);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "archive");
        for (const std::string& file : options.files) {
            writeBytes(dir / file, old[file]);
        }
        int status = 0;
        {
            const FailedSync failing(c.path, c.occurrence, EIO);
            status = close(options);
            EXPECT_TRUE(failing.injected());
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors.str(), c.errors);
        for (const std::string& file : options.files) {
            SCOPED_TRACE(file);
            EXPECT_EQ(readBytes(dir / file) != old[file], c.closed);
            EXPECT_EQ(fs::exists(archive / file), c.copies);
            if (fs::exists(archive / file)) {
                EXPECT_EQ(readBytes(archive / file), old[file]);
            }
        }
        // The table lists what was closed, and nothing else.
        EXPECT_EQ(out.str().find("ACME.STA      ACME SUPPLY CO.") != std::string::npos, c.closed)
            << out.str();
        EXPECT_TRUE(temporaryFiles(dir.path()).empty());
        EXPECT_TRUE(temporaryFiles(archive).empty());
        EXPECT_EQ(close(options), 0) << errors.str();
        for (const std::string& file : options.files) {
            EXPECT_EQ(readBytes(archive / file), old[file]);
        }
    }
}

// The same for a statement that another program saved meanwhile, closed alone: a failed sync of
// its new archive file's folder leaves it as that program saved it; one of its own folder after
// its save leaves it closed. Both stop the run with status 1.
TEST_F(CloseMonth, AFailedSyncOfAStatementClosedAloneStopsTheRun) {
    const Statement newer = statementOf("ACME SUPPLY CO.", 0, {{"03/30/89", 999}});
    CloseMonthOptions options;
    options.files = {"ACME.STA", "COLE.STA"};
    const std::string work = dir.path().string();
    const fs::path archive = dir / "archive" / "1989-03";
    const struct {
        const char* what;
        fs::path path;
        int occurrence;
        std::string errors;
        bool closed;
    } cases[] = {
        {"its archive file's folder", archive, 2,
         "quentaro: archive/1989-03: input/output error (error 57)\n", false},
        {"its own folder", dir.path(), 3,
         "quentaro: " + work + ": input/output error (error 57)\n" +
             "quentaro: the run stopped at " + work +
             "; the statement saved there may not survive a power cut\n",
         true},
    };
    const std::string acme = readBytes(dir / "ACME.STA");
    const std::string cole = readBytes(dir / "COLE.STA");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "archive");
        writeBytes(dir / "ACME.STA", acme);
        writeBytes(dir / "COLE.STA", cole);
        int status = 0;
        {
            const FailedSync failing(c.path, c.occurrence, EIO);
            const AtTheFlush flush([&] {
                inAnotherProgram([&] {
                    const FolderLock lock(dir.path());
                    writeStatementFile(dir.path(), "ACME.STA", newer);
                });
            });
            status = close(options);
            EXPECT_TRUE(failing.injected());
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors.str(), c.errors);
        Statement now;
        readStatementFile(dir.path(), "ACME.STA", now);
        EXPECT_EQ(now.lineCount == 0, c.closed);
        EXPECT_EQ(now.lineCount == 0 ? now.balanceForward : now.lines[1].lineCharge, 999);
        EXPECT_EQ(readBytes(archive / "ACME.STA"), statementFileBytes(newer));
        EXPECT_EQ(out.str().find("$999.00") != std::string::npos, c.closed) << out.str();
    }
}

// A file system that cannot sync a file or a folder at all (EINVAL, ENOTSUP) takes the close
// and the import without an error: nothing is made less safe than the file system can be.
TEST_F(CloseMonth, AFileSystemThatCannotSyncStillClosesAndImports) {
    writeBytes(dir / "LINES.CSV",
               "File,Date,Invoice,Description,Charge,Credit\r\nACME.STA,04/01/89,A1,SEED,1,\r\n");
    CloseMonthOptions options;
    options.files = {"ACME.STA", "COLE.STA"};
    const std::string acme = readBytes(dir / "ACME.STA");
    const std::string cole = readBytes(dir / "COLE.STA");
    for (const int error : {EINVAL, ENOTSUP}) {
        SCOPED_TRACE(error);
        fs::remove_all(dir / "archive");
        writeBytes(dir / "ACME.STA", acme);
        writeBytes(dir / "COLE.STA", cole);
        const SyncsNotSupported unsupported(error);
        EXPECT_EQ(close(options), 0);
        EXPECT_EQ(errors.str(), "");
        EXPECT_NE(out.str().find("TOTAL         2 statements closed"), std::string::npos);
        EXPECT_EQ(readBytes(dir / "archive" / "1989-03" / "ACME.STA"), acme);
        EXPECT_EQ(runImport(ImportOptions{"LINES.CSV"}, clock, dir.path(), out, errors), 0);
        EXPECT_EQ(errors.str(), "");
        Statement closed;
        readStatementFile(dir.path(), "ACME.STA", closed);
        EXPECT_EQ(closed.lineCount, 1);
        EXPECT_GT(unsupported.count(), 3);
    }
}

// A statement made unreadable to the program between the folder's listing and its read is
// named with the reason, and the others are closed.
TEST_F(CloseMonth, AStatementMadeUnreadableAfterTheListingIsNamedAndTheOthersClosed) {
    const std::string acme = readBytes(dir / "ACME.STA");
    {
        const OpenRefused unreadable(dir / "ACME.STA", EACCES);
        EXPECT_EQ(close(), 2);
    }
    EXPECT_EQ(errors.str(),
              "quentaro: ACME.STA: permission denied (error 75)\n"
              "quentaro: BIG.STA: a number out of range (error 6)\n");
    EXPECT_EQ(readBytes(dir / "ACME.STA"), acme);
    EXPECT_FALSE(fs::exists(dir / "archive" / "1989-03" / "ACME.STA"));
    EXPECT_NE(out.str().find("TOTAL         4 statements closed, 2 already closed"),
              std::string::npos)
        << out.str();
}

// A file system that cannot take the statement's ACL on its archive file: the copy gets the
// mode that gives nobody more than the statement, without a word, as a save does.
TEST_F(CloseMonth, AnAclTheArchiveCannotTakeIsLeftOutWithoutAWord) {
    const fs::path acme = dir / "ACME.STA";
    ::chmod(acme.c_str(), 0600);
    if (std::system(("setfacl -m u:65534:r '" + acme.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "setfacl cannot give the statement an ACL here";
    }
    struct stat statement {};
    ASSERT_EQ(::stat(acme.c_str(), &statement), 0);
    CloseMonthOptions options;
    options.files = {"ACME.STA"};
    const mode_t umask = ::umask(022);
    int status = 0;
    int refused = 0;
    {
        const AclsRefused noAcls;
        status = close(options);
        refused = noAcls.count();
    }
    ::umask(umask);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_GT(refused, 0);
    struct stat copy {};
    ASSERT_EQ(::stat((dir / "archive" / "1989-03" / "ACME.STA").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 0777 & ~(statement.st_mode & 0777), 0U);
    EXPECT_EQ(copy.st_mode & 077 & ~0040U, 0U);  // at most the mask's read for the group
}

}  // namespace
}  // namespace quentaro::testing
