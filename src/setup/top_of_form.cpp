// The top-of-form question (key 4 of the setup menu): an inch of paper above each copy.
#include <string>

#include "files/setup_file.h"
#include "setup/setup_keys.h"
#include "setup/setup_screens.h"

namespace quentaro {

namespace {

constexpr const char* kTopOfFormQuestion =
    "Do you want an inch (6 lines) printed at the top of statement ? (Y/N)";

}  // namespace

Screen topOfFormQuestion(App& app) {
    for (;;) {
        clearSetupScreen(app);
        app.write(kTopOfFormQuestion);
        app.newLine();
        const std::string key = upperKey(app.waitKey());
        if (key == "Y" || key == "N") {
            app.setup.topInchFlag = key == "Y" ? 1.0f : 0.0f;
            saveSetupFile(app);
            return Screen::SetupMenu;
        }
        app.beep();
    }
}

}  // namespace quentaro
