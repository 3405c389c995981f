// The setup menu reached with F5.
#include <array>

#include "console/terminal.h"
#include "setup/setup_keys.h"
#include "setup/setup_screens.h"

namespace quentaro {

namespace {

constexpr std::array<const char*, 6> kSetupMenuRows{
    "1) Letter Head",
    "2) Return to Menu",
    "3) Disclaimer",
    "4) Set space at top of form",
    "----------------------------",
    "[Press 1-4]",
};

}  // namespace

Screen showSetupMenu(App& app) {
    clearSetupScreen(app);
    for (const char* row : kSetupMenuRows) {
        app.write(row);
        app.newLine();
    }
    for (;;) {
        const std::string key = app.waitKey();
        if (key == keys::kEscape || key == "2") {
            return Screen::MainMenu;
        }
        if (key == "1") {
            return Screen::LetterheadDialog;
        }
        if (key == "3") {
            return Screen::DisclaimerEditor;
        }
        if (key == "4") {
            return Screen::TopOfForm;
        }
        app.beep();
    }
}

}  // namespace quentaro
