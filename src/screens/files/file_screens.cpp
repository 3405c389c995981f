#include "files/file_screens.h"

#include <optional>
#include <string>

#include "console/line_editor.h"
#include "console/run_error.h"
#include "console/yes_no.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "storage/directory.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace {

constexpr const char* kDeleteQuestion = "Delete any files ? (Y/N)";
constexpr const char* kDeletePrompt = "Enter FILENAME to delete: ";
constexpr const char* kChangedQuestion = "File changed since it was loaded. Save over it? (Y/N)";

std::string deleteCountQuestion(std::size_t count) {
    return "Delete " + std::to_string(count) + " files? (Y/N)";
}

}  // namespace

Screen loadCommand(App& app) {
    app.errorTrapArmed = true;
    askStatementFileName(app);
    loadStatement(app);
    return Screen::Review;
}

Screen saveCommand(App& app) {
    // The setup file and the program's own files are never replaced by a statement.
    for (;;) {
        askStatementFileName(app);
        if (!isProtectedSaveName(app.workDir, app.files.statementFileName)) {
            break;
        }
        app.beep();
    }
    std::optional<FileIdentity> accepted;
    while (const std::optional<FileIdentity> changed = saveStatement(app, accepted)) {
        // Another program has saved the file since this one loaded or saved it.
        if (askOnStatusLine(app, kChangedQuestion) != Answer::Yes) {
            return Screen::MainMenu;
        }
        accepted = *changed;
    }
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
        app.files.deleteFileName = trimmedFileName(app.inputText);
        if (isProtectedName(app.files.deleteFileName)) {
            app.beep();
            continue;
        }
        app.errorTrapArmed = true;
        const DeletePlan plan = planDelete(app.workDir, app.files.deleteFileName);
        if (plan.files.empty()) {
            if (plan.protectedMatches > 0) {
                app.beep();  // only protected files match: refused as their names are
                continue;
            }
            throw RunError(kErrorFileNotFound);
        }
        if (plan.files.size() > 1) {
            const Answer answer = askOnStatusLine(app, deleteCountQuestion(plan.files.size()));
            if (answer == Answer::Escape) {
                return Screen::MainMenu;
            }
            if (answer == Answer::No) {
                continue;
            }
        }
        if (deletePlannedFiles(plan) == 0) {
            throw RunError(kErrorFileNotFound);  // removed meanwhile by someone else
        }
    }
}

}  // namespace quentaro
