// The top-of-form question (key 4 of the setup menu): an inch of paper above each copy.
#include "console/yes_no.h"
#include "setup/setup_keys.h"
#include "setup/setup_screens.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace {

constexpr const char* kTopOfFormQuestion =
    "Do you want an inch (6 lines) printed at the top of statement ? (Y/N)";

}  // namespace

Screen topOfFormQuestion(App& app) {
    // Escape is no answer here; a wrong key beeps and the question is drawn again.
    const Answer answer = askYesNo(app, EscapeKey::Beeps, [&app] {
        clearSetupScreen(app);
        app.write(kTopOfFormQuestion);
        app.newLine();
    });
    app.setup.topInchFlag = answer == Answer::Yes ? 1.0f : 0.0f;
    app.setupChanges.mark(SetupField::TopInchFlag);
    saveSetupFile(app);
    return Screen::SetupMenu;
}

}  // namespace quentaro
