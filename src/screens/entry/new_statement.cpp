// New-statement entry: the customer block, the balance forward and the line loop, which the
// review's Add command also runs.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/line_editor.h"
#include "console/yes_no.h"
#include "entry/entry_common.h"
#include "entry/entry_screens.h"
#include "model/balance.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr std::string_view kCustomerNamePrompt = "Customer's  Name: ";
constexpr std::string_view kCustomerStreetPrompt = "Customer Address: ";
constexpr std::string_view kCustomerCityPrompt = "City, State, Zip: ";
constexpr std::string_view kBalanceForwardPrompt = "Enter Balance Forward $";
constexpr std::string_view kCarriedBalancePicture = "Balance Forward is  $$######,.##";
constexpr std::string_view kLineNumberLabel = "Line No.";
constexpr std::string_view kDatePrompt = "Enter Date of Transaction (MM/DD/YY): ";
constexpr std::string_view kInvoicePrompt = "Enter Invoice No. or [ENTER] only if none: ";
constexpr std::string_view kDescriptionPrompt = "Transaction Description ";
constexpr std::string_view kChargePrompt = "Enter Charges / Debits $ ";
constexpr std::string_view kCreditPrompt = "Enter Credits/Payments $ ";
constexpr std::string_view kAddAnotherQuestion = "Add Another Transaction (Y/N)";
constexpr std::string_view kListFull =
    "                     List is full! Press any key to continue";

// Frame above the prompt row, prompt at column 1, then the field under column limit 74.
std::string readCustomerField(App& app, int frameRow, std::string_view prompt) {
    app.writeAt(frameRow, 19, inputFrame());
    app.writeAt(frameRow + 1, 1, prompt);
    app.inputMaxColumn = 74;
    LineEditor(app);
    return app.inputText;
}

// A negative balance forward is refused silently, a text that is no plain number with the
// beep: the row is blanked and asked again.
void askBalanceForward(App& app) {
    app.resetInputLimit();
    for (;;) {
        app.writeAt(16, 1, kBalanceForwardPrompt);
        LineEditor(app);
        const std::optional<double> amount = parseTypedAmount(app.inputText);
        if (!amount || *amount < 0) {
            if (!amount) {
                app.beep();
            }
            app.writeAt(16, 1, kBlankRow);
            continue;
        }
        const double value = *amount;
        app.statement.balanceForward = value;
        app.statement.savedBalanceForward = value;
        return;
    }
}

// Prompts of one line, each field stored as soon as it is typed.
void readTransactionLine(App& app, TransactionLine& line, int number) {
    clearLowerRows(app);
    app.writeAt(17, 60, kLineNumberLabel);
    app.write(GeneralNumberFormat(number));

    app.writeAt(17, 1, kDatePrompt);
    line.lineDate = readTextUnder(app, 48);

    app.writeAt(18, 1, kInvoicePrompt);
    line.lineInvoice = readTextUnder(app, 52);

    app.writeAt(19, 25, descriptionFrame());
    app.writeAt(20, 1, kDescriptionPrompt);
    app.screen.locate(20, 25);
    line.lineDescription = readTextUnder(app, 45);

    // A negative charge or credit is refused with the beep.
    readAmount(app, 21, kChargePrompt, line.lineCharge, AmountSign::ZeroOrMore);
    readAmount(app, 22, kCreditPrompt, line.lineCredit, AmountSign::ZeroOrMore);
}

enum class LineMode {
    NewStatement,  // "N" asks for the own comment; a full table ends the entry at the review
    Add,           // the review's Add: "N" goes back to the review; a full table is said so
};

// Lines from firstLine on.
Screen lineLoop(App& app, int firstLine, LineMode mode) {
    Statement& statement = app.statement;
    const bool addMode = mode == LineMode::Add;
    const int capacity = lineCapacity(statement);
    if (firstLine < 1 || firstLine > capacity) {
        return Screen::MainMenu;
    }
    statement.lineCount = firstLine;
    for (;;) {
        // A new line starts from an empty slot, so nothing of an older statement shows
        // through a line left half-typed.
        TransactionLine& line = statement.lines[statement.lineCount];
        line = TransactionLine{};
        readTransactionLine(app, line, statement.lineCount);

        app.writeAt(25, 1, kAddAnotherQuestion);
        const Answer answer = askYesNo(app, EscapeKey::Answers);
        if (answer == Answer::Escape) {
            return Screen::MainMenu;
        }
        if (answer == Answer::No) {
            if (addMode) {
                app.resetInputLimit();
            } else {
                askOwnComment(app);
            }
            return Screen::Review;
        }
        if (statement.lineCount >= capacity) {
            app.beep();
            if (addMode) {
                clearLowerRows(app);
                app.writeAt(16, 1, kListFull);
                app.waitKey();
                return Screen::MainMenu;
            }
            askOwnComment(app);
            return Screen::Review;
        }
        ++statement.lineCount;
    }
}

}  // namespace

Screen newStatementEntry(App& app, const EntryRequest& request) {
    if (const auto* add = std::get_if<AddLines>(&request)) {
        return lineLoop(app, add->firstLine, LineMode::Add);
    }
    Statement& statement = app.statement;
    statement.listMode = "L";
    statement.maxLines = kMaxLines;
    const NewStatementMode mode = std::get<StartEntry>(request).newStatementMode;
    if (mode == NewStatementMode::CarryBalance) {
        app.writeAt(15, 1, MoneyFormat(statement.balanceForward, kCarriedBalancePicture));
        app.resetInputLimit();
        return lineLoop(app, 1, LineMode::NewStatement);
    }
    clearLowerRows(app);
    if (mode == NewStatementMode::Fresh) {
        statement.customerName = readCustomerField(app, 16, kCustomerNamePrompt);
        statement.customerStreet = readCustomerField(app, 18, kCustomerStreetPrompt);
        statement.customerCity = readCustomerField(app, 20, kCustomerCityPrompt);
        clearLowerRows(app);
    }
    askBalanceForward(app);
    return lineLoop(app, 1, LineMode::NewStatement);
}

}  // namespace quentaro
