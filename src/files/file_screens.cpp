#include "files/file_screens.h"

#include "console/line_editor.h"
#include "files/directory.h"
#include "files/statement_file.h"

namespace quentaro {

namespace {

constexpr const char* kDeleteQuestion = "Delete any files ? (Y/N)";
constexpr const char* kDeletePrompt = "Enter FILENAME to delete: ";

std::string upperCaseKey(std::string key) {
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return key;
}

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
    while (true) {
        app.clearScreen();
        app.write(equalsLine());
        app.newLine();
        listDirectory(app);
        app.write(equalsLine());
        app.newLine();
        app.write(kDeleteQuestion);
        app.newLine();
        const std::string key = upperCaseKey(app.waitKey());
        if (key == "N" || key == keys::kEscape) {
            return Screen::MainMenu;
        }
        if (key != "Y") {
            app.beep();
            continue;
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
