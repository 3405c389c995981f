// IMPORT.LOG: the rows --import has added to the statements of the working folder, one line
// each, written and synced before the statements get them, so that a rerun of an import (after
// a kill, or by mistake) adds only the rows that are missing.
//
// The format. A text file of lines, each ended by LF (byte 10); a CR before the LF is allowed
// (a log saved by an editor that writes CR LF). Each line records one row and holds seven
// fields, separated by one TAB (byte 9), in this order:
//
//   1. time         when the row was logged, the local time with its offset from UTC, in the
//                   form YYYY-MM-DD HH:MM:SS +HHMM ("2026-03-31 10:15:02 +0200"; "-0500"), as
//                   MAIL.LOG writes it. The rows appended together have the same time.
//   2. statement    the statement file the row was added to: its path from the working folder
//                   with every link followed, folders separated by "/" ("ACME.STA",
//                   "east/ACME.STA"), in the bytes of the file system's name; never empty,
//                   never absolute, no part empty, "." or "..".
//   3. date         the row's date as the statement stores it: MM/DD/YY, or the text the entry
//                   keeps as typed (at most 8 characters).
//   4. invoice      at most 7 characters, may be empty.
//   5. description  at most 19 characters, may be empty.
//   6. charge       the charge in whole cents, the amount rounded to the cent as the money
//                   pictures round it: decimal digits without leading zeros, "-" before a
//                   negative one ("125000" is 1,250.00, "5" is 0.05, "0").
//   7. credit       the credit in whole cents, as the charge.
//
// Fields 3 to 5 are texts of the PC character set, written as UTF-8. In fields 2 to 5 every
// byte below 32 (the TAB among them), byte 127 and "%" itself are written as "%" and the
// byte's two hexadecimal digits in upper case ("%09", "%25"), as MAIL.LOG writes file names
// (storage/program_files.h);
// no other byte is escaped, and a reader takes lower-case digits too.
//
// Lines are only appended, in one write for each import, and never changed; a line cut short
// by a kill at the end of the log is taken away by the next import before it appends. A line
// that is not such a record (edited by hand, cut short, another file's bytes) counts for
// nothing: reading names it by its line number and reason and goes on with the next.
//
// A row recorded here is taken for imported only while its statement holds an equal line (see
// linesHoldingRows): a record whose statement was never put in place (a kill after the log
// was synced), or was started afresh since (--close-month), makes no row count as imported.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/statement.h"
#include "storage/file_calls.h"
#include "storage/file_names.h"
#include "storage/program_files.h"

namespace quentaro {

// One row as the log records it: the texts in the statement's PC bytes, the amounts in cents.
struct LoggedRow {
    std::string date;
    std::string invoice;
    std::string description;
    std::string chargeCents;  // "125000", "0", "-5"
    std::string creditCents;
    bool operator==(const LoggedRow&) const = default;
};

// An amount in whole cents as the log writes it: rounded to the cent as the money pictures
// round it (plainAmount), without leading zeros, "0" for what rounds to zero.
std::string centsText(double amount);

// The row of a line as the statement stores it.
LoggedRow loggedRowOf(const TransactionLine& line);

// A row as fields 3 to 7 of its line, separated by tabs: one text for equal rows.
std::string rowFieldsText(const LoggedRow& row);
// The same of a line as the statement stores it: rowFieldsText(loggedRowOf(line)).
std::string lineFieldsText(const TransactionLine& line);

// The rows the log records for one statement, equal rows counted.
class LoggedRows {
  public:
    // A row, given as fields 3 to 7 of its line (rowFieldsText, lineFieldsText).
    void addFields(std::string fields);
    // How many times the log records the row given so.
    std::size_t countFields(const std::string& fields) const;
    // All the rows, equal ones each counted.
    std::size_t size() const { return size_; }

  private:
    // By the row's fields 3 to 7 as the log writes them.
    std::unordered_map<std::string, std::size_t> counts_;
    std::size_t size_ = 0;
};

// Which of this run's rows for one statement (in the order of the run, as the statement would
// store them) it holds already from an earlier import: a row is when the statement's lines in
// use include a line equal to it (the same date, invoice and description, the same charge and
// credit in cents) that the log records as imported into it and that no earlier row of this run
// has claimed; equal rows are counted one by one, so that of two equal rows where the statement
// holds one logged line, the first is imported already and the second is new. For each row the
// line of the statement (1 to its lines in use) that holds it, the lines taken in their order;
// 0 for a row that is not imported already.
std::vector<int> linesHoldingRows(const Statement& statement, const LoggedRows& logged,
                                  const std::vector<const TransactionLine*>& rows);

// Why a line of the log is not a record, after "IMPORT.LOG:57: ".
inline constexpr const char* kLogCutShort =
    "cut short: the last line has no line end (an import was stopped while it wrote it)";
inline constexpr const char* kLogTooLong = "longer than any line of the log";
inline constexpr const char* kLogNotARecord =
    "not a line of the log: it has not 7 fields separated by tabs";
inline constexpr const char* kLogBadTime = "the time is not of the form 2026-03-31 10:15:02 +0200";
inline constexpr const char* kLogBadStatement =
    "the statement is not the name of a file in the working folder";
inline constexpr const char* kLogBadDate =
    "the date is not a text of at most 8 PC characters as the log writes texts";
inline constexpr const char* kLogBadInvoice =
    "the invoice is not a text of at most 7 PC characters as the log writes texts";
inline constexpr const char* kLogBadDescription =
    "the description is not a text of at most 19 PC characters as the log writes texts";
inline constexpr const char* kLogBadCharge = "the charge is not a whole number of cents";
inline constexpr const char* kLogBadCredit = "the credit is not a whole number of cents";

// A line of the log that is not a record: its number (from 1) and why (one of the kLog texts).
struct ImportLogFault {
    std::uint64_t line = 0;
    const char* reason = nullptr;
};

// How many unsound lines are named one by one; the others are only counted.
inline constexpr std::size_t kMostNamedLogFaults = 100;

// No line of the log is longer: a longer one is passed over without being held in memory.
inline constexpr std::size_t kLongestLogLine = 16384;

// What a log holds: the records by statement, and the lines that are not records. Memory goes
// with the records (equal rows of a statement counted, not repeated), never with the bytes of
// the lines that are not records.
class ImportLogContents {
  public:
    // The rows recorded for a statement, by its name as field 2 writes it ("east/ACME.STA").
    const LoggedRows& rowsOf(std::string_view statement) const;
    // All the records of the log, kept or not (ImportLogFilter).
    std::size_t recordCount() const { return records_; }
    // The first kMostNamedLogFaults lines that are not records, in the order of the file.
    const std::vector<ImportLogFault>& faults() const { return faults_; }
    // How many lines are not records, all of them.
    std::uint64_t faultCount() const { return faultCount_; }

    // A record counted (recordCount); one kept, by its row as rowFieldsText writes it.
    void countRecord() { ++records_; }
    void addFields(const std::string& statement, std::string fields);
    void addFault(std::uint64_t line, const char* reason);

    // Where the part of the log that stays ends: after the last line ended by LF, or after a
    // last line without LF that is a record or longer than any line of the log. The bytes after
    // it are a line cut short.
    std::uint64_t soundLength = 0;
    // Whether that part ends in a line end (or is empty).
    bool endsInLineEnd = true;
    // Whether a last line without LF, no longer than a line of the log, is not a record: what
    // an import stopped in the middle of its write leaves.
    bool cutShort = false;

  private:
    std::unordered_map<std::string, LoggedRows> statements_;
    std::size_t records_ = 0;
    std::vector<ImportLogFault> faults_;
    std::uint64_t faultCount_ = 0;
};

// Which records of the log a run keeps, by the statement's name as field 2 writes it and the
// row as rowFieldsText writes it: an import need keep only the records of the statements it
// adds rows to that equal a line they hold (no other can make a row already imported), so that
// its memory and time do not grow with the months the log holds. Empty: every record.
using ImportLogFilter =
    std::function<bool(const std::string& statement, const std::string& rowFields)>;

// Reads a log piece by piece, holding no more than one line of it at a time.
class ImportLogReader {
  public:
    explicit ImportLogReader(ImportLogFilter keep = {}) : keep_(std::move(keep)) {}
    void feed(std::string_view bytes);
    // The end of the log: a last line without LF is a record or a line cut short.
    void finish();
    ImportLogContents& contents() { return contents_; }

  private:
    void endLine(bool withLineEnd);

    ImportLogFilter keep_;
    ImportLogContents contents_;
    std::string line_;
    std::string statement_;  // of the line read last, kept for its memory
    std::string rowFields_;
    bool tooLong_ = false;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t read_ = 0;  // bytes fed so far
};

// The contents of the bytes of a whole log, read as ImportLog reads the file piece by piece.
ImportLogContents readImportLogText(std::string_view bytes, ImportLogFilter keep = {});

// A row and the statement it is added to (its name as field 2 writes it).
struct ImportLogRecord {
    std::string statement;
    LoggedRow row;
};

// The line of a record, with its LF.
std::string importLogLine(const ImportLogRecord& record, std::string_view time);

// Another import in the folder has the log open: it is busy now.
struct ImportLogBusy {};

// The log of a working folder, open for one import.
class ImportLog {
  public:
    enum class Use {
        Append,  // an import that adds rows: the log is made when missing and locked for it
        Read,    // --dry-run: the log is only read
    };

    ImportLog() = default;
    ~ImportLog();
    ImportLog(const ImportLog&) = delete;
    ImportLog& operator=(const ImportLog&) = delete;

    // Append: opens IMPORT.LOG of the working folder (in any letter case), made when missing no
    // more open than STATESET (openLogToAppend, as MAIL.LOG); takes an exclusive lock on it,
    // which it holds until the log is closed, and reads it. Read: opens it to read under a
    // shared lock; a missing log reads as an empty one and is not made. Either way
    // ImportLogBusy, at once, when another import holds its lock: the import is refused rather
    // than made to wait. RunError with the number of a failure; 75 for a log that is not a
    // plain file. With `keep`, only the records it takes are kept (also of
    // those this log appends).
    void open(const std::filesystem::path& workDir, FolderNames& names, Use use,
              ImportLogFilter keep = {});

    const ImportLogContents& contents() const { return contents_; }

    // After open(..., Use::Append): appends the line of each record, all of them with the time
    // `when`, in one write (a line that an earlier kill cut short taken away first), then syncs
    // the log and, at the first append of this open, its folder (also for a log this open did
    // not make: the run that made it may have been stopped before it synced the folder). Then
    // the records are among contents(). RunError with the number of the errno of a failing
    // call; a sync that fails with EINVAL or ENOTSUP (a file system that cannot sync) counts as
    // done. Nothing is written for no records.
    void append(const std::vector<ImportLogRecord>& records, std::time_t when);

    // The log's name as found in the folder.
    const std::filesystem::path& path() const { return path_; }

  private:
    // Opens the log to be read; false when there is none yet (an empty log).
    bool openToRead();
    // Opens the log to be appended to, made when missing with the mode of a new log.
    void openToAppend(const std::filesystem::path& workDir, FolderNames& names);
    void readAll();

    std::filesystem::path path_;
    ImportLogFilter keep_;
    FileFd fd_;
    bool writable_ = false;
    bool folderSynced_ = false;
    ImportLogContents contents_;
};

}  // namespace quentaro
