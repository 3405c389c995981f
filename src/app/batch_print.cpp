#include "app/batch_print.h"

#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "files/setup_file.h"
#include "files/statement_file.h"
#include "model/balance.h"
#include "model/numbers.h"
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

struct Options {
    std::vector<std::string> files;
    float copies = 1;
};

bool readCopies(const std::string& text, float& copies) {
    try {
        copies = toSingle(parseNumber(text));
    } catch (const RunError&) {
        return false;
    }
    return copies >= 1;
}

// Fills options; on a usage fault writes why and returns false.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::ostream& errors) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            options.files.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--copies" || word.rfind("--copies=", 0) == 0) {
            std::string count;
            if (word == "--copies") {
                if (i + 1 == args.size()) {
                    errors << "quentaro: --copies needs a number\n";
                    return false;
                }
                count = args[++i];
            } else {
                count = word.substr(9);
            }
            if (!readCopies(count, options.copies)) {
                errors << "quentaro: --copies needs a number of at least 1, not \"" << count
                       << "\"\n";
                return false;
            }
        } else if (word == "--printer") {
            ++i;  // main() opened the destination
        } else if (word.rfind("--printer=", 0) == 0 || word == "--fit") {
            // main()'s
        } else {
            errors << "quentaro: unknown option for --print: " << word << "\n";
            return false;
        }
    }
    if (options.files.empty()) {
        errors << "quentaro: --print needs at least one statement file\n";
        return false;
    }
    return true;
}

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

int runBatchPrint(const std::vector<std::string>& args, PrinterPort& printer, Clock& clock,
                  const std::filesystem::path& workDir, std::ostream& errors,
                  const BatchOperations& operations) {
    Options options;
    if (!parseOptions(args, options, errors)) {
        return kBatchFailed;
    }
    BatchTerminal terminal;
    App app(terminal, clock, printer, workDir);
    try {
        operations.loadSetup(app);
    } catch (const RunError& e) {
        errors << kSetupFileName << ": Error " << e.number << "\n";
        return kBatchFailed;
    }
    for (const std::string& file : options.files) {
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
            app.print.copies = options.copies;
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
        }
    }
    return 0;
}

}  // namespace quentaro
