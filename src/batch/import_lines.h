// quentaro --import FILE.CSV: statement lines kept elsewhere (a spreadsheet, another program's
// invoice list, the export of this program) added to the statements they name, each row once.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "console/terminal.h"
#include "storage/safe_write.h"

namespace quentaro {

struct ImportOptions {
    std::string csvFile;  // in the working folder unless absolute; UTF-8 as typed
    bool dryRun = false;  // --dry-run: show what would be added, write nothing
    bool again = false;   // --again: add also the rows IMPORT.LOG shows imported already
    // How long another program's lock on a statement's folder is waited for.
    std::chrono::milliseconds lockWait = kFolderLockWait;
};

// Reads the CSV (RFC 4180, CR LF or LF line ends; a header row naming at least File, Date,
// Invoice, Description, Charge and Credit, in any order and letter case; other columns, the
// export's balance forward rows and a header row repeated further down left out) and appends
// each row, in the order of the file, after the last line of the statement it names. Every
// field is checked as the entry screens check what is typed (readImportedDate and
// readImportedAmount also take dates and amounts as spreadsheets write them); a row's
// statement is found by identity (StatementFinder): a statement file of the working folder or
// of a folder in it, no protected file. A refused row is named on `errors` as "quentaro:
// FILE.CSV:LINE: reason"; a statement with a refused row, whose lines would pass its maxLines
// or whose running balance would leave the printable range, is left as it is.
//
// Never twice: IMPORT.LOG is opened (locked for this import; under --dry-run only read) once
// the CSV is read, before any statement; a row that the statement it names holds already from
// an earlier import (linesHoldingRows) is listed as such and not added, unless
// options.again. The rows to be added are appended to the log and synced before any statement
// is put in place; then the statements are saved together (BatchSave), each when it is still
// the file that was read, under its folder's lock; one whose folder another program keeps
// locked for options.lockWait is left as it is. What is added is listed on `out` once it is
// saved. The log's lines are dated by the clock. Returns 0; 2 when a row was refused, a
// statement skipped, or another import holds the log; 1 when the log could not be written (no
// statement is changed then) or `out` could not be written.
int runImport(const ImportOptions& options, Clock& clock, const std::filesystem::path& workDir,
              std::ostream& out, std::ostream& errors);

}  // namespace quentaro
