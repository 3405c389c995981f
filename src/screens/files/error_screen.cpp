#include "files/error_screen.h"

#include "console/line_editor.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr const char* kErrorText = "Error No.";
constexpr const char* kErrorPrompt = "has occured. [ENTER] for menu: ";

}  // namespace

Screen showErrorScreen(App& app) {
    app.clearScreen();
    app.writeAt(25, 1, kErrorText + GeneralNumberFormat(app.errorNumber) + kErrorPrompt);
    readStandardLine(app, "", true, true);
    app.errorNumber = 0;
    return Screen::MainMenu;
}

}  // namespace quentaro
