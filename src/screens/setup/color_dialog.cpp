// The colour dialog (F4 at the main menu).
#include <string>

#include "setup/setup_screens.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace {

constexpr const char* kSchemeLines[] = {
    "[1] Monochrome monitor",
    "[2] Red/White/Blue",
    "[3] Blue/Yellow/White/Black",
};

}  // namespace

Screen chooseColorScheme(App& app) {
    int row = 12;
    for (const char* line : kSchemeLines) {
        app.writeAt(row++, 30, line);
    }
    // Only "1", "2" and "3" are schemes: another key beeps and is asked again, so that no
    // unknown code (a function key's zero byte) reaches the setup file. Escape leaves the
    // scheme as it was and saves nothing.
    for (;;) {
        const std::string key = app.waitKey();
        if (key == keys::kEscape) {
            return Screen::MainMenu;
        }
        if (applyColorScheme(app, key)) {
            app.setup.colorScheme = key;
            app.setupChanges.mark(SetupField::ColorScheme);
            break;
        }
        app.beep();
    }
    app.clearScreen();
    app.setColor(app.colors.normal);
    app.clearScreen();
    saveSetupFile(app);
    return Screen::MainMenu;
}

}  // namespace quentaro
