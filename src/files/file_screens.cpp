#include "files/file_screens.h"

#include "console/line_editor.h"
#include "console/yes_no.h"
#include "files/directory.h"
#include "files/statement_file.h"

namespace quentaro {

namespace {

constexpr const char* kDeleteQuestion = "Delete any files ? (Y/N)";
constexpr const char* kDeletePrompt = "Enter FILENAME to delete: ";

}  // namespace

Screen loadCommand(App& app) {
    app.errorTrapArmed = true;
    askStatementFileName(app);
    loadStatement(app);
    return Screen::Review;
}

Screen saveCommand(App& app) {
    askStatementFileName(app);
    saveStatement(app);
    return Screen::MainMenu;
}

Screen showDirectoryScreen(App& app) {
    // A wrong key beeps and the whole screen is drawn again, listing and all.
    auto draw = [&app] {
        app.clearScreen();
        app.write(equalsLine());
        app.newLine();
        listDirectory(app);
        app.write(equalsLine());
        app.newLine();
        app.write(kDeleteQuestion);
        app.newLine();
    };
    while (true) {
        if (askYesNo(app, EscapeKey::Answers, draw) != Answer::Yes) {
            return Screen::MainMenu;
        }
        app.write(kDeletePrompt);
        LineEditor(app);
        app.files.deleteFileName = app.inputText;
        if (isProtectedName(app.files.deleteFileName)) {
            app.beep();
            continue;
        }
        app.errorTrapArmed = true;
        deleteFiles(app.workDir, app.files.deleteFileName);
    }
}

}  // namespace quentaro
