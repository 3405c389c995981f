// The review screen: the statement a page at a time with running balances, the comment on
// the last page and the command bar.
#include <string>
#include <string_view>

#include "console/text.h"
#include "entry/entry_common.h"
#include "entry/entry_screens.h"
#include "model/balance.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr std::string_view kBalanceForwardLabel = "Balance Forward";
constexpr std::string_view kCommandBar =
    "  Edit Transact   Edit Other   Add Transact   Del Transact                    ";
constexpr std::string_view kMenuLabel = "Menu";
constexpr std::string_view kNextScreenLabel = "Next Screen";

void drawPageHeading(App& app) {
    app.clearScreen();
    app.setColor(app.colors.normal);
    app.writeAt(1, 1, "ITEM#");
    app.writeAt(1, 7, "DATE");
    app.writeAt(1, 16, "INVOICE");
    app.writeAt(1, 28, "DESCRIPTION");
    app.writeAt(1, 48, "CHARGES");
    app.writeAt(1, 60, "CREDITS");
    app.writeAt(1, 73, "BALANCE");
    app.setColor(app.colors.frame);
    app.writeAt(2, 1, doubleLine());
    app.writeAt(24, 1, doubleLine());
    app.setColor(app.colors.normal);
}

// Blanks up to column c; from column c or beyond, column c of the next row.
void advanceToColumn(App& app, int column) {
    if (app.screen.cursorColumn() >= column) {
        app.newLine();
    }
    while (app.screen.cursorColumn() < column) {
        app.screen.writeChar(' ');
    }
}

// A line whose charge and credit are both 0 is an empty row. Any other amount, a negative
// one too, stands in its column, because it counts in the balances.
void listLine(App& app, int i) {
    Statement& statement = app.statement;
    evaluateLineBalance(statement, i);
    const TransactionLine& line = statement.lines[i];
    const bool hasCharge = line.lineCharge != 0;
    const bool hasCredit = line.lineCredit != 0;
    if (hasCharge || hasCredit) {
        app.write(GeneralNumberFormat(i));
        advanceToColumn(app, 6);
        app.writeStored(line.lineDate);
        advanceToColumn(app, 16);
        app.writeStored(line.lineInvoice);
        advanceToColumn(app, 24);
        app.writeStored(line.lineDescription);
        if (hasCharge) {
            advanceToColumn(app, 44);
            app.write(MoneyFormat(line.lineCharge, kMoney8));
        }
        if (hasCredit) {
            advanceToColumn(app, 56);
            app.write(MoneyFormat(line.lineCredit, kMoney8));
        }
        advanceToColumn(app, 69);
        app.write(MoneyFormat(line.lineBalance, kMoney8));
    }
    app.newLine();
}

bool endsPage(const Statement& statement, int i, int count) {
    return (i == 15 && statement.listMode == "L") || i == 30 || i == kMaxLines || i == count;
}

// Lists from line `first` to the page end; listIndex is the last line listed.
void listPage(App& app, int first) {
    const int count = linesInUse(app.statement);
    app.entry.listIndex = first;
    if (count == 0) {
        return;
    }
    for (int i = first;; ++i) {
        app.entry.listIndex = i;
        listLine(app, i);
        if (endsPage(app.statement, i, count)) {
            return;
        }
    }
}

void endPage(App& app) {
    Statement& statement = app.statement;
    const int count = linesInUse(statement);
    const int listIndex = app.entry.listIndex;
    const bool lastPage = listIndex == count;
    const bool morePages = count > listIndex;

    statement.balanceForward = statement.savedBalanceForward;
    chooseComment(statement, statement.lines[listIndex].lineBalance);
    if (lastPage) {
        app.screen.locate(23, 1);
        app.writeStored(statement.commentLine);
    }
    flashStatusLine(app);

    app.setColor(app.colors.normal);
    app.writeAt(25, 1, kCommandBar);
    if (lastPage) {
        app.writeAt(25, 68, kMenuLabel);
    }
    if (morePages) {
        app.writeAt(25, 68, kNextScreenLabel);
    }
    app.setColor(app.colors.key);
    app.writeAt(25, 1, "E");
    app.writeAt(25, 17, "O");
    app.writeAt(25, 30, "A");
    app.writeAt(25, 45, "D");
    if (lastPage) {
        app.writeAt(25, 66, "M");
    } else if (morePages) {
        app.writeAt(25, 66, "N");
    }
    app.screen.setCursorVisible(false);
    app.setColor(app.colors.normal);
}

}  // namespace

Next showReviewScreen(App& app) {
    Statement& statement = app.statement;
    drawPageHeading(app);
    app.screen.setCursorVisible(false);
    app.writeAt(3, 24, kBalanceForwardLabel);
    app.writeAt(3, 68, MoneyFormat(statement.balanceForward, kMoney9));
    app.newLine();
    listPage(app, 1);
    for (;;) {
        endPage(app);
        // The keys are tested in this order; N, M and Escape lead on to the next page while
        // there is one.
        bool nextPage = false;
        while (!nextPage) {
            const int count = linesInUse(statement);
            const bool morePages = count > app.entry.listIndex;
            const bool lastPage = count == app.entry.listIndex;
            const std::string key = upperCase(app.waitKey());
            const bool isN = key == "N";
            const bool isM = key == "M" || key == keys::kEscape;
            if ((isN || isM) && morePages) {
                nextPage = true;
            } else if ((isN || isM) && lastPage) {
                return Screen::MainMenu;
            } else if (key == "E") {
                flashStatusLine(app);
                return Next::edit(EditRequest::AskItemNumber);
            } else if (key == "O") {
                return Next::edit(EditRequest::CustomerBlock);
            } else if (key == "A") {
                // The command key read, as the main menu keeps its own.
                app.menuKey = "A";
                const int firstLine = statement.lineCount + 1;
                if (firstLine <= lineCapacity(statement)) {
                    app.clearScreen();
                    return Next::newStatement(AddLines{firstLine});
                }
                app.beep();
                return Screen::MainMenu;
            } else if (key == "D") {
                return Screen::DeleteLine;
            } else {
                app.beep();
            }
        }
        statement.balanceForward = 0;
        drawPageHeading(app);
        app.screen.locate(3, 1);
        listPage(app, app.entry.listIndex + 1);
    }
}

}  // namespace quentaro
