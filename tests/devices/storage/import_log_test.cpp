// IMPORT.LOG: its lines byte for byte, reading what is sound of a log cut short, edited by hand
// or no log at all, the syncs and their failures, the lock of one import, the mode of a new
// log, and which rows of a rerun the statement holds already.
#include "storage/import_log.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "injected_faults.h"
#include "model/errors.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::FaultPlan;
using testing::InjectedFaults;
using testing::readBytes;
using testing::UtcTime;
using testing::writeBytes;

// 1989-03-31 10:15:02 UTC.
constexpr std::time_t kWhen = 607342502;

LoggedRow row(const char* date, const char* invoice, const char* description, const char* charge,
              const char* credit = "0") {
    return LoggedRow{date, invoice, description, charge, credit};
}

TransactionLine line(const char* date, const char* invoice, const char* description, double charge,
                     double credit = 0) {
    return TransactionLine{date, invoice, description, charge, credit, 0};
}

// How many of the rows the log records as imported into one statement, equal rows counted.
std::size_t loggedCount(const ImportLogContents& log, const char* statement, const LoggedRow& row) {
    return log.rowsOf(statement).countFields(rowFieldsText(row));
}

// Which of the rows the statement holds already from an earlier import (a line holds it).
std::vector<bool> rowsHeld(const Statement& statement, const LoggedRows& logged,
                           const std::vector<TransactionLine>& rows) {
    std::vector<const TransactionLine*> pointers;
    for (const TransactionLine& row : rows) {
        pointers.push_back(&row);
    }
    std::vector<bool> held;
    for (int line : linesHoldingRows(statement, logged, pointers)) {
        held.push_back(line != 0);
    }
    return held;
}

const char* const kGood = "1989-03-31 10:15:02 +0000\tACME.STA\t03/31/89\t1234\tNails\t250\t0";

TEST(ImportLogFormat, CentsAsTheMoneyPicturesRoundThem) {
    struct Case {
        double amount;
        const char* cents;
    };
    const Case cases[] = {
        {1250, "125000"},
        {0, "0"},
        {-0.0, "0"},
        {0.05, "5"},
        {61.38, "6138"},
        {1.005, "101"},
        {0.125, "13"},
        {-5, "-500"},
        {-0.001, "0"},
        {999999.995, "100000000"},
        {1e20, "10000000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centsText(c.amount), c.cents) << c.amount;
    }
}

TEST(ImportLogFormat, ALineByteForByte) {
    UtcTime utc;
    EXPECT_EQ(logTimeText(kWhen), "1989-03-31 10:15:02 +0000");
    EXPECT_EQ(
        importLogLine({"ACME.STA", row("03/31/89", "1234", "Nails", "250")}, logTimeText(kWhen)),
        std::string(kGood) + "\n");
    // PC characters as UTF-8; control codes, the tab and "%" as %HH; the name's bytes as they
    // are but for the same escapes, as MAIL.LOG writes names.
    EXPECT_EQ(
        importLogLine({"east/CAF\xc3\xa9 %\t.STA",
                       row("Jan 5", "A\tB", "100% caf\x82\x7f", "-500", "125000")},
                      "T"),
        "T\teast/CAF\xc3\xa9 %25%09.STA\tJan 5\tA%09B\t100%25 caf\xc3\xa9%7F\t-500\t125000\n");
    EXPECT_EQ(logFieldText("a%b\x01\x7f\xff"), "a%25b%01%7F\xff");
}

TEST(ImportLogFormat, WhatIsWrittenReadsBack) {
    const std::vector<ImportLogRecord> records = {
        {"ACME.STA", row("03/31/89", "1234", "Nails", "250")},
        {"ACME.STA", row("03/31/89", "1234", "Nails", "250")},
        {"east/CAF\xc3\xa9 %\t.STA", row("Jan 5", "A\tB", "100% caf\x82\x7f", "-500", "125000")},
        {"ACME.STA", row("", "", "", "0")},
    };
    std::string bytes;
    for (const ImportLogRecord& record : records) {
        bytes += importLogLine(record, "2026-12-05 00:00:00 -0500");
    }
    const ImportLogContents log = readImportLogText(bytes);
    EXPECT_EQ(log.recordCount(), 4u);
    EXPECT_EQ(log.faultCount(), 0u);
    EXPECT_EQ(log.rowsOf("ACME.STA").size(), 3u);
    EXPECT_EQ(loggedCount(log, "ACME.STA", records[0].row), 2u);
    EXPECT_EQ(loggedCount(log, "ACME.STA", records[3].row), 1u);
    EXPECT_EQ(loggedCount(log, "east/CAF\xc3\xa9 %\t.STA", records[2].row), 1u);
    EXPECT_EQ(log.rowsOf("acme.sta").size(), 0u);
    EXPECT_EQ(log.soundLength, bytes.size());
    EXPECT_TRUE(log.endsInLineEnd);
    EXPECT_FALSE(log.cutShort);
}

// Each line that is no record is named by its number and reason; the lines around it count.
TEST(ImportLogReading, EveryLineThatIsNoRecordIsNamed) {
    const std::string t = "1989-03-31 10:15:02 +0000\t";
    struct Case {
        std::string line;
        const char* reason;  // nullptr: a record
    };
    const Case cases[] = {
        {"garbage", kLogNotARecord},
        {"", kLogNotARecord},
        {t + "ACME.STA\t03/31/89\t1234\tNails\t250", kLogNotARecord},
        {t + "ACME.STA\t03/31/89\t1234\tNails\t250\t0\t0", kLogNotARecord},
        {"1989-3-31 10:15:02 +0000\tACME.STA\t\t\t\t0\t0", kLogBadTime},
        {"1989-03-31 10:15:02 0000\tACME.STA\t\t\t\t0\t0", kLogBadTime},
        {"1989-03-31T10:15:02 +0000\tACME.STA\t\t\t\t0\t0", kLogBadTime},
        {t + "/etc/passwd\t\t\t\t0\t0", kLogBadStatement},
        {t + "../ACME.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "east/../ACME.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "east//ACME.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "./ACME.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "\t\t\t\t0\t0", kLogBadStatement},
        {t + "A%00.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "A%zz.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "A\x01.STA\t\t\t\t0\t0", kLogBadStatement},
        {t + "ACME.STA\t03/31/1989\t\t\t0\t0", kLogBadDate},
        {t + "ACME.STA\t\x01\t\t\t0\t0", kLogBadDate},
        {t + "ACME.STA\t%4\t\t\t0\t0", kLogBadDate},
        {t + "ACME.STA\t\xff\t\t\t0\t0", kLogBadDate},
        {t + "ACME.STA\t\xe2\x82\xac\t\t\t0\t0", kLogBadDate},  // the euro: no PC character
        {t + "ACME.STA\t\t12345678\t\t0\t0", kLogBadInvoice},
        {t + "ACME.STA\t\t\t12345678901234567890\t0\t0", kLogBadDescription},
        {t + "ACME.STA\t\t\t\t12.50\t0", kLogBadCharge},
        {t + "ACME.STA\t\t\t\t012\t0", kLogBadCharge},
        {t + "ACME.STA\t\t\t\t-0\t0", kLogBadCharge},
        {t + "ACME.STA\t\t\t\t\t0", kLogBadCharge},
        {t + "ACME.STA\t\t\t\t1e3\t0", kLogBadCharge},
        {t + "ACME.STA\t\t\t\t0\tx", kLogBadCredit},
        {t + "ACME.STA\t\t\t\t0\t-", kLogBadCredit},
        {std::string(kLongestLogLine + 1, 'x'), kLogTooLong},
        // Edited by hand: a CR before the line end, lower-case escapes, a look-alike letter.
        {std::string(kGood) + "\r", nullptr},
        {t + "A%2a.STA\t\t\t\t0\t0", nullptr},
        {t + "ACME.STA\t12345678\t1234567\t1234567890123456789\t-1\t99", nullptr},
        {t + "ACME.STA\t\xc3\xa9\xce\xb2\t\t\t0\t0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line.substr(0, 80)));
        const std::string bytes = std::string(kGood) + "\n" + c.line + "\n" + kGood + "\n";
        const ImportLogContents log = readImportLogText(bytes);
        EXPECT_EQ(log.soundLength, bytes.size());
        if (c.reason == nullptr) {
            EXPECT_EQ(log.faultCount(), 0u);
            EXPECT_EQ(log.recordCount(), 3u);
            continue;
        }
        EXPECT_EQ(log.recordCount(), 2u);
        EXPECT_EQ(loggedCount(log, "ACME.STA", row("03/31/89", "1234", "Nails", "250")), 2u);
        ASSERT_EQ(log.faults().size(), 1u);
        EXPECT_EQ(log.faults()[0].line, 2u);
        EXPECT_EQ(std::string(log.faults()[0].reason), c.reason);
    }
}

// The last line of a log an import was stopped in: a whole record without its line end counts;
// anything else is a line cut short, which the next append takes away.
TEST(ImportLogReading, TheLastLineWithoutALineEnd) {
    const std::string good = std::string(kGood) + "\n";
    struct Case {
        std::string bytes;
        std::size_t records;
        std::uint64_t soundLength;
        bool endsInLineEnd;
        bool cutShort;
        const char* fault;
    };
    const Case cases[] = {
        {"", 0, 0, true, false, nullptr},
        {good, 1, good.size(), true, false, nullptr},
        {good + kGood, 2, 2 * good.size() - 1, false, false, nullptr},
        {good + "1989-03-31 10:1", 1, good.size(), true, true, kLogCutShort},
        {good + std::string(kGood).substr(0, 40), 1, good.size(), true, true, kLogCutShort},
        {"1989", 0, 0, true, true, kLogCutShort},
        {good + std::string(kLongestLogLine + 5, 'z'), 1, good.size() + kLongestLogLine + 5, false,
         false, kLogTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 80)));
        const ImportLogContents log = readImportLogText(c.bytes);
        EXPECT_EQ(log.recordCount(), c.records);
        EXPECT_EQ(log.soundLength, c.soundLength);
        EXPECT_EQ(log.endsInLineEnd, c.endsInLineEnd);
        EXPECT_EQ(log.cutShort, c.cutShort);
        if (c.fault == nullptr) {
            EXPECT_EQ(log.faultCount(), 0u);
        } else {
            ASSERT_EQ(log.faultCount(), 1u);
            EXPECT_EQ(std::string(log.faults()[0].reason), c.fault);
        }
    }
}

// Read piece by piece, as the log is read from its file, a log gives what it gives whole,
// wherever its pieces end.
TEST(ImportLogReading, PiecesGiveWhatTheWholeGives) {
    const std::string bytes = std::string(kGood) + "\n\ngarbage\r\n" + kGood + "\r\n" +
                              std::string(kLongestLogLine + 3, 'q') + "\n" + kGood + "\n" +
                              std::string(kGood).substr(0, 30);
    const ImportLogContents whole = readImportLogText(bytes);
    ASSERT_EQ(whole.recordCount(), 3u);
    ASSERT_EQ(whole.faultCount(), 4u);
    for (std::size_t piece : {1u, 2u, 7u, 4096u, 16385u}) {
        ImportLogReader reader;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            reader.feed(std::string_view(bytes).substr(at, piece));
        }
        reader.finish();
        const ImportLogContents& log = reader.contents();
        EXPECT_EQ(log.recordCount(), whole.recordCount()) << piece;
        ASSERT_EQ(log.faults().size(), whole.faults().size()) << piece;
        for (std::size_t i = 0; i < log.faults().size(); ++i) {
            EXPECT_EQ(log.faults()[i].line, whole.faults()[i].line) << piece;
            EXPECT_EQ(log.faults()[i].reason, whole.faults()[i].reason) << piece;
        }
        EXPECT_EQ(log.soundLength, whole.soundLength) << piece;
        EXPECT_TRUE(log.cutShort) << piece;
    }
    EXPECT_EQ(whole.faults()[0].line, 2u);
    EXPECT_EQ(whole.faults()[1].line, 3u);
    EXPECT_EQ(whole.faults()[2].line, 5u);
    EXPECT_EQ(whole.faults()[3].line, 7u);
}

// A file that is no log: every line named up to a limit and then only counted.
TEST(ImportLogReading, ALogThatIsNoLogIsCountedNotKept) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += "not a log line\n";
    }
    bytes += kGood;
    const ImportLogContents log = readImportLogText(bytes);
    EXPECT_EQ(log.recordCount(), 1u);
    EXPECT_EQ(log.faultCount(), 5000u);
    ASSERT_EQ(log.faults().size(), kMostNamedLogFaults);
    EXPECT_EQ(log.faults().back().line, kMostNamedLogFaults);
}

// An import keeps only the records that can make one of its rows imported: those of its
// statements equal to a line they hold. The others are read, checked and counted.
TEST(ImportLogReading, AFilterKeepsWhatARunNeeds) {
    const LoggedRow nails = row("03/31/89", "1234", "Nails", "250");
    const LoggedRow paint = row("03/31/89", "1235", "Paint", "1000");
    std::string bytes;
    for (const ImportLogRecord& record : std::vector<ImportLogRecord>{
             {"A.STA", nails}, {"A.STA", paint}, {"B.STA", nails}, {"A.STA", nails}}) {
        bytes += importLogLine(record, "1989-03-31 10:15:02 +0000");
    }
    bytes += "garbage\n";
    const std::string wanted = rowFieldsText(nails);
    const ImportLogContents log =
        readImportLogText(bytes, [&](const std::string& statement, const std::string& fields) {
            return statement == "A.STA" && fields == wanted;
        });
    EXPECT_EQ(log.recordCount(), 4u);
    EXPECT_EQ(log.faultCount(), 1u);
    EXPECT_EQ(loggedCount(log, "A.STA", nails), 2u);
    EXPECT_EQ(loggedCount(log, "A.STA", paint), 0u);
    EXPECT_EQ(log.rowsOf("B.STA").size(), 0u);
    EXPECT_EQ(log.soundLength, bytes.size());
}

// Which rows of this run the statement holds already from an earlier import.
TEST(RowsAlreadyImported, TheStatementMustHoldTheLineTheLogRecords) {
    const TransactionLine a = line("03/01/26", "1001", "Nails", 12.5);
    const TransactionLine b = line("03/02/26", "1002", "Screws", 61.38);
    const TransactionLine p = line("03/03/26", "1003", "Paint", 20, 5);
    const TransactionLine fee = line("04/01/26", "", "Monthly fee", 10);
    struct Case {
        const char* what;
        std::vector<TransactionLine> lines;   // the statement's lines in use
        std::vector<TransactionLine> logged;  // what the log records for it
        std::vector<TransactionLine> rows;    // this run's rows
        std::vector<bool> imported;
    };
    const Case cases[] = {
        {"a rerun of the same rows", {a, b}, {a, b}, {a, b}, {true, true}},
        {"rows added to the CSV", {a, b}, {a, b}, {a, p, b}, {true, false, true}},
        {"the first import", {}, {}, {a, b}, {false, false}},
        {"killed after the log, before the statement", {}, {a, b}, {a, b}, {false, false}},
        {"killed between two statements' logs", {a}, {a}, {a, b}, {true, false}},
        {"a line typed on the screen, never imported", {a}, {}, {a}, {false}},
        {"the monthly fee after the close started afresh", {}, {fee}, {fee}, {false}},
        {"the monthly fee imported this month", {fee}, {fee, fee}, {fee}, {true}},
        {"two equal rows of which one was imported", {fee}, {fee}, {fee, fee}, {true, false}},
        {"two equal rows, both imported", {fee, fee}, {fee, fee}, {fee, fee}, {true, true}},
        {"equal rows counted one by one", {fee}, {fee, fee}, {fee, fee, fee}, {true, false, false}},
        {"two equal lines, one of them logged", {fee, fee}, {fee}, {fee, fee}, {true, false}},
        {"another amount", {b}, {b}, {line("03/02/26", "1002", "Screws", 61.39)}, {false}},
        {"another credit", {p}, {p}, {line("03/03/26", "1003", "Paint", 20, 0)}, {false}},
        {"another letter case", {a}, {a}, {line("03/01/26", "1001", "NAILS", 12.5)}, {false}},
        {"the same cents", {b}, {b}, {line("03/02/26", "1002", "Screws", 61.380000001)}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Statement statement;
        statement.maxLines = kMaxLines;
        statement.lineCount = static_cast<int>(c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            statement.lines[i + 1] = c.lines[i];
        }
        LoggedRows logged;
        for (const TransactionLine& l : c.logged) {
            logged.addFields(lineFieldsText(l));
        }
        EXPECT_EQ(rowsHeld(statement, logged, c.rows), c.imported);
    }
}

// Lines above lineCount are old slots, no lines of the statement.
TEST(RowsAlreadyImported, OnlyTheLinesInUseCount) {
    const TransactionLine a = line("03/01/26", "1001", "Nails", 12.5);
    Statement statement;
    statement.maxLines = kMaxLines;
    statement.lineCount = 0;
    statement.lines[1] = a;
    LoggedRows logged;
    logged.addFields(lineFieldsText(a));
    EXPECT_EQ(rowsHeld(statement, logged, {a}), std::vector<bool>{false});
    statement.lineCount = 1;
    EXPECT_EQ(rowsHeld(statement, logged, {a}), std::vector<bool>{true});
}

class ImportLogFile : public ::testing::Test {
  protected:
    void SetUp() override {
        writeBytes(dir / "STATESET", "setup");
        fs::permissions(dir / "STATESET", fs::perms(0640));
    }

    // The log opened as an import opens it.
    void open(ImportLog& log, ImportLog::Use use = ImportLog::Use::Append) {
        log.open(dir.path(), names, use);
    }
    std::string logBytes() const { return readBytes(dir / "IMPORT.LOG"); }

    static std::vector<ImportLogRecord> records(int count, const char* statement = "ACME.STA") {
        std::vector<ImportLogRecord> out;
        for (int i = 1; i <= count; ++i) {
            out.push_back({statement, row("03/31/89", std::to_string(i).c_str(), "Nails", "250")});
        }
        return out;
    }

    TempDir dir;
    FolderNames names;
    UtcTime utc;
};

TEST_F(ImportLogFile, AppendedAndReadBack) {
    {
        ImportLog log;
        open(log);
        EXPECT_EQ(log.path(), dir / "IMPORT.LOG");
        EXPECT_EQ(log.contents().recordCount(), 0u);
        log.append(records(2), kWhen);
        EXPECT_EQ(log.contents().rowsOf("ACME.STA").size(), 2u);
        log.append(records(1, "east/B.STA"), kWhen);
    }
    EXPECT_EQ(logBytes(),
              "1989-03-31 10:15:02 +0000\tACME.STA\t03/31/89\t1\tNails\t250\t0\n"
              "1989-03-31 10:15:02 +0000\tACME.STA\t03/31/89\t2\tNails\t250\t0\n"
              "1989-03-31 10:15:02 +0000\teast/B.STA\t03/31/89\t1\tNails\t250\t0\n");
    ImportLog again;
    open(again, ImportLog::Use::Read);
    EXPECT_EQ(again.contents().recordCount(), 3u);
    EXPECT_EQ(again.contents().rowsOf("east/B.STA").size(), 1u);
}

// The log as the folder spells it, in any letter case.
TEST_F(ImportLogFile, TheLogInAnyLetterCase) {
    writeBytes(dir / "import.log", std::string(kGood) + "\n");
    ImportLog log;
    open(log);
    EXPECT_EQ(log.path(), dir / "import.log");
    EXPECT_EQ(log.contents().recordCount(), 1u);
    EXPECT_FALSE(fs::exists(dir / "IMPORT.LOG"));
}

// A dry run reads the log and makes none.
TEST_F(ImportLogFile, ReadingAMissingLogMakesNone) {
    ImportLog log;
    open(log, ImportLog::Use::Read);
    EXPECT_EQ(log.contents().recordCount(), 0u);
    EXPECT_FALSE(fs::exists(dir / "IMPORT.LOG"));
}

// After a kill in the middle of a write, the line cut short goes before the next lines; a
// whole last record without its line end stays and gets one.
TEST_F(ImportLogFile, ALineCutShortIsTakenAwayBeforeTheNextAppend) {
    const std::string good = std::string(kGood) + "\n";
    writeBytes(dir / "IMPORT.LOG", good + "1989-03-31 10:15:02 +0000\tACME.ST");
    {
        ImportLog log;
        open(log);
        ASSERT_EQ(log.contents().faultCount(), 1u);
        EXPECT_EQ(log.contents().faults()[0].line, 2u);
        EXPECT_EQ(std::string(log.contents().faults()[0].reason), kLogCutShort);
        log.append(records(1), kWhen);
    }
    const std::string appended =
        "1989-03-31 10:15:02 +0000\tACME.STA\t03/31/89\t1\tNails\t250\t0\n";
    EXPECT_EQ(logBytes(), good + appended);

    writeBytes(dir / "IMPORT.LOG", kGood);
    {
        ImportLog log;
        open(log);
        EXPECT_EQ(log.contents().faultCount(), 0u);
        log.append(records(1), kWhen);
    }
    EXPECT_EQ(logBytes(), good + appended);

    // Bytes far longer than a line of the log are no line an import cut short: they stay.
    const std::string junk(kLongestLogLine + 1, 'j');
    writeBytes(dir / "IMPORT.LOG", junk);
    {
        ImportLog log;
        open(log);
        log.append(records(1), kWhen);
    }
    EXPECT_TRUE(logBytes() == junk + "\n" + appended);  // not shown: 16 KB
}

// One import at a time in a folder: a second one is refused while the first has the log open,
// a dry run too; two dry runs read together.
TEST_F(ImportLogFile, ASecondImportIsRefusedWhileTheFirstHasTheLog) {
    {
        ImportLog first;
        open(first);
        ImportLog second;
        EXPECT_THROW(open(second), ImportLogBusy);
        ImportLog dryRun;
        EXPECT_THROW(open(dryRun, ImportLog::Use::Read), ImportLogBusy);
        // Another program, not only another descriptor of this one.
        const int status =
            testing::inChild([] { return true; },
                             [&] {
                                 FolderNames own;
                                 ImportLog log;
                                 try {
                                     log.open(dir.path(), own, ImportLog::Use::Append);
                                 } catch (const ImportLogBusy&) {
                                     return 10;
                                 }
                                 return 0;
                             });
        EXPECT_EQ(status, 10);
    }
    ImportLog dryRun;
    open(dryRun, ImportLog::Use::Read);
    ImportLog otherDryRun;
    open(otherDryRun, ImportLog::Use::Read);
    ImportLog import;
    EXPECT_THROW(open(import), ImportLogBusy);
}

// A new log is no more readable than STATESET: its mode bits ANDed with 0666, less the umask,
// but read and write for its owner also where STATESET is read-only (the next import appends);
// 0644 less the umask without STATESET. A log there keeps its mode.
TEST_F(ImportLogFile, ANewLogIsAsPrivateAsTheSetupFile) {
    struct Case {
        int setupMode;  // -1: no STATESET
        mode_t umask;
        mode_t logMode;
    };
    const Case cases[] = {
        {0640, 022, 0640}, {0600, 022, 0600}, {0666, 027, 0640}, {0755, 022, 0644}, {0604, 0, 0604},
        {0440, 022, 0640}, {0400, 022, 0600}, {-1, 022, 0644},   {-1, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setupMode) + " " + std::to_string(c.umask));
        fs::remove(dir / "IMPORT.LOG");
        if (c.setupMode < 0) {
            fs::remove(dir / "STATESET");
        } else {
            writeBytes(dir / "STATESET", "setup");
            fs::permissions(dir / "STATESET", fs::perms(c.setupMode));
        }
        const mode_t before = ::umask(c.umask);
        {
            FolderNames fresh;
            ImportLog log;
            log.open(dir.path(), fresh, ImportLog::Use::Append);
        }
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "IMPORT.LOG").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.logMode);
    }
    fs::permissions(dir / "IMPORT.LOG", fs::perms(0604));
    writeBytes(dir / "STATESET", "setup");
    fs::permissions(dir / "STATESET", fs::perms(0600));
    {
        ImportLog log;
        open(log);
        log.append(records(1), kWhen);
    }
    EXPECT_EQ(fs::status(dir / "IMPORT.LOG").permissions(), fs::perms(0604));
}

TEST_F(ImportLogFile, ALogThatIsNoPlainFileIsRefused) {
    fs::create_directory(dir / "IMPORT.LOG");
    ImportLog folder;
    EXPECT_EQ(errorOf([&] { open(folder); }), kErrorPathFileAccess);
    fs::remove(dir / "IMPORT.LOG");
    ASSERT_EQ(::mkfifo((dir / "IMPORT.LOG").c_str(), 0644), 0);
    for (ImportLog::Use use : {ImportLog::Use::Append, ImportLog::Use::Read}) {
        ImportLog fifo;
        EXPECT_EQ(errorOf([&] { open(fifo, use); }), kErrorPathFileAccess);
    }
}

// The lines are synced before the append returns, and the log's folder at the first append of
// each run: then the log's name cannot be lost with them.
TEST_F(ImportLogFile, TheLogAndANewLogsFolderAreSynced) {
    std::vector<std::string> made;
    {
        InjectedFaults calls(FaultPlan{});
        ImportLog log;
        open(log);
        log.append(records(3), kWhen);
        made.assign(calls.calls().begin(), calls.calls().end());
    }
    EXPECT_EQ(made, (std::vector<std::string>{"open", "read", "write", "fsync", "open", "fsync",
                                              "close"}));
    std::vector<std::string> again;
    {
        InjectedFaults calls(FaultPlan{});
        ImportLog log;
        open(log);
        log.append(records(1), kWhen);
        log.append(records(1), kWhen);
        again.assign(calls.calls().begin(), calls.calls().end());
    }
    // The first open's O_EXCL finds the log, the second opens it. The folder is synced at the
    // first append all the same: the run that made the log may have been stopped before it
    // synced the folder.
    EXPECT_EQ(again, (std::vector<std::string>{"open", "open", "read", "read", "write", "fsync",
                                               "open", "fsync", "close", "write", "fsync"}));
}

// Every sync's result is checked: a failure is the error number of its errno, but for a file
// system that cannot sync (EINVAL, ENOTSUP). A failed append leaves the log sound for the next.
TEST_F(ImportLogFile, EveryFailureOfTheWriteAndTheSyncsIsAnError) {
    struct Case {
        int failAt;  // the call of "open read write fsync open fsync" that fails
        int error;
        int number;  // 0: no failure
    };
    const Case cases[] = {
        {1, EACCES, kErrorPathFileAccess},
        {1, ENOENT, kErrorPathNotFound},
        {2, EIO, kErrorDeviceIo},
        {3, ENOSPC, kErrorDiskFull},
        {3, EDQUOT, kErrorDiskFull},
        {4, EIO, kErrorDeviceIo},
        {4, ENOSPC, kErrorDiskFull},
        {4, EINVAL, 0},
        {4, ENOTSUP, 0},
        {5, EACCES, kErrorPathFileAccess},
        {6, EIO, kErrorDeviceIo},
        {6, EINVAL, 0},
        {6, ENOTSUP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.failAt) + " " + std::to_string(c.error));
        fs::remove(dir / "IMPORT.LOG");
        int number = 0;
        {
            InjectedFaults faults(FaultPlan{c.failAt, c.error});
            ImportLog log;
            number = errorOf([&] {
                open(log);
                log.append(records(2), kWhen);
            });
        }
        EXPECT_EQ(number, c.number);
        // The next import reads what is sound and appends after it.
        ImportLog next;
        open(next);
        next.append(records(1, "NEXT.STA"), kWhen);
        const ImportLogContents contents = readImportLogText(logBytes());
        EXPECT_EQ(contents.faultCount(), 0u);
        EXPECT_EQ(contents.rowsOf("NEXT.STA").size(), 1u);
    }
}

// A write cut short by a full disk leaves part of a line; the next append of the same run
// takes it away first.
TEST_F(ImportLogFile, AWriteCutShortIsTakenAwayByTheNextAppend) {
    ImportLog log;
    open(log);
    {
        InjectedFaults faults(FaultPlan{2, ENOSPC, 10});
        EXPECT_EQ(errorOf([&] { log.append(records(2), kWhen); }), kErrorDiskFull);
    }
    EXPECT_EQ(logBytes().size(), 10u);
    log.append(records(1, "NEXT.STA"), kWhen);
    EXPECT_EQ(logBytes(), "1989-03-31 10:15:02 +0000\tNEXT.STA\t03/31/89\t1\tNails\t250\t0\n");
}

}  // namespace
}  // namespace quentaro
