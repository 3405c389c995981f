// The letterhead chain behind key 1 of the setup menu: the letterhead question, the company
// lines, the print-style question and the four print-mode switches with their codes.
#include <array>
#include <cmath>
#include <string>

#include "console/line_editor.h"
#include "console/terminal.h"
#include "files/setup_file.h"
#include "model/numbers.h"
#include "setup/setup_keys.h"
#include "setup/setup_screens.h"

namespace quentaro {

namespace {

constexpr const char* kLetterheadQuestion = "Do you want your company letterhead printed ? (Y/N) ";
constexpr const char* kPrintStyleRow1 =
    "Do you want your company name and address printed in expanded and condensed";
constexpr const char* kPrintStyleRow2 = "characters? (Y/N)  (For dot matrix printers only)";

struct CompanyLine {
    const char* prompt;
    std::string SetupRecord::*field;
};

constexpr std::array<CompanyLine, 4> kCompanyLines{{
    {"Enter your company name: ", &SetupRecord::companyName},
    {"Enter your company street address: ", &SetupRecord::companyStreet},
    {"Enter your company City, State, and Zip Code: ", &SetupRecord::companyCity},
    {"Enter your company Phone number: ", &SetupRecord::companyPhone},
}};

struct PrintSwitch {
    const char* question;
    std::string SetupRecord::*flag;
    const char* codePrompt;
    std::int16_t SetupRecord::*code;
};

constexpr std::array<PrintSwitch, 4> kPrintSwitches{{
    {"Does your printer use ESC (27) before starting expanded print (Y/N): ",
     &SetupRecord::escBeforeExpandStart,
     "Enter the decimal code to start expanded print: ", &SetupRecord::expandStartCode},
    {"Does your printer use ESC (27) before ending expanded print (Y/N): ",
     &SetupRecord::escBeforeExpandStop,
     "Enter the decimal code to stop expanded print: ", &SetupRecord::expandStopCode},
    {"Does your printer use ESC (27) before starting condensed print (Y/N): ",
     &SetupRecord::escBeforeCondenseStart,
     "Enter the decimal code to start condensed print: ", &SetupRecord::condenseStartCode},
    {"Does your printer use ESC (27) before ending condensed print (Y/N): ",
     &SetupRecord::escBeforeCondenseStop,
     "Enter the decimal code to stop condensed print: ", &SetupRecord::condenseStopCode},
}};

// Step 1. True: go on with the company lines; false: the dialog is over and `next` is set.
bool askLetterhead(App& app, Screen& next) {
    clearSetupScreen(app);
    app.write(kLetterheadQuestion);
    app.newLine();
    const std::string remembered = app.setup.letterheadFlag;
    for (;;) {
        const std::string key = app.waitKey();
        app.setup.letterheadFlag = key;
        if (key == keys::kEscape) {
            app.setup.letterheadFlag = remembered;
            next = Screen::MainMenu;
            return false;
        }
        if (key == "Y" || key == "y") {
            return true;
        }
        if (key == "N" || key == "n") {
            saveSetupFile(app);
            next = Screen::MainMenu;
            return false;
        }
        app.beep();
    }
}

// Step 2. Escape in the line editor throws Abort; the lines answered before stay changed.
void askCompanyLines(App& app) {
    clearSetupScreen(app);
    for (const CompanyLine& line : kCompanyLines) {
        app.write(line.prompt);
        LineEditor(app);
        app.setup.*line.field = app.inputText;
        app.newLine();
    }
}

// Step 3: "Y", "N" or Escape.
std::string askPrintStyle(App& app) {
    for (;;) {
        clearSetupScreen(app);
        app.write(kPrintStyleRow1);
        app.newLine();
        app.write(kPrintStyleRow2);
        const std::string key = upperKey(app.waitKey());
        if (key == keys::kEscape || key == "Y" || key == "N") {
            return key;
        }
        app.beep();
    }
}

// A code the printer can receive as one byte: the rounded value lies in 0..255.
bool isPrinterByte(double rounded) {
    return rounded >= 0 && rounded <= 255;
}

// The code prompt on row 3 under the question; a code that is no byte beeps and is asked again.
void askCode(App& app, const PrintSwitch& printSwitch) {
    for (;;) {
        app.newLine();
        app.write(printSwitch.codePrompt);
        LineEditor(app);
        const double value = parseTypedNumber(app.inputText);
        if (isPrinterByte(std::nearbyint(value))) {
            app.setup.*printSwitch.code = toInteger16(value);
            return;
        }
        app.beep();
        clearSetupScreen(app);
        app.write(printSwitch.question);
        app.newLine();
    }
}

// One row of step 4. False: Escape, the flag has its remembered value back.
bool askPrintSwitch(App& app, const PrintSwitch& printSwitch) {
    std::string& flag = app.setup.*printSwitch.flag;
    const std::string remembered = flag;
    for (;;) {
        clearSetupScreen(app);
        app.write(printSwitch.question);
        app.newLine();
        const std::string key = upperKey(app.waitKey());
        flag = key;
        if (key == keys::kEscape) {
            flag = remembered;
            return false;
        }
        if (key == "Y" || key == "N") {
            askCode(app, printSwitch);
            return true;
        }
        app.beep();
    }
}

}  // namespace

Screen letterheadDialog(App& app) {
    Screen next = Screen::MainMenu;
    if (!askLetterhead(app, next)) {
        return next;
    }
    askCompanyLines(app);
    const std::string style = askPrintStyle(app);
    if (style == keys::kEscape) {
        return Screen::MainMenu;
    }
    if (style == "N") {
        for (const PrintSwitch& printSwitch : kPrintSwitches) {
            app.setup.*printSwitch.flag = "";
            app.setup.*printSwitch.code = 0;
        }
        saveSetupFile(app);
        return Screen::SetupMenu;
    }
    for (const PrintSwitch& printSwitch : kPrintSwitches) {
        if (!askPrintSwitch(app, printSwitch)) {
            return Screen::MainMenu;
        }
    }
    saveSetupFile(app);
    return Screen::SetupMenu;
}

}  // namespace quentaro
