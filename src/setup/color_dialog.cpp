// The colour dialog (F4 at the main menu).
#include "files/setup_file.h"
#include "setup/setup_screens.h"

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
    // Whatever key comes is the new code; an unknown one changes no pair but is saved.
    app.setup.colorScheme = app.waitKey();
    app.setupChanges.mark(SetupField::ColorScheme);
    applyColorScheme(app, app.setup.colorScheme);
    app.clearScreen();
    app.setColor(app.colors.normal);
    app.clearScreen();
    saveSetupFile(app);
    return Screen::MainMenu;
}

}  // namespace quentaro
