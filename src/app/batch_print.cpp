#include "app/batch_print.h"

#include <new>

#include "app/working_folder.h"
#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "files/setup_file.h"
#include "files/statement_file.h"
#include "model/balance.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "print/pdf_printer.h"
#include "print/print_screens.h"

namespace quentaro {

namespace {

// No screen and no keyboard: the key poll after each row finds no key, so only a signal that
// ends the program stops the run. A question that waits for a key cannot be answered and
// abandons the command.
class BatchTerminal : public Terminal {
  public:
    std::string readKey(const TextScreen&, int waitMs) override {
        throwIfEndSignal();
        if (waitMs < 0) {
            throw Abort();
        }
        return keys::kNone;
    }
    void beep() override {}
    void pause(const TextScreen&, double) override {}
};

// A PDF destination lists each document it makes, as the path it was given by (relative to the
// working folder where it lies inside it), and syncs its folder once, at the end of the run.
class DocumentList {
  public:
    DocumentList(PrinterPort& printer, const std::filesystem::path& workDir, std::ostream& output)
        : pdf_(dynamic_cast<PdfPrinter*>(&printer)) {
        if (pdf_ != nullptr) {
            pdf_->beginRun([&workDir, &output](const std::filesystem::path& made) {
                const std::filesystem::path inside = made.lexically_relative(workDir);
                const bool below = !inside.empty() && *inside.begin() != "..";
                output << (below ? inside : made).string() << std::endl;
            });
        }
    }
    ~DocumentList() {
        if (pdf_ != nullptr) {
            pdf_->endRun();
        }
    }
    DocumentList(const DocumentList&) = delete;
    DocumentList& operator=(const DocumentList&) = delete;

  private:
    PdfPrinter* pdf_;
};

}  // namespace

BatchOperations programBatchOperations() {
    BatchOperations operations;
    operations.loadSetup = loadSetupFile;
    operations.loadStatement = [](App& app) { loadStatement(app); };
    operations.printCopies = [](App& app) {
        app.print.copiesRequested = app.print.copies;
        switch (printCopiesCommand(app)) {
            case RunEnd::Finished:
                return;
            case RunEnd::Refused:
                throw BatchRefusal{
                    "not printed: the printer code flags of the letterhead setup "
                    "are incomplete"};
            case RunEnd::Stopped:
                throw Abort();
        }
    };
    return operations;
}

int runBatchPrint(const std::vector<std::string>& files, float copies, PrinterPort& printer,
                  Clock& clock, const std::filesystem::path& workDir, std::ostream& errors,
                  const BatchOperations& operations, std::ostream& documents) {
    const DocumentList list(printer, workDir, documents);
    BatchTerminal terminal;
    App app(terminal, clock, printer, workDir);
    try {
        operations.loadSetup(app);
    } catch (const RunError& e) {
        errors << kSetupFileName << ": Error " << e.number << "\n";
        std::error_code error;
        if (e.number == kErrorFileNotFound && std::filesystem::is_directory(workDir, error) &&
            !setupFileExists(workDir)) {
            errors << missingSetupHint(workDir) << "\n";
        }
        return kBatchFailed;
    }
    for (const std::string& file : files) {
        try {
            app.files.statementFileName = file;
            operations.loadStatement(app);
            Statement& statement = app.statement;
            if (statement.lineCount < 1) {
                // The print command refuses such a statement with the beep alone.
                throw BatchRefusal{"no lines to print"};
            }
            // What the review screen does after a load: balances, then the closing comment.
            computeRunningBalances(statement);
            chooseComment(statement, finalBalance(statement));
            app.print.copies = copies;
            operations.printCopies(app);
        } catch (const RunError& e) {
            errors << file << ": Error " << e.number << "\n";
            return kBatchFailed;
        } catch (const BatchRefusal& refusal) {
            errors << file << ": " << refusal.reason << "\n";
            return kBatchFailed;
        } catch (const Abort&) {
            errors << file << ": stopped\n";
            return kBatchFailed;
        } catch (const std::bad_alloc&) {
            errors << file << ": Error " << kErrorOutOfMemory << "\n";
            return kBatchFailed;
        }
    }
    return 0;
}

}  // namespace quentaro
