// The disclaimer editor (key 3 of the setup menu).
#include <array>
#include <string>

#include "console/line_editor.h"
#include "console/terminal.h"
#include "console/text.h"
#include "setup/setup_keys.h"
#include "setup/setup_screens.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace {

constexpr std::uint8_t kInputMarker = 16;
// The disclaimer lines are typed from column 2 up to this limit: 77 characters.
constexpr int kDisclaimerMaxColumn = 80;

constexpr std::array<const char*, 4> kLinePrompts{
    "Enter line 1 of 4 for disclaimer or [ENTER] for none:",
    "Enter line 2 of 4 for disclaimer or [ENTER] for none:",
    "Enter line 3 of 4 for disclaimer or [ENTER] for none:",
    "Enter line 4 of 4 for disclaimer or [ENTER] for none:",
};

std::array<std::string*, 4> disclaimerLines(SetupRecord& setup) {
    return {&setup.disclaimer1, &setup.disclaimer2, &setup.disclaimer3, &setup.disclaimer4};
}

void emptyDisclaimer(App& app) {
    for (std::string* line : disclaimerLines(app.setup)) {
        line->clear();
    }
    for (SetupField field : {SetupField::Disclaimer1, SetupField::Disclaimer2,
                             SetupField::Disclaimer3, SetupField::Disclaimer4}) {
        app.setupChanges.mark(field);
    }
}

void drawDisclaimerMenu(App& app) {
    clearSetupScreen(app);
    // Only line 1 decides whether a disclaimer exists.
    const bool present = !app.setup.disclaimer1.empty();
    int row = 1;
    if (present) {
        app.writeAt(row, 1, "Your current statement at the bottom of form reads:");
        row = 3;
        for (const std::string* line : disclaimerLines(app.setup)) {
            app.screen.locate(row++, 1);
            app.writeStored(*line);
        }
        row = 8;
    }
    app.writeAt(row++, 1, "DISCLAIMER STATEMENT");
    app.writeAt(row++, 1, "--------------------------------------------------------");
    app.writeAt(row++, 1, "Press [N] to type new disclaimer");
    if (present) {
        app.writeAt(row++, 1, "Press [D] to delete existing disclaimer");
        app.writeAt(row, 1, "Press [ESC] if existing disclaimer is ok");
    } else {
        app.writeAt(row, 1, "Press [ESC] if no disclaimer needed");
    }
    app.newLine();
}

// Escape in the line editor throws Abort: the lines stored so far stay, nothing is saved.
void typeDisclaimer(App& app) {
    clearSetupScreen(app);
    app.inputMaxColumn = kDisclaimerMaxColumn;
    const auto lines = disclaimerLines(app.setup);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        app.write(kLinePrompts[n]);
        app.newLine();
        app.screen.writeGlyph(kInputMarker);
        LineEditor(app);
        *lines[n] = app.inputText;
        app.newLine();
    }
    app.resetInputLimit();
}

}  // namespace

Screen disclaimerEditor(App& app) {
    for (;;) {
        drawDisclaimerMenu(app);
        const std::string key = upperCase(app.waitKey());
        if (key == keys::kEscape) {
            return Screen::SetupMenu;
        }
        if (key == "N") {
            emptyDisclaimer(app);
            typeDisclaimer(app);
            saveSetupFile(app);
            return Screen::SetupMenu;
        }
        if (key == "D") {
            emptyDisclaimer(app);
            saveSetupFile(app);
            return Screen::SetupMenu;
        }
        app.beep();
    }
}

}  // namespace quentaro
