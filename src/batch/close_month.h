// quentaro --close-month: every statement with lines started afresh for the next month, as the
// clear-data option that carries the final balance leaves it, after its file has been kept in
// the archive folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "storage/safe_write.h"

namespace quentaro {

struct CloseMonthOptions {
    // The statement files; empty: every statement file of the working folder.
    std::vector<std::string> files;
    // The day whose month names the archive folder; unset: the month in which most of the real
    // line dates of the statements it closes fall (on a tie the later; with none, today's).
    std::optional<Date> asOf;
    // --archive FOLDER (in the working folder unless absolute); empty: archive/YYYY-MM there.
    std::string archive;
    // How long another program's lock on a statement's folder is waited for.
    std::chrono::milliseconds lockWait = kFolderLockWait;
};

// For each statement with lines, read in turn under its folder's lock: the file as it is is
// copied byte for byte into the archive folder (made when missing), and the statement is to be
// saved over it with the balance forward set to its closing balance and no lines (customer
// block, own comment, listMode and maxLines kept). All of them are put in place together at
// the end (BatchSave): the archive files synced there before any statement is replaced. A
// statement without lines is left as it is and reported as already closed, so a second run
// changes nothing. An archive file of the name that holds other bytes is never replaced: that
// statement is named on `errors` and left; so is one whose folder another program keeps locked
// for options.lockWait. The table on `out`: file, customer, balance carried. Returns 0, or 2
// when any statement was skipped (1 when `out` could not be written).
int runCloseMonth(const CloseMonthOptions& options, Clock& clock,
                  const std::filesystem::path& workDir, std::ostream& out, std::ostream& errors);

}  // namespace quentaro
