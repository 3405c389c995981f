// quentaro --import run again: IMPORT.LOG and the statements together say which rows are in
// already, so that a rerun after a kill or by mistake, of the same CSV or of the CSV saved again
// by a spreadsheet, adds only what is missing; the log is on the disk before any statement
// changes, one import at a time, and a log that is cut short, edited or no log at all is read
// as far as it is sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "devices/storage/files_fixture.h"
#include "storage/file_calls.h"
#include "storage/file_names.h"
#include "storage/import_log.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/temp_dir.h"

namespace quentaro::testing {
namespace {

constexpr const char* kHeader = "File,Date,Invoice,Description,Charge,Credit\r\n";
constexpr const char* kRule =
    "-------------------------------------------------------------------------------\n";
constexpr const char* kHeldNote =
    "\n(N): the row is line N of the statement from an earlier import and is not added\n"
    "again; --again adds it.\n";

Statement customer(const std::string& name, std::vector<TransactionLine> lines = {}) {
    Statement s;
    s.customerName = name;
    s.customerStreet = "1 MAIN ST";
    s.balanceForward = s.savedBalanceForward = 10;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        s.lines[i + 1] = lines[i];
    }
    return s;
}

// The name of the file a descriptor is open on, "" when it has none.
std::string fileNameOf(int fd) {
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? fs::path(std::string(target, std::size_t(length))).filename().string() : "";
}

class ImportAgain : public ::testing::Test {
  protected:
    ImportAgain() {
        writeBytes(dir / "STATESET", "");
        writeStatementFile(dir.path(), "ACME.STA",
                           customer("ACME SUPPLY CO.", {{"03/01/89", "A100", "WIDGETS", 300, 0, 0},
                                                        {"03/20/89", "", "PAYMENT", 0, 250, 0}}));
        writeStatementFile(dir.path(), "BAKER.STA", customer("BAKER & SONS"));
    }

    int import(const std::string& csv, ImportOptions options = {}) {
        writeBytes(dir / "LINES.CSV", csv);
        out.str("");
        errors.str("");
        options.csvFile = "LINES.CSV";
        return runImport(options, clock, dir.path(), out, errors);
    }

    Statement loaded(const std::string& file) const {
        Statement s;
        readStatementFile(dir.path(), file, s);
        return s;
    }

    std::map<std::string, std::string> statements() const {
        return {{"ACME.STA", readBytes(dir / "ACME.STA")},
                {"BAKER.STA", readBytes(dir / "BAKER.STA")}};
    }

    std::string log() const { return readBytes(dir / "IMPORT.LOG"); }

    TempDir dir;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
};

const std::string kApril = std::string(kHeader) +
                           "ACME.STA,04/01/89,A200,WIDGETS,61.38,\r\n"
                           "BAKER.STA,04/01/89,B1,FLOUR,1250.00,\r\n"
                           "ACME.STA,04/02/89,,PAYMENT,,50\r\n";

// The rows once in the log, byte for byte, written before the statements; a rerun of the same
// CSV adds nothing, lists every row with the line that holds it, ends with status 0 and
// writes nothing.
TEST_F(ImportAgain, ARerunOfTheSameCsvAddsNothing) {
    const UtcTime utc;
    clock.instant = 607342502;  // 1989-03-31 10:15:02 UTC
    ASSERT_EQ(import(kApril), 0);
    EXPECT_EQ(errors.str(), "");
    const std::string logged =
        "1989-03-31 10:15:02 +0000\tACME.STA\t04/01/89\tA200\tWIDGETS\t6138\t0\n"
        "1989-03-31 10:15:02 +0000\tACME.STA\t04/02/89\t\tPAYMENT\t0\t5000\n"
        "1989-03-31 10:15:02 +0000\tBAKER.STA\t04/01/89\tB1\tFLOUR\t125000\t0\n";
    EXPECT_EQ(log(), logged);
    const auto imported = statements();
    const struct stat logBefore = [&] {
        struct stat st {};
        ::stat((dir / "IMPORT.LOG").c_str(), &st);
        return st;
    }();

    EXPECT_EQ(import(kApril), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "Lines added from LINES.CSV\n"
              "\n"
              "ACME.STA      ACME SUPPLY CO.                           nothing added, 4 in all\n"
              "   (3)  04/01/89  A200     WIDGETS                      $61.38         $0.00\n"
              "   (4)  04/02/89           PAYMENT                       $0.00        $50.00\n"
              "BAKER.STA     BAKER & SONS                              nothing added, 1 in all\n"
              "   (1)  04/01/89  B1       FLOUR                     $1,250.00         $0.00\n" +
                  std::string(kRule) +
                  "TOTAL         0 lines added to 0 statements, 3 rows imported before\n" +
                  kHeldNote);
    EXPECT_EQ(statements(), imported);
    EXPECT_EQ(log(), logged);
    struct stat logAfter {};
    ::stat((dir / "IMPORT.LOG").c_str(), &logAfter);
    EXPECT_EQ(logAfter.st_mtim.tv_nsec, logBefore.st_mtim.tv_nsec);
}

// The same rows as a spreadsheet saves them again (dates of four digits, dollars, groups of
// three, binary noise, the columns in another order) are the same rows: nothing is added. Rows
// added to the CSV are the only ones added, after the others.
TEST_F(ImportAgain, TheCsvSavedAgainAddsOnlyItsNewRows) {
    ASSERT_EQ(import(kApril), 0);
    const auto imported = statements();
    const std::string savedAgain =
        "Description,Credit,Charge,Date,File,Invoice\n"
        "WIDGETS,,61.380000000000000001,1989/04/01,ACME.STA,A200\n"
        "FLOUR,,\"$1,250.00\",4/1/1989 0:00:00,BAKER.STA,B1\n"
        "PAYMENT,50.000000000001,0,1989-04-02,ACME.STA,\n";
    EXPECT_EQ(import(savedAgain), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(statements(), imported);
    EXPECT_NE(out.str().find("TOTAL         0 lines added to 0 statements, 3 rows imported before"),
              std::string::npos)
        << out.str();

    EXPECT_EQ(import(savedAgain + "FREIGHT,,12.5,1989-04-03,ACME.STA,A201\n"
                                  "YEAST,,3,4/3/89,BAKER.STA,B2\n"),
              0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "Lines added from LINES.CSV\n"
              "\n"
              "ACME.STA      ACME SUPPLY CO.                            1 line added, 5 in all\n"
              "   (3)  04/01/89  A200     WIDGETS                      $61.38         $0.00\n"
              "   (4)  04/02/89           PAYMENT                       $0.00        $50.00\n"
              "     5  04/03/89  A201     FREIGHT                      $12.50         $0.00\n"
              "BAKER.STA     BAKER & SONS                               1 line added, 2 in all\n"
              "   (1)  04/01/89  B1       FLOUR                     $1,250.00         $0.00\n"
              "     2  04/03/89  B2       YEAST                         $3.00         $0.00\n" +
                  std::string(kRule) +
                  "TOTAL         2 lines added to 2 statements, 3 rows imported before\n" +
                  kHeldNote);
    EXPECT_EQ(loaded("ACME.STA").lineCount, 5);
    EXPECT_EQ(loaded("BAKER.STA").lineCount, 2);
}

// Equal rows are counted one by one: of three equal rows where the statement holds two logged
// lines, the third is new. A line the statement holds that the log does not record (typed on
// the screens) makes no row imported; after the close starts a statement afresh, next month's
// equal rows are new.
TEST_F(ImportAgain, EqualRowsAreCountedOneByOne) {
    const std::string fee = "BAKER.STA,,,SERVICE FEE,25,\r\n";
    ASSERT_EQ(import(std::string(kHeader) + fee + fee), 0);
    EXPECT_EQ(loaded("BAKER.STA").lineCount, 2);
    EXPECT_EQ(import(std::string(kHeader) + fee + fee + fee), 0);
    const Statement baker = loaded("BAKER.STA");
    ASSERT_EQ(baker.lineCount, 3);
    EXPECT_EQ(baker.lines[3].lineDescription, "SERVICE FEE");
    EXPECT_NE(out.str().find("BAKER.STA     BAKER & SONS                               1 line "
                             "added, 3 in all\n"
                             "   (1)                     SERVICE FEE                  $25.00   "
                             "      $0.00\n"
                             "   (2)                     SERVICE FEE                  $25.00   "
                             "      $0.00\n"
                             "     3                     SERVICE FEE                  $25.00   "
                             "      $0.00\n"),
              std::string::npos)
        << out.str();

    // ACME holds the payment of 03/20/89 typed on the screens; the log knows nothing of it. Once
    // it is imported too, ACME holds it twice and the log once: of two such rows one is new.
    const std::string payment = "ACME.STA,03/20/89,,PAYMENT,,250\r\n";
    EXPECT_EQ(import(std::string(kHeader) + payment), 0);
    EXPECT_EQ(loaded("ACME.STA").lineCount, 3);
    EXPECT_EQ(import(std::string(kHeader) + payment + payment), 0);
    EXPECT_EQ(loaded("ACME.STA").lineCount, 4);
    EXPECT_NE(out.str().find("   (2)  03/20/89           PAYMENT                       $0.00       "
                             "$250.00\n"
                             "     4  03/20/89           PAYMENT"),
              std::string::npos)
        << out.str();

    CloseMonthOptions close;
    close.asOf = Date{1989, 4, 30};
    ASSERT_EQ(runCloseMonth(close, clock, dir.path(), out, errors), 0) << errors.str();
    EXPECT_EQ(import(std::string(kHeader) + fee), 0);
    EXPECT_EQ(loaded("BAKER.STA").lineCount, 1);
}

// --again adds the rows all the same, and logs them again; --dry-run shows the same choice as
// the import and writes nothing, the log included.
TEST_F(ImportAgain, AgainAndDryRun) {
    ASSERT_EQ(import(kApril), 0);
    const auto imported = statements();
    const std::string logged = log();
    const std::string more = kApril + "BAKER.STA,04/03/89,B2,YEAST,3,\r\n";
    ImportOptions dryRun;
    dryRun.dryRun = true;
    EXPECT_EQ(import(more, dryRun), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "Lines that --import of LINES.CSV would add (--dry-run: nothing is written)\n"
              "\n"
              "ACME.STA      ACME SUPPLY CO.                          nothing to add, 4 in all\n"
              "   (3)  04/01/89  A200     WIDGETS                      $61.38         $0.00\n"
              "   (4)  04/02/89           PAYMENT                       $0.00        $50.00\n"
              "BAKER.STA     BAKER & SONS                              1 line to add, 2 in all\n"
              "   (1)  04/01/89  B1       FLOUR                     $1,250.00         $0.00\n"
              "     2  04/03/89  B2       YEAST                         $3.00         $0.00\n" +
                  std::string(kRule) +
                  "TOTAL         1 line to add to 1 statement, 3 rows imported before\n" +
                  kHeldNote);
    EXPECT_EQ(statements(), imported);
    EXPECT_EQ(log(), logged);

    ImportOptions again;
    again.again = true;
    EXPECT_EQ(import(kApril, again), 0);
    EXPECT_EQ(loaded("ACME.STA").lineCount, 6);
    EXPECT_EQ(loaded("BAKER.STA").lineCount, 2);
    EXPECT_EQ(log().size(), 2 * logged.size());
}

// A dry run in a folder without a log makes none.
TEST_F(ImportAgain, ADryRunMakesNoLog) {
    ImportOptions dryRun;
    dryRun.dryRun = true;
    EXPECT_EQ(import(kApril, dryRun), 0);
    EXPECT_FALSE(fs::exists(dir / "IMPORT.LOG"));
}

// The run cut short by a kill at every moment that changes a file (the rows logged, each
// statement put in place), in a child process: a plain rerun gives every row once.
TEST_F(ImportAgain, AfterAKillAtAnyMomentARerunGivesEveryRowOnce) {
    const auto before = statements();
    ASSERT_EQ(import(kApril), 0);
    const auto complete = statements();
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        for (const auto& [name, bytes] : before) {
            writeBytes(dir / name, bytes);
        }
        fs::remove(dir / "IMPORT.LOG");
        // The child ends at once, as a kill would, at its stopAt-th rename or sync.
        static int calls = 0;
        static int stopAtCall = 0;
        calls = 0;
        stopAtCall = stopAt;
        const pid_t pid = ::fork();
        if (pid == 0) {
            fileCalls().rename = [](const char* from, const char* to) {
                if (++calls == stopAtCall) {
                    ::_exit(9);
                }
                return systemFileCalls().rename(from, to);
            };
            fileCalls().fsync = [](int fd) {
                if (++calls == stopAtCall) {
                    ::_exit(9);
                }
                return systemFileCalls().fsync(fd);
            };
            std::ostringstream childOut, childErrors;
            FakeClock childClock;
            ImportOptions options;
            options.csvFile = "LINES.CSV";
            ::_exit(runImport(options, childClock, dir.path(), childOut, childErrors));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(import(kApril), 0) << errors.str();
        EXPECT_EQ(statements(), complete);
        if (WEXITSTATUS(status) != 9) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_GT(stopAt, 4);  // the log, its folder, two statements
            break;
        }
    }
}

// The rows are on the disk in the log, and the log's folder synced, before the first statement
// is put in place.
TEST_F(ImportAgain, TheLogIsSyncedBeforeAnyStatementIsPutInPlace) {
    static std::vector<std::string> events;
    events.clear();
    fileCalls().fsync = [](int fd) {
        events.push_back("fsync " + fileNameOf(fd));
        return systemFileCalls().fsync(fd);
    };
    fileCalls().rename = [](const char* from, const char* to) {
        events.push_back("rename " + fs::path(to).filename().string());
        return systemFileCalls().rename(from, to);
    };
    fileCalls().write = [](int fd, const void* data, std::size_t size) {
        if (fileNameOf(fd) == "IMPORT.LOG") {
            events.push_back("write IMPORT.LOG");
        }
        return systemFileCalls().write(fd, data, size);
    };
    const int status = import(kApril);
    fileCalls() = systemFileCalls();
    ASSERT_EQ(status, 0);
    const auto at = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    const auto firstStatement = std::min(at("rename ACME.STA"), at("rename BAKER.STA"));
    ASSERT_LT(firstStatement, std::ptrdiff_t(events.size()));
    EXPECT_LT(at("write IMPORT.LOG"), at("fsync IMPORT.LOG"));
    EXPECT_LT(at("fsync IMPORT.LOG"), firstStatement);
    EXPECT_LT(at("fsync " + dir.path().filename().string()), firstStatement);
}

// A log that cannot be written or synced: no statement is put in place, status 1.
TEST_F(ImportAgain, ALogThatCannotBeWrittenChangesNoStatement) {
    struct Case {
        const char* call;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {"write", ENOSPC, "quentaro: IMPORT.LOG: nothing was imported: disk full (error 61)\n"},
        {"fsync", EIO,
         "quentaro: IMPORT.LOG: nothing was imported: input/output error (error 57)\n"},
    };
    const auto before = statements();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        static int failing = 0;
        failing = c.error;
        if (std::string(c.call) == "write") {
            fileCalls().write = [](int fd, const void* data, std::size_t size) -> ssize_t {
                if (fileNameOf(fd) == "IMPORT.LOG") {
                    errno = failing;
                    return -1;
                }
                return systemFileCalls().write(fd, data, size);
            };
        } else {
            fileCalls().fsync = [](int fd) {
                if (fileNameOf(fd) == "IMPORT.LOG") {
                    errno = failing;
                    return -1;
                }
                return systemFileCalls().fsync(fd);
            };
        }
        const int status = import(kApril);
        fileCalls() = systemFileCalls();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors.str(), c.message);
        EXPECT_EQ(statements(), before);
        for (const std::string& name : entryNames(dir.path())) {
            EXPECT_FALSE(name.starts_with(".QUENTARO-")) << name;
        }
    }
    EXPECT_EQ(import(kApril), 0);
    EXPECT_EQ(loaded("ACME.STA").lineCount, 4);
}

// One import at a time: while another holds the log (an import, or a dry run reading it), an
// import or a dry run is refused at once and changes nothing.
TEST_F(ImportAgain, ASecondImportIsRefusedWhileOneRuns) {
    const auto before = statements();
    for (const ImportLog::Use held : {ImportLog::Use::Append, ImportLog::Use::Read}) {
        for (const bool dryRun : {false, true}) {
            if (held == ImportLog::Use::Read && dryRun) {
                continue;  // two dry runs only read
            }
            SCOPED_TRACE(std::to_string(int(held)) + (dryRun ? " dry run" : ""));
            writeBytes(dir / "IMPORT.LOG", "");
            FolderNames names;
            ImportLog other;
            other.open(dir.path(), names, held);
            ImportOptions options;
            options.dryRun = dryRun;
            EXPECT_EQ(import(kApril, options), 2);
            EXPECT_EQ(errors.str(),
                      "quentaro: IMPORT.LOG: another quentaro --import is running in this folder; "
                      "nothing was imported\n");
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(statements(), before);
        }
    }
    ImportOptions dryRun;
    dryRun.dryRun = true;
    {
        FolderNames names;
        ImportLog reading;
        reading.open(dir.path(), names, ImportLog::Use::Read);
        EXPECT_EQ(import(kApril, dryRun), 0) << errors.str();
    }
}

// A log cut short by a kill, edited by hand, of another folder, or no log at all: what is sound
// in it counts, every other line is named and counts for nothing, and the import goes on and
// leaves a log that reads whole.
TEST_F(ImportAgain, ALogReadAsFarAsItIsSound) {
    ASSERT_EQ(import(kApril), 0);
    const std::string logged = log();
    const auto imported = statements();
    struct Case {
        std::string log;
        std::string messages;
        std::size_t added;  // rows added by the rerun
    };
    const std::string rest = logged.substr(logged.find('\n') + 1);
    const Case cases[] = {
        // Cut short in its last line: the rows before it are in.
        {logged + "1989-03-31 10:15:02 +0000\tACME.STA\t04/0",
         "quentaro: IMPORT.LOG:4: cut short: the last line has no line end (an import was stopped "
         "while it wrote it); it counts for nothing\n",
         0},
        // A line edited by hand: its row counts for nothing, and is added again.
        {"1989-03-31 10:15:02 +0000\tACME.STA\t04/01/89\tA200\tWIDGETS\t6138\n" + rest,
         "quentaro: IMPORT.LOG:1: not a line of the log: it has not 7 fields separated by tabs; "
         "it counts for nothing\n",
         1},
        // The log of another folder: nothing of it names these statements.
        {"1989-03-31 10:15:02 +0000\tOTHER.STA\t04/01/89\tA200\tWIDGETS\t6138\t0\n", "", 3},
        // No log: the bytes of a picture.
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20),
         "quentaro: IMPORT.LOG:1: not a line of the log: it has not 7 fields separated by tabs; "
         "it counts for nothing\n"
         "quentaro: IMPORT.LOG:2: not a line of the log: it has not 7 fields separated by tabs; "
         "it counts for nothing\n"
         "quentaro: IMPORT.LOG:3: cut short: the last line has no line end (an import was stopped "
         "while it wrote it); it counts for nothing\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.substr(0, 40));
        for (const auto& [name, bytes] : imported) {
            writeBytes(dir / name, bytes);
        }
        writeBytes(dir / "IMPORT.LOG", c.log);
        EXPECT_EQ(import(kApril), 0);
        EXPECT_EQ(errors.str(), c.messages);
        EXPECT_EQ(loaded("ACME.STA").lineCount + loaded("BAKER.STA").lineCount, int(5 + c.added));
        // What the import appended reads back, after a line end: a rerun adds nothing more.
        const auto now = statements();
        EXPECT_EQ(import(kApril), 0);
        EXPECT_EQ(statements(), now);
    }
}

// A million rows that name no statement, without a log; and a million of which half name no
// statement and half a statement that holds one of them from an earlier import: each refused
// row named, nothing kept of it, every statement left as it was.
TEST_F(ImportAgain, AMillionRows) {
    std::string missing = kHeader;
    for (int i = 0; i < 1000000; ++i) {
        missing += "NOPE.STA,04/01/89,,ROW,1,\r\n";
    }
    EXPECT_EQ(import(missing), 2);
    const std::string refused = errors.str();
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1000000);
    EXPECT_FALSE(fs::exists(dir / "IMPORT.LOG"));
    missing.clear();
    missing.shrink_to_fit();
    ASSERT_EQ(import(kApril), 0);
    std::string csv = kHeader;
    for (int i = 0; i < 1000000; ++i) {
        csv += i % 2 == 0 ? "NOPE.STA,04/01/89,,ROW,1,\r\n"
                          : "ACME.STA,04/01/89,A200,WIDGETS,61.38,\r\n";
    }
    const auto before = statements();
    EXPECT_EQ(import(csv), 2);
    const std::string messages = errors.str();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 500001);
    EXPECT_NE(messages.find("quentaro: LINES.CSV:1000000: no statement NOPE.STA in the working "
                            "folder\n"),
              std::string::npos);
    EXPECT_NE(messages.find("quentaro: ACME.STA: left as it is: its 4 lines and the 499999 lines "
                            "of LINES.CSV would pass its 36 lines\n"),
              std::string::npos);
    EXPECT_EQ(statements(), before);
}

}  // namespace
}  // namespace quentaro::testing
