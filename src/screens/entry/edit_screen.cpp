// The edit screen: one field of the customer block, the balance forward, a line or the
// comment per visit, then back to the review.
#include <optional>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "entry/entry_common.h"
#include "entry/entry_screens.h"
#include "model/balance.h"
#include "model/number_input.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr std::string_view kItemNumberPrompt = "Enter Item Number to Edit or [0] Menu: ";
constexpr std::string_view kFieldNumberPrompt = "Enter Line Number to Change or [0] Menu: ";
constexpr std::string_view kEditTitle = "EDIT SCREEN";
constexpr std::string_view kLineNumberLabel = "Line No.";
constexpr std::string_view kNameLabel = "1) Customer's  Name: ";
constexpr std::string_view kStreetLabel = "2) Customer Address: ";
constexpr std::string_view kCityLabel = "3) City, State, Zip: ";
constexpr std::string_view kBalancePicture = "4) Balance Forward $$#####,.##";
constexpr std::string_view kDateLabel = "5) Date of Transaction ";
constexpr std::string_view kInvoiceLabel = "6) Invoice Number ";
constexpr std::string_view kDescriptionLabel = "7) Description ";
constexpr std::string_view kChargePicture = "8) Charges   $$#####,.##";
constexpr std::string_view kCreditPicture = "9) Credits   $$#####,.##";
constexpr std::string_view kCommentLabel = "1O) Comment: ";
constexpr std::string_view kNamePrompt = "1. Customer's  Name: ";
constexpr std::string_view kStreetPrompt = "2. Customer Address: ";
constexpr std::string_view kCityPrompt = "3. City, State, Zip: ";
constexpr std::string_view kBalancePrompt = "4. Balance Forward $ ";
constexpr std::string_view kDatePrompt = "5. Enter Date of Transaction (MM/DD/YY): ";
constexpr std::string_view kInvoicePrompt = "6. Enter New Invoice Number: ";
constexpr std::string_view kDescriptionPrompt = "Transaction Description ";
constexpr std::string_view kChargePrompt = "8. Enter Charge $ ";
constexpr std::string_view kCreditPrompt = "9. Enter Credit $ ";

// The item-number prompt: a whole number 1..lineCount is the line to edit; zero or less
// is the main menu.
bool askItemNumber(App& app) {
    const int count = linesInUse(app.statement);
    for (;;) {
        app.setColor(app.colors.key);
        app.screen.locate(25, 1);
        double item = readStandardNumber(app, kItemNumberPrompt, false, false);
        app.setColor(app.colors.normal);
        if (item <= 0) {
            app.currentLine = 0;
            return false;
        }
        if (item <= count && isWholeNumber(item)) {
            app.currentLine = int(item);
            return true;
        }
        app.beep();
        clearStatusLine(app);
    }
}

void drawFieldList(App& app) {
    const Statement& statement = app.statement;
    app.clearScreen();
    app.writeAt(1, 36, kEditTitle);
    const bool withLine = app.currentLine > 0;
    if (withLine) {
        app.writeAt(1, 65, kLineNumberLabel);
        app.write(GeneralNumberFormat(app.currentLine));
    }
    app.setColor(app.colors.normal);
    app.writeAt(3, 3, kNameLabel);
    app.writeStored(statement.customerName);
    app.writeAt(4, 3, kStreetLabel);
    app.writeStored(statement.customerStreet);
    app.writeAt(5, 3, kCityLabel);
    app.writeStored(statement.customerCity);
    app.writeAt(6, 3, MoneyFormat(statement.balanceForward, kBalancePicture));
    if (withLine) {
        const TransactionLine& line = statement.lines[app.currentLine];
        app.writeAt(7, 3, kDateLabel);
        app.writeStored(line.lineDate);
        app.writeAt(8, 3, kInvoiceLabel);
        app.writeStored(line.lineInvoice);
        app.writeAt(9, 3, kDescriptionLabel);
        app.writeStored(line.lineDescription);
        app.writeAt(10, 3, MoneyFormat(line.lineCharge, kChargePicture));
        app.writeAt(11, 3, MoneyFormat(line.lineCredit, kCreditPicture));
    }
    app.writeAt(12, 3, kCommentLabel);
    app.writeStored(statement.commentLine);
    app.newLine();
}

// Drawn after the field list, so it overwrites whatever stands in its cells.
void drawFrame(App& app) {
    app.setColor(app.colors.frame);
    app.writeAt(2, 1, "\xC9" + editFrameLine() + "\xBB");
    for (int row = 3; row <= 12; ++row) {
        app.writeAt(row, 1, "\xBA");
        app.writeAt(row, 79, "\xBA");
    }
    app.writeAt(13, 1, "\xC8" + editFrameLine() + "\xBC");
    app.setColor(app.colors.normal);
}

std::string readText(App& app) {
    LineEditor(app);
    return app.inputText;
}

// The amounts of the edit screen take any sign.
void readEditedAmount(App& app, std::string_view prompt, double& amount) {
    readAmount(app, 16, prompt, amount, AmountSign::Any);
}

}  // namespace

Screen showEditScreen(App& app, EditRequest request) {
    if (request == EditRequest::CustomerBlock) {
        app.currentLine = 0;
    } else if (!askItemNumber(app)) {
        return Screen::MainMenu;
    }
    Statement& statement = app.statement;
    drawFieldList(app);
    drawFrame(app);
    const bool withLine = app.currentLine > 0;
    for (;;) {
        flashStatusLine(app);
        app.setColor(app.colors.key);
        app.screen.locate(25, 1);
        double field = readStandardNumber(app, kFieldNumberPrompt, false, false);
        app.setColor(app.colors.normal);
        if (field == 0) {
            return Screen::MainMenu;
        }
        if (!(field >= 0 && field <= 10)) {
            app.beep();
            continue;
        }
        clearLowerRows(app);
        if (!isWholeNumber(field)) {
            return Screen::Review;
        }
        const int number = int(field);
        if (number >= 5 && number <= 9 && !withLine) {
            app.beep();
            continue;
        }
        TransactionLine& line = statement.lines[withLine ? app.currentLine : 0];
        switch (number) {
            case 1:
            case 2:
            case 3: {
                app.writeAt(16, 22, inputFrame());
                const std::string_view prompts[] = {kNamePrompt, kStreetPrompt, kCityPrompt};
                std::string* fields[] = {&statement.customerName, &statement.customerStreet,
                                         &statement.customerCity};
                app.writeAt(17, 1, prompts[number - 1]);
                *fields[number - 1] = readText(app);
                break;
            }
            case 4:
                readEditedAmount(app, kBalancePrompt, statement.balanceForward);
                statement.savedBalanceForward = statement.balanceForward;
                break;
            case 5:
                app.writeAt(16, 1, kDatePrompt);
                line.lineDate = readTextUnder(app, 51);
                break;
            case 6:
                app.writeAt(16, 1, kInvoicePrompt);
                line.lineInvoice = readTextUnder(app, 38);
                break;
            case 7:
                app.writeAt(20, 1, kDescriptionPrompt);
                app.writeAt(19, 25, descriptionFrame());
                app.screen.locate(20, 25);
                line.lineDescription = readTextUnder(app, 45);
                break;
            case 8:
                readEditedAmount(app, kChargePrompt, line.lineCharge);
                break;
            case 9:
                readEditedAmount(app, kCreditPrompt, line.lineCredit);
                break;
            case 10:
                askOwnComment(app);
                break;
        }
        return Screen::Review;
    }
}

}  // namespace quentaro
