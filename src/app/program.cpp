#include "app/program.h"

#include <array>
#include <utility>

#include "console/run_error.h"
#include "entry/entry_screens.h"
#include "files/file_screens.h"
#include "info/info_screens.h"
#include "print/print_screens.h"
#include "setup/setup_screens.h"

namespace quentaro {

using ScreenFunction = Screen (*)(App&);

namespace {

// Placeholder until the hub's screens are written.
Screen exitProgram(App&) { return Screen::Exit; }

// One entry per Screen id, in the order of the enum.
constexpr std::array<std::pair<Screen, ScreenFunction>, 22> kScreens{{
    {Screen::Initialise, initialiseProgram},
    {Screen::MainMenu, showMainMenu},
    {Screen::Idle, showIdleScreen},
    {Screen::Quit, quitDialog},
    {Screen::NewStatement, newStatementEntry},
    {Screen::Review, showReviewScreen},
    {Screen::Edit, showEditScreen},
    {Screen::DeleteLine, deleteLineScreen},
    {Screen::ClearData, clearDataScreen},
    {Screen::Print, printCommand},
    {Screen::FormFeed, formFeedCommand},
    {Screen::Load, loadCommand},
    {Screen::Save, saveCommand},
    {Screen::Directory, showDirectoryScreen},
    {Screen::ErrorScreen, showErrorScreen},
    {Screen::ColorDialog, chooseColorScheme},
    {Screen::SetupMenu, showSetupMenu},
    {Screen::LetterheadDialog, letterheadDialog},
    {Screen::DisclaimerEditor, disclaimerEditor},
    {Screen::TopOfForm, topOfFormQuestion},
    {Screen::Help, showHelpPages},
    {Screen::Exit, exitProgram},
}};

ScreenFunction screenFunction(Screen id) {
    for (const auto& [screen, function] : kScreens) {
        if (screen == id) {
            return function;
        }
    }
    return exitProgram;
}

}  // namespace

int runScreens(App& app, Screen first) {
    Screen next = first;
    while (next != Screen::Exit) {
        try {
            next = screenFunction(next)(app);
        } catch (const Abort&) {
            next = Screen::MainMenu;
        } catch (const RunError& error) {
            if (app.errorTrapArmed) {
                app.errorNumber = error.number;
                next = Screen::ErrorScreen;
            } else {
                reportFatalError(app, error.number);
                app.exitStatus = 1;
                next = Screen::Exit;
            }
        }
    }
    return app.exitStatus;
}

int runProgram(App& app) {
    showStartupNotice(app);
    return runScreens(app, Screen::Initialise);
}

Screen initialiseProgram(App&) { return Screen::MainMenu; }
Screen showMainMenu(App&) { return Screen::Exit; }
Screen showIdleScreen(App&) { return Screen::MainMenu; }
Screen quitDialog(App&) { return Screen::Exit; }
void reportFatalError(App&, int) {}

}  // namespace quentaro
