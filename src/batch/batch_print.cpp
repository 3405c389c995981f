#include "batch/batch_print.h"

#include <utility>

#include "batch/mail_addresses.h"
#include "batch/mail_plan.h"
#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "model/balance.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "print/print_copies.h"
#include "storage/file_reads.h"
#include "storage/private_files.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace {

// A destination that makes documents (PDF) lists each one it makes, as the path it was given
// by (relative to the working folder where it lies inside it), and syncs its folder once, at
// the end of the run; with oneDocument the run is one document, written by finish().
class DocumentList {
  public:
    DocumentList(PrinterPort& printer, const std::filesystem::path& workDir, std::ostream& output,
                 bool oneDocument)
        : documents_(printer.documentRun()) {
        if (documents_ != nullptr) {
            documents_->beginRun(
                [&workDir, &output](const std::filesystem::path& made) {
                    output << shownPath(made, workDir) << std::endl;
                },
                oneDocument);
        }
    }
    // The destination, for a message: as the documents are listed.
    std::string destination(const std::filesystem::path& workDir) const {
        return documents_ != nullptr ? shownPath(documents_->destination(), workDir)
                                     : std::string();
    }
    // Writes what is still open; a fault is a RunError.
    void finish() {
        if (documents_ != nullptr) {
            std::exchange(documents_, nullptr)->endRun();
        }
    }
    ~DocumentList() {
        try {
            finish();
        } catch (const RunError&) {
            // Only after another fault, which has been reported.
        }
    }
    DocumentList(const DocumentList&) = delete;
    DocumentList& operator=(const DocumentList&) = delete;

  private:
    DocumentRun* documents_;
};

// --print --unmailed: EMAIL.CSV and MAIL.LOG read as --mail reads them, so that a statement is
// printed unless --mail without --again would pass it over as already sent (mailPlanOf).
class MailedBefore {
  public:
    // False, after a message, when EMAIL.CSV or MAIL.LOG cannot be read: then no statement is
    // taken for mailed, and every one is printed.
    bool read(BatchRun& run, std::ostream& errors) {
        workDir_ = run.workDir();
        bool read = book_.read(workDir_, run.folderNames(), errors);
        try {
            log_.open(workDir_, run.folderNames(), false);
        } catch (const RunError& e) {
            writeFileMessage(errors, {kMailLogName, Fault::of(e.number)});
            read = false;
        } catch (const FileChanged& changed) {
            writeFileMessage(errors, {kMailLogName, changed.fault()});
            read = false;
        }
        read_ = read;
        return read;
    }

    bool mailed(const BatchStatement& file) const {
        return read_ && mailPlanOf(file, book_, log_, workDir_).sentBefore.has_value();
    }

  private:
    std::filesystem::path workDir_;
    AddressBook book_;
    MailLog log_;
    bool read_ = false;
};

// The notes of a run over the working folder on what it passed over; no failures.
void writePassedOver(const BatchRun& run, int withoutLines, int mailed, std::ostream& errors) {
    const auto count = [](int n, const char* what) {
        return std::to_string(n) + (n == 1 ? " statement " : " statements ") + what;
    };
    if (mailed > 0) {
        writeRunMessage(errors,
                        count(mailed, "sent by --mail before and not printed (--unmailed)"));
    }
    if (withoutLines > 0) {
        writeRunMessage(errors, count(withoutLines, "without lines passed over"));
    }
    if (run.passedOver() > 0) {
        writeRunMessage(errors, passedOverLine(run.passedOver()));
    }
}

}  // namespace

std::string BatchTerminal::readKey(const TextScreen&, int waitMs) {
    throwIfEndSignal();
    if (waitMs < 0) {
        throw Abort();
    }
    return keys::kNone;
}

BatchOperations programBatchOperations() {
    BatchOperations operations;
    operations.loadSetup = loadSetupFile;
    operations.printCopies = [](App& app) {
        app.print.copiesRequested = app.print.copies;
        switch (printCopiesCommand(app)) {
            case RunEnd::Finished:
                return;
            case RunEnd::Refused:
                // The setup is the same for every file: none of them would print.
                throw BatchStop{Fault::because(
                    "not printed: the printer code flags of the letterhead setup are incomplete")};
            case RunEnd::Stopped:
                throw BatchStop{Fault::because("stopped")};
        }
    };
    return operations;
}

bool loadBatchSetup(App& app, BatchRun& run, const BatchOperations& operations,
                    std::ostream& errors) {
    try {
        operations.loadSetup(app);
        return true;
    } catch (const RunError& e) {
        run.report(kSetupFileName, e.number == kErrorInputPastEnd
                                       ? Fault::worded("not a complete setup file", e.number)
                                       : Fault::of(e));
        std::error_code error;
        if (e.number == kErrorFileNotFound && std::filesystem::is_directory(app.workDir, error) &&
            !setupFileExists(app.workDir)) {
            errors << missingSetupHint(app.workDir) << "\n";
        }
        return false;
    }
}

double printBatchStatement(App& app, BatchStatement& file, float copies,
                           const BatchOperations& operations) {
    app.statement = std::move(file.statement);
    app.files.statementFileName = file.name;
    // What the review screen does after a load: balances, then the closing comment.
    computeRunningBalances(app.statement);
    chooseComment(app.statement, finalBalance(app.statement));
    app.print.copies = copies;
    try {
        operations.printCopies(app);
    } catch (const RunError& e) {
        // The printer failed: so would it for every file after this one.
        throw BatchStop{Fault::of(e)};
    } catch (const Abort&) {
        throw BatchStop{Fault::because("stopped")};
    }
    return app.print.lastPrintedBalance;
}

int runBatchPrint(const std::vector<std::string>& files, float copies, PrinterPort& printer,
                  Clock& clock, const std::filesystem::path& workDir, std::ostream& errors,
                  const BatchOperations& operations, std::ostream& documents, bool oneDocument,
                  bool unmailedOnly) {
    DocumentList list(printer, workDir, documents, oneDocument);
    BatchTerminal terminal;
    App app(terminal, clock, printer, workDir);
    BatchRun run(workDir, errors);
    if (!loadBatchSetup(app, run, operations, errors)) {
        return kBatchFailed;
    }
    MailedBefore mailedBefore;
    if (unmailedOnly && !mailedBefore.read(run, errors)) {
        run.report("--unmailed", Fault::because(std::string("without ") + kAddressFileName +
                                                " and " + kMailLogName +
                                                " no statement counts as mailed; all are printed"));
    }
    int withoutLines = 0;
    int mailed = 0;
    run.choose(files);
    // A document is no more open than the statements it holds: the run's one document than all
    // of them.
    AccessLimit access;
    const bool makesDocuments = printer.documentRun() != nullptr;
    run.forEach([&](BatchStatement& file) {
        if (file.statement.lineCount < 1) {
            if (!run.typed()) {
                ++withoutLines;  // nothing to print this month
                return;
            }
            // The print command refuses such a statement with the beep alone.
            throw BatchRefusal{Fault::because("no lines to print")};
        }
        if (unmailedOnly && mailedBefore.mailed(file)) {
            ++mailed;
            return;
        }
        if (makesDocuments) {
            const AccessLimit statement = accessLimitOf(file.path, file.status);
            if (oneDocument) {
                access.add(statement);
            } else {
                access = statement;
            }
            printer.limitAccess(access);
        }
        printBatchStatement(app, file, copies, operations);
    });
    writePassedOver(run, withoutLines, mailed, errors);
    const std::string destination = list.destination(workDir);
    try {
        list.finish();
    } catch (const FolderNotSynced& notSynced) {
        // The documents stand, but their names are not known to be on the disk.
        const std::string shown = shownFolder(notSynced.folder, workDir);
        run.stopRun(shown, Fault::of(notSynced),
                    "the documents made in " + shown + " may not survive a power cut");
    } catch (const RunError& e) {
        // The run's one document is gone: the whole run's work is lost.
        run.stopRun(destination, Fault::of(e));
    }
    // A script reads the documents made from the list: a list that could not be written is
    // a failure, as the other batch commands' output is.
    return outputStatus(documents, errors, run.status());
}

}  // namespace quentaro
