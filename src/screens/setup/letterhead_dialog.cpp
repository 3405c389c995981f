// The letterhead chain behind key 1 of the setup menu: the letterhead question, the company
// lines, the print-style question and the four print-mode switches with their codes.
#include <array>
#include <cmath>
#include <string>

#include "console/line_editor.h"
#include "console/yes_no.h"
#include "model/numbers.h"
#include "setup/setup_keys.h"
#include "setup/setup_screens.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace {

constexpr const char* kLetterheadQuestion = "Do you want your company letterhead printed ? (Y/N) ";
constexpr const char* kPrintStyleRow1 =
    "Do you want your company name and address printed in expanded and condensed";
constexpr const char* kPrintStyleRow2 = "characters? (Y/N)  (For dot matrix printers only)";

struct CompanyLine {
    const char* prompt;
    std::string SetupRecord::*field;
    SetupField changed;
};

constexpr std::array<CompanyLine, 4> kCompanyLines{{
    {"Enter your company name: ", &SetupRecord::companyName, SetupField::CompanyName},
    {"Enter your company street address: ", &SetupRecord::companyStreet, SetupField::CompanyStreet},
    {"Enter your company City, State, and Zip Code: ", &SetupRecord::companyCity,
     SetupField::CompanyCity},
    {"Enter your company Phone number: ", &SetupRecord::companyPhone, SetupField::CompanyPhone},
}};

struct PrintSwitch {
    const char* question;
    std::string SetupRecord::*flag;
    SetupField flagChanged;
    const char* codePrompt;
    std::int16_t SetupRecord::*code;
    SetupField codeChanged;
};

constexpr std::array<PrintSwitch, 4> kPrintSwitches{{
    {"Does your printer use ESC (27) before starting expanded print (Y/N): ",
     &SetupRecord::escBeforeExpandStart, SetupField::EscBeforeExpandStart,
     "Enter the decimal code to start expanded print: ", &SetupRecord::expandStartCode,
     SetupField::ExpandStartCode},
    {"Does your printer use ESC (27) before ending expanded print (Y/N): ",
     &SetupRecord::escBeforeExpandStop, SetupField::EscBeforeExpandStop,
     "Enter the decimal code to stop expanded print: ", &SetupRecord::expandStopCode,
     SetupField::ExpandStopCode},
    {"Does your printer use ESC (27) before starting condensed print (Y/N): ",
     &SetupRecord::escBeforeCondenseStart, SetupField::EscBeforeCondenseStart,
     "Enter the decimal code to start condensed print: ", &SetupRecord::condenseStartCode,
     SetupField::CondenseStartCode},
    {"Does your printer use ESC (27) before ending condensed print (Y/N): ",
     &SetupRecord::escBeforeCondenseStop, SetupField::EscBeforeCondenseStop,
     "Enter the decimal code to stop condensed print: ", &SetupRecord::condenseStopCode,
     SetupField::CondenseStopCode},
}};

// Step 1. True: go on with the company lines; false: the dialog is over and `next` is set.
bool askLetterhead(App& app, Screen& next) {
    clearSetupScreen(app);
    app.write(kLetterheadQuestion);
    app.newLine();
    // The flag keeps the answer as typed, "y" or "Y"; Escape leaves it as it was.
    std::string typed;
    const Answer answer = askYesNo(app, EscapeKey::Answers, {}, &typed);
    if (answer == Answer::Escape) {
        next = Screen::MainMenu;
        return false;
    }
    app.setup.letterheadFlag = typed;
    app.setupChanges.mark(SetupField::LetterheadFlag);
    if (answer == Answer::Yes) {
        return true;
    }
    saveSetupFile(app);
    next = Screen::MainMenu;
    return false;
}

// Step 2. Escape in the line editor throws Abort; the lines answered before stay changed.
void askCompanyLines(App& app) {
    clearSetupScreen(app);
    for (const CompanyLine& line : kCompanyLines) {
        app.write(line.prompt);
        LineEditor(app);
        app.setup.*line.field = app.inputText;
        app.setupChanges.mark(line.changed);
        app.newLine();
    }
}

// Step 3: a wrong key beeps and the question is drawn again.
Answer askPrintStyle(App& app) {
    return askYesNo(app, EscapeKey::Answers, [&app] {
        clearSetupScreen(app);
        app.write(kPrintStyleRow1);
        app.newLine();
        app.write(kPrintStyleRow2);
    });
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
            app.setupChanges.mark(printSwitch.codeChanged);
            return;
        }
        app.beep();
        clearSetupScreen(app);
        app.write(printSwitch.question);
        app.newLine();
    }
}

// One row of step 4. False: Escape, the flag is left as it was.
bool askPrintSwitch(App& app, const PrintSwitch& printSwitch) {
    const Answer answer = askYesNo(app, EscapeKey::Answers, [&app, &printSwitch] {
        clearSetupScreen(app);
        app.write(printSwitch.question);
        app.newLine();
    });
    if (answer == Answer::Escape) {
        return false;
    }
    // The escape flags are kept in upper case whatever the case of the key.
    app.setup.*printSwitch.flag = answer == Answer::Yes ? "Y" : "N";
    app.setupChanges.mark(printSwitch.flagChanged);
    askCode(app, printSwitch);
    return true;
}

}  // namespace

Screen letterheadDialog(App& app) {
    Screen next = Screen::MainMenu;
    if (!askLetterhead(app, next)) {
        return next;
    }
    askCompanyLines(app);
    const Answer style = askPrintStyle(app);
    if (style == Answer::Escape) {
        return Screen::MainMenu;
    }
    if (style == Answer::No) {
        for (const PrintSwitch& printSwitch : kPrintSwitches) {
            app.setup.*printSwitch.flag = "";
            app.setup.*printSwitch.code = 0;
            app.setupChanges.mark(printSwitch.flagChanged);
            app.setupChanges.mark(printSwitch.codeChanged);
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
