#include "batch/close_month.h"

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <system_error>
#include <vector>

#include "batch/aging.h"
#include "batch/archive_lookup.h"
#include "batch/batch_run.h"
#include "batch/batch_save.h"
#include "batch/text_table.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "model/balance.h"
#include "model/calendar.h"
#include "model/errors.h"
#include "storage/file_names.h"
#include "storage/file_reads.h"
#include "storage/private_files.h"
#include "storage/safe_write.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAlreadyClosed = "already closed";
// Columns (from 1) after the file's (batch/text_table.h): the customer's width, the balance
// carried ending at its column.
constexpr int kCustomerWidth = 48;
constexpr int kBalanceEnd = 79;

// The archive folder and the copies kept there.
class Archive {
  public:
    Archive(fs::path folder, const fs::path& workDir)
        : folder_(std::move(folder)),
          shown_(shownPath(folder_, workDir)),
          workDir_(workDir),
          folderMode_(madeFolderMode(workDir)) {}

    const fs::path& folder() const { return folder_; }
    const std::string& shown() const { return shown_; }

    // Whether the file's bytes are still to be kept as the archive file of its name: not when
    // that file already holds them (kept by an earlier run that did not get to the statement).
    // An archive file with other bytes is never replaced: BatchRefusal.
    bool needsCopy(const BatchStatement& file) {
        makeFolder();
        if (isArchiveFolder(folderOf(file.path))) {
            throw BatchRefusal{
                Fault::because("not closed: it lies in the archive folder " + shown_)};
        }
        const fs::path target = folder_ / file.path.filename();
        try {
            struct stat st {};
            if (::lstat(target.c_str(), &st) != 0) {
                return true;
            }
            if (readFileWhole(target) == file.bytes) {
                return false;
            }
        } catch (const RunError& e) {
            throw BatchRefusal{Fault::at(archived(file), e)};
        } catch (const FileChanged&) {
            throw BatchRefusal{Fault::because(archived(file) + " changed while it was read")};
        }
        throw BatchRefusal{
            Fault::because(archived(file) + " already holds other bytes and is never replaced")};
    }

    // Keeps the file's bytes as the archive file of its name at once: written as a new file
    // (synced, and its name synced in the folder) unless needsCopy() finds it there. For a
    // statement closed alone (BatchSave's again).
    void keep(const BatchStatement& file) {
        // Twice at most: a file of the name that appears meanwhile is looked at again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!needsCopy(file)) {
                return;
            }
            try {
                SafeFileWrite copy(folder_);
                copy.keepStandingOf(file.path, file.status);
                copy.limitAccess(accessLimitOf(file.path, file.status));
                copy.write(file.bytes);
                if (copy.commit(folder_ / file.path.filename(),
                                SafeFileWrite::Placing::KeepExisting)) {
                    return;
                }
            } catch (const FolderNotSynced& notSynced) {
                // The copy stands, but not known to be on the disk: the statement stays.
                throw folderStop(notSynced);
            } catch (const RunError& e) {
                throw BatchRefusal{Fault::at(archived(file), e)};
            }
        }
        throw BatchRefusal{Fault::because(archived(file) + " keeps changing")};
    }

  private:
    // "not closed: archive/1989-03/A.STA", which a refusal of the file's archive copy begins with.
    std::string archived(const BatchStatement& file) const {
        return "not closed: " + shown_ + "/" + file.path.filename().string();
    }

    // Whether a statement's folder is the archive folder; asked of the file system once for
    // each folder (all the statements of the working folder share it).
    bool isArchiveFolder(const fs::path& folder) {
        if (folder != lastFolder_) {
            std::error_code error;
            lastFolder_ = folder;
            lastIsArchive_ = fs::equivalent(folder, folder_, error);
        }
        return lastIsArchive_;
    }

    // A folder of the archive that could not be synced: the run stops there, with status 1.
    BatchStop folderStop(const FolderNotSynced& notSynced) const {
        return BatchStop{Fault::of(notSynced), shownFolder(notSynced.folder, workDir_), kRunFailed};
    }

    // Made once, when the first statement is to be kept (the missing folders with the working
    // folder's mode under the umask), and its name synced in its parent (each new folder's in
    // its own), so that the archive files stand on the disk before a statement is replaced;
    // what a killed run left there goes. A folder that cannot be made or synced stops the run.
    void makeFolder() {
        if (made_) {
            return;
        }
        try {
            if (makeMissingFolders(folder_, folderMode_).empty()) {
                syncFolder(folderOf(folder_));
            }
        } catch (const FolderNotSynced& notSynced) {
            throw folderStop(notSynced);
        } catch (const RunError& e) {
            throw BatchStop{Fault::at("the archive folder " + shown_ + " cannot be made", e)};
        }
        removeLeftoverTemporaryFiles(folder_);
        made_ = true;
    }

    fs::path folder_;
    std::string shown_;
    fs::path workDir_;
    mode_t folderMode_;
    bool made_ = false;
    fs::path lastFolder_;
    bool lastIsArchive_ = false;
};

// A row of the table, kept until the statements are in place.
struct ClosedRow {
    std::string name;  // PC bytes
    std::string customer;
    double carried = 0;
    enum State { Waiting, Closed, AlreadyClosed } state = Waiting;
};

// The balance to carry of a statement with lines.
double carriedOf(Statement& statement) {
    const double carried = closingBalance(statement);
    if (!std::isfinite(carried)) {
        throw RunError(kErrorOverflow);  // no file can hold it
    }
    return carried;
}

// The close's change to one statement, as read: with lines, its closing balance carried
// forward and its lines cleared, as the clear-data option 2 leaves it, and its row waits for
// the statement to be in place; without lines it is left as it is and its row says already
// closed. True when the statement is to be saved.
bool closeStatement(Statement& statement, ClosedRow& row) {
    row.customer = statement.customerName;
    if (linesInUse(statement) == 0) {
        row.state = ClosedRow::AlreadyClosed;
        return false;
    }
    row.carried = carriedOf(statement);
    clearLinesKeepingCustomer(statement, row.carried);
    row.state = ClosedRow::Waiting;
    return true;
}

std::string statementCount(int count, const char* what) {
    return std::to_string(count) + (count == 1 ? " statement " : " statements ") + what;
}

void writeHeading(const Archive& archive, std::ostream& out) {
    out << "Closed for the next month; the files as they were are in " << archive.shown() << "\n\n";
    TableLine heading;
    heading.at(kFileColumn, "FILE")
        .at(kCustomerColumn, "CUSTOMER")
        .endingAt(kBalanceEnd, "BALANCE CARRIED")
        .writeTo(out);
    out << tableRule() << '\n';
}

// Each statement of the run closed, its file kept in the archive first; all of them put in
// place together at the end. The rows in the order of the run; a statement skipped has none,
// one not put in place stays Waiting.
std::vector<ClosedRow> closeEach(BatchRun& run, Archive& archive,
                                 std::chrono::milliseconds lockWait) {
    std::vector<ClosedRow> rows;
    BatchSave save(run, "not closed");
    save.copyInto(archive.folder(), archive.shown());
    run.lockEachFolder("not closed", lockWait);
    run.forEach([&](BatchStatement& file) {
        ClosedRow row;
        row.name = file.name;
        if (closeStatement(file.statement, row)) {
            save.add(file, file.statement, archive.needsCopy(file), rows.size());
        }
        rows.push_back(std::move(row));
    });
    save.commit([&](std::size_t tag) { rows[tag].state = ClosedRow::Closed; },
                [&](BatchStatement& file, std::size_t tag) {
                    // Saved by another program since it was read: closed as it is now, alone.
                    ClosedRow& row = rows[tag];
                    if (closeStatement(file.statement, row)) {
                        archive.keep(file);
                        save.saveAlone(file);
                        row.state = ClosedRow::Closed;
                    }
                });
    return rows;
}

// The rows of the statements in place (the others are named on the errors) and the totals.
void writeRows(const std::vector<ClosedRow>& rows, std::ostream& out) {
    int closed = 0;
    int alreadyClosed = 0;
    double carriedTotal = 0;
    for (const ClosedRow& row : rows) {
        if (row.state == ClosedRow::Waiting) {
            continue;
        }
        const bool wasClosed = row.state == ClosedRow::AlreadyClosed;
        TableLine line;
        line.statement(row.name, row.customer, kCustomerWidth)
            .endingAt(kBalanceEnd, wasClosed ? kAlreadyClosed : moneyText(row.carried))
            .writeTo(out);
        if (wasClosed) {
            ++alreadyClosed;
        } else {
            ++closed;
            carriedTotal += row.carried;
        }
    }
    out << tableRule() << '\n';
    TableLine total;
    total.at(kFileColumn, "TOTAL")
        .at(kCustomerColumn, statementCount(closed, "closed") + ", " +
                                 std::to_string(alreadyClosed) + " " + kAlreadyClosed)
        .endingAt(kBalanceEnd, moneyText(carriedTotal))
        .writeTo(out);
}

// The month (its number) that names the archive folder of a close without --as-of: the month in
// which most of the real line dates of the statements it closes fall (of two months as many,
// the later); today's when none has one. The statements are read for it in a pass of their own
// before the close, which names what cannot be read itself.
int monthOfTheLines(const std::vector<std::string>& files, const fs::path& workDir, Clock& clock) {
    std::ostream unheard(nullptr);
    BatchRun look(workDir, unheard);
    std::map<int, int> dates;  // by month number
    if (look.choose(files)) {
        look.forEach([&](BatchStatement& file) {
            for (int i = 1; i <= linesInUse(file.statement); ++i) {
                if (const std::optional<Date> date =
                        readLineDate(file.statement.lines[i].lineDate)) {
                    ++dates[monthNumber(*date)];
                }
            }
        });
    }
    if (dates.empty()) {
        return monthNumber(clock.today());
    }
    auto most = dates.begin();
    for (auto month = dates.begin(); month != dates.end(); ++month) {
        if (month->second >= most->second) {
            most = month;
        }
    }
    return most->first;
}

// The folder of --archive, else archive/YYYY-MM for the month of --as-of or of the lines.
fs::path archiveFolderOf(const CloseMonthOptions& options, const fs::path& workDir, Clock& clock) {
    if (!options.archive.empty()) {
        return workDir / options.archive;
    }
    return archiveMonthFolder(workDir, options.asOf
                                           ? monthNumber(*options.asOf)
                                           : monthOfTheLines(options.files, workDir, clock));
}

}  // namespace

int runCloseMonth(const CloseMonthOptions& options, Clock& clock, const fs::path& workDir,
                  std::ostream& out, std::ostream& errors) {
    BatchRun run(workDir, errors);
    if (!run.choose(options.files)) {
        return kBatchFailed;
    }
    removeLeftoverTemporaryFiles(workDir);
    Archive archive(archiveFolderOf(options, workDir, clock), workDir);
    writeHeading(archive, out);
    writeRows(closeEach(run, archive, options.lockWait), out);
    if (run.passedOver() > 0) {
        out << '\n' << passedOverLine(run.passedOver()) << '\n';
    }
    return outputStatus(out, errors, run.status());
}

}  // namespace quentaro
