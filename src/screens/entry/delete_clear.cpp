// Deleting one line from the review, and the clear-data screen of the main menu.
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "entry/entry_common.h"
#include "entry/entry_screens.h"
#include "model/balance.h"
#include "model/number_input.h"

namespace quentaro {

namespace {

constexpr std::string_view kDeletePrompt = " Enter Transaction To Delete or [0] for Menu: ";
constexpr std::string_view kClearEverything = "[1] Clear entire statement";
constexpr std::string_view kClearCarryBalance =
    "[2] Clear statement, retain name and address, set bal. forward=final bal.";
constexpr std::string_view kClearZeroBalance =
    "[3] Clear statement, retain name and address, set bal. forward=zero";
constexpr std::string_view kPressOneToThree = "[Press 1-3]";

void drawClearDataScreen(App& app) {
    app.clearScreen();
    app.setColor(app.colors.frame);
    app.writeAt(1, 1, "\xDA" + std::string(78, '\xC4') + "\xBF");
    for (int row = 2; row <= 8; ++row) {
        app.writeAt(row, 1, "\xB3");
        app.writeAt(row, 80, "\xB3");
    }
    app.writeAt(9, 1, "\xC0" + std::string(78, '\xC4') + "\xD9");
    app.setColor(app.colors.normal);
    app.writeAt(3, 3, kClearEverything);
    app.writeAt(5, 3, kClearCarryBalance);
    app.writeAt(7, 3, kClearZeroBalance);
    app.setColor(app.colors.key);
    app.writeAt(3, 4, "1");
    app.writeAt(5, 4, "2");
    app.writeAt(7, 4, "3");
    app.setColor(app.colors.normal);
    app.writeAt(11, 33, kPressOneToThree);
    app.setColor(app.colors.key);
    app.writeAt(11, 40, "1");
    app.writeAt(11, 42, "3");
    app.setColor(app.colors.normal);
}

// Options 2 and 3: the customer block, the own comment, listMode and maxLines stay; the main
// menu starts the new statement at once.
Next clearLines(App& app, double balanceForward, NewStatementMode mode) {
    clearLinesKeepingCustomer(app.statement, balanceForward);
    app.entry.listIndex = 0;
    return Next::mainMenuStarting(StartEntry{mode});
}

// Option 1: every variable back to the value it has when the program starts.
void resetProgramState(App& app) {
    app.statement = Statement{};
    app.setup = SetupRecord{};
    app.setupChanges.clear();
    app.colors = ColorScheme{};
    app.inputText.clear();
    app.resetInputLimit();
    app.inputStartCol = 1;
    app.menuKey.clear();
    app.currentLine = 1;
    app.errorTrapArmed = false;
    app.errorNumber = 0;
    app.entry = EntryState{};
    app.print = PrintState{};
    // The statement files seen in this run stay known, so that a save still asks before it
    // replaces what another program has saved there since.
    auto seenFiles = std::move(app.files.seenFiles);
    app.files = FileState{};
    app.files.seenFiles = std::move(seenFiles);
}

}  // namespace

Screen deleteLineScreen(App& app) {
    Statement& statement = app.statement;
    const int count = linesInUse(statement);
    int deleteLine = 0;
    for (;;) {
        flashStatusLine(app);
        app.screen.locate(25, 1);
        double typed = readStandardNumber(app, kDeletePrompt, true, false);
        if (typed == 0) {
            return Screen::MainMenu;
        }
        if (typed >= 1 && typed <= count && isWholeNumber(typed)) {
            deleteLine = int(typed);
            break;
        }
        app.beep();
    }
    // Every later line moves up one slot; the slot after slot 36 is an empty line.
    statement.lines[deleteLine] = TransactionLine{};
    for (int i = deleteLine; i <= count; ++i) {
        statement.lines[i] = i < kMaxLines ? statement.lines[i + 1] : TransactionLine{};
    }
    statement.lineCount = count - 1;
    return Screen::Review;
}

Next clearDataScreen(App& app) {
    drawClearDataScreen(app);
    for (;;) {
        std::string key = app.waitKey();
        if (key == keys::kEscape) {
            return Screen::MainMenu;
        }
        if (key == "1") {
            resetProgramState(app);
            return Screen::Initialise;
        }
        if (key == "2") {
            // A statement without lines closes at its balance forward.
            return clearLines(app, closingBalance(app.statement), NewStatementMode::CarryBalance);
        }
        if (key == "3") {
            return clearLines(app, 0, NewStatementMode::KeepCustomer);
        }
        app.beep();
    }
}

}  // namespace quentaro
