// quentaro --import FILE.CSV: statement lines kept elsewhere (a spreadsheet, another program's
// invoice list, the export of this program) added to the statements they name.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "storage/safe_write.h"

namespace quentaro {

struct ImportOptions {
    std::string csvFile;  // in the working folder unless absolute; UTF-8 as typed
    bool dryRun = false;  // --dry-run: show what would be added, write nothing
    // How long another program's lock on a statement's folder is waited for.
    std::chrono::milliseconds lockWait = kFolderLockWait;
};

// Reads the CSV (RFC 4180; a header row naming at least File, Date, Invoice, Description,
// Charge and Credit, in any order and letter case; other columns and the export's balance
// forward rows left out) and appends each row, in the order of the file, after the last line
// of the statement it names. Every field is checked as the entry screens check what is typed:
// the date, invoice and description lengths of the entry, characters of the PC character set
// that are not control codes, amounts plain numbers of 0 or more. A refused row is named on
// `errors` as "quentaro: FILE.CSV:LINE: reason"; a statement with a refused row, or whose lines
// would pass its maxLines, is left as it is. The others are saved together at the end
// (BatchSave), each when it is still the file that was read, under its folder's lock; one
// whose folder another program keeps locked for options.lockWait is left as it is. What is
// added is listed on `out` once it is saved. Returns 0,
// or 2 when a row was refused or a statement skipped (1 when `out` could not be written).
int runImport(const ImportOptions& options, const std::filesystem::path& workDir, std::ostream& out,
              std::ostream& errors);

}  // namespace quentaro
