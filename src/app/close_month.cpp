#include "app/close_month.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>

#include "app/batch_run.h"
#include "app/summary_files.h"
#include "app/text_table.h"
#include "app/working_folder.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "model/balance.h"
#include "model/errors.h"
#include "storage/file_names.h"
#include "storage/safe_write.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAlreadyClosed = "already closed";
constexpr int kRuleWidth = 79;
// Columns (from 1): the file, the customer, the balance carried (ending at its column).
constexpr int kFileColumn = 1;
constexpr int kFileWidth = 12;
constexpr int kCustomerColumn = 15;
constexpr int kCustomerWidth = 48;
constexpr int kBalanceEnd = 79;

// The archive folder and the copies kept there.
class Archive {
  public:
    Archive(fs::path folder, const fs::path& workDir)
        : folder_(std::move(folder)), shown_(shownPath(folder_, workDir)) {}

    const std::string& shown() const { return shown_; }

    // Keeps the file's bytes as the archive file of its name: written as a new file (synced,
    // and its name synced in the folder) or found there already with the same bytes. Never
    // replaces an archive file.
    void keep(const BatchStatement& file) {
        makeFolder();
        const fs::path target = folder_ / file.path.filename();
        const std::string shownTarget = shown_ + "/" + file.path.filename().string();
        if (isArchiveFolder(folderOf(file.path))) {
            throw BatchRefusal{"not closed: it lies in the archive folder " + shown_};
        }
        try {
            // Twice at most: a file of the name that appears meanwhile is looked at again.
            for (int attempt = 0; attempt < 2; ++attempt) {
                struct stat st {};
                if (::lstat(target.c_str(), &st) == 0) {
                    if (readFileWhole(target) == file.bytes) {
                        return;  // kept by an earlier run that did not get to the statement
                    }
                    throw BatchRefusal{"not closed: " + shownTarget +
                                       " already holds other bytes and is never replaced"};
                }
                SafeFileWrite copy(folder_);
                copy.keepStandingOf(file.path, file.status);
                copy.write(file.bytes);
                if (copy.commit(target, SafeFileWrite::Placing::KeepExisting)) {
                    return;
                }
            }
        } catch (const RunError& e) {
            throw BatchRefusal{"not closed: " + shownTarget + ": " + errorText(e.number) +
                               " (error " + std::to_string(e.number) + ")"};
        } catch (const FileChanged&) {
            throw BatchRefusal{"not closed: " + shownTarget + " changed while it was read"};
        }
        throw BatchRefusal{"not closed: " + shownTarget + " keeps changing"};
    }

  private:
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

    // Made once, when the first statement is to be kept; what a killed run left there goes.
    void makeFolder() {
        if (made_) {
            return;
        }
        std::error_code error;
        fs::create_directories(folder_, error);
        if (error) {
            throw BatchStop{0, "the archive folder " + shown_ + " cannot be made: " +
                                   errorText(errorNumberForCreate(error.value())) + " (error " +
                                   std::to_string(errorNumberForCreate(error.value())) + ")"};
        }
        removeLeftoverTemporaryFiles(folder_);
        made_ = true;
    }

    fs::path folder_;
    std::string shown_;
    bool made_ = false;
    fs::path lastFolder_;
    bool lastIsArchive_ = false;
};

std::string statementCount(int count, const char* what) {
    return std::to_string(count) + (count == 1 ? " statement " : " statements ") + what;
}

}  // namespace

fs::path defaultArchiveFolder(const fs::path& workDir, const Date& day) {
    char month[16];
    std::snprintf(month, sizeof month, "%04d-%02d", day.year % 10000, day.month % 100);
    return workDir / "archive" / month;
}

int runCloseMonth(const CloseMonthOptions& options, Clock& clock, const fs::path& workDir,
                  std::ostream& out, std::ostream& errors) {
    BatchRun run(workDir, errors);
    if (!run.choose(options.files)) {
        return kBatchFailed;
    }
    removeLeftoverTemporaryFiles(workDir);
    const Date day = options.asOf ? *options.asOf : clock.today();
    Archive archive(
        options.archive.empty() ? defaultArchiveFolder(workDir, day) : workDir / options.archive,
        workDir);

    const std::string rule(kRuleWidth, '-');
    out << "Closed for the next month; the files as they were are in " << archive.shown() << "\n\n";
    TableLine heading;
    heading.at(kFileColumn, "FILE")
        .at(kCustomerColumn, "CUSTOMER")
        .endingAt(kBalanceEnd, "BALANCE CARRIED")
        .writeTo(out);
    out << rule << '\n';

    int closed = 0;
    int alreadyClosed = 0;
    double carriedTotal = 0;
    // The folders whose new entries are synced once, at the end.
    std::set<fs::path> rewritten;
    const auto writeRow = [&](const BatchStatement& file, const std::string& carried) {
        TableLine row;
        row.at(kFileColumn, fitted(file.name, kFileWidth, true))
            .at(kCustomerColumn, fitted(file.statement.customerName, kCustomerWidth, false))
            .endingAt(kBalanceEnd, carried)
            .writeTo(out);
        out.flush();
    };
    run.lockEachFolder();
    run.forEach([&](BatchStatement& file) {
        Statement& statement = file.statement;
        if (linesInUse(statement) == 0) {
            ++alreadyClosed;
            writeRow(file, kAlreadyClosed);
            return;
        }
        const double carried = closingBalance(statement);
        if (!std::isfinite(carried)) {
            throw RunError(kErrorOverflow);  // no file can hold it
        }
        archive.keep(file);
        clearLinesKeepingCustomer(statement, carried);
        if (!saveStatementOver(file.path, statement, identityOf(file.status), false)) {
            throw BatchRefusal{"not closed: another program changed it while it was read"};
        }
        rewritten.insert(folderOf(file.path));
        ++closed;
        carriedTotal += carried;
        writeRow(file, moneyText(carried));
    });
    for (const fs::path& folder : rewritten) {
        syncFolder(folder);
    }

    out << rule << '\n';
    TableLine total;
    total.at(kFileColumn, "TOTAL")
        .at(kCustomerColumn, statementCount(closed, "closed") + ", " +
                                 std::to_string(alreadyClosed) + " " + kAlreadyClosed)
        .endingAt(kBalanceEnd, moneyText(carriedTotal))
        .writeTo(out);
    if (run.passedOver() > 0) {
        out << '\n' << passedOverLine(run.passedOver()) << '\n';
    }
    return outputStatus(out, errors, run.status());
}

}  // namespace quentaro
