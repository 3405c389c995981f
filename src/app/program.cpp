#include "app/program.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app/banner.h"
#include "console/line_editor.h"
#include "console/run_error.h"
#include "console/text.h"
#include "entry/entry_screens.h"
#include "files/error_screen.h"
#include "files/file_screens.h"
#include "info/info_screens.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "model/version.h"
#include "print/print_screens.h"
#include "setup/setup_screens.h"
#include "storage/in_place_rewrite.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace {

// A screen as the loop calls it: with the Next that leads to it, which holds its request.
using ScreenFunction = Next (*)(App&, const Next&);

// A screen that takes no request.
template <auto screen>
Next plain(App& app, const Next&) {
    return screen(app);
}

Next exitProgram(App&, const Next&) {
    return Screen::Exit;
}

struct ScreenEntry {
    Screen id;
    ScreenFunction function;
};

// One entry per Screen id, in the order of the enum; each screen that takes a request gets it
// from the Next that leads to it.
constexpr std::array<ScreenEntry, std::size_t(Screen::Exit) + 1> kScreens{{
    {Screen::Initialise, plain<initialiseProgram>},
    {Screen::MainMenu,
     [](App& app, const Next& next) { return showMainMenu(app, next.startAtOnce()); }},
    {Screen::Idle, plain<showIdleScreen>},
    {Screen::Quit, plain<quitDialog>},
    {Screen::NewStatement,
     [](App& app, const Next& next) -> Next {
         return newStatementEntry(app, next.entryRequest());
     }},
    {Screen::Review, plain<showReviewScreen>},
    {Screen::Edit,
     [](App& app, const Next& next) -> Next { return showEditScreen(app, next.editRequest()); }},
    {Screen::DeleteLine, plain<deleteLineScreen>},
    {Screen::ClearData, plain<clearDataScreen>},
    {Screen::Print, plain<printCommand>},
    {Screen::FormFeed, plain<formFeedCommand>},
    {Screen::Load, plain<loadCommand>},
    {Screen::Save, plain<saveCommand>},
    {Screen::Directory, plain<showDirectoryScreen>},
    {Screen::ErrorScreen, plain<showErrorScreen>},
    {Screen::ColorDialog, plain<chooseColorScheme>},
    {Screen::SetupMenu, plain<showSetupMenu>},
    {Screen::LetterheadDialog, plain<letterheadDialog>},
    {Screen::DisclaimerEditor, plain<disclaimerEditor>},
    {Screen::TopOfForm, plain<topOfFormQuestion>},
    {Screen::Help, plain<showHelpPages>},
    {Screen::Exit, exitProgram},
}};

// A Screen id without its entry, or entries out of the enum's order, do not build (an entry
// left out leaves the last one with the id 0).
constexpr bool screensInEnumOrder() {
    for (std::size_t i = 0; i < kScreens.size(); ++i) {
        if (kScreens[i].id != Screen(i)) {
            return false;
        }
    }
    return true;
}
static_assert(screensInEnumOrder(), "kScreens needs one entry per Screen id, in enum order");

// ---- Main menu -------------------------------------------------------------------------

struct MenuItem {
    int row;
    int column;
    const char* text;
    char letter;
};

constexpr std::array<MenuItem, 6> kMenuItems{{
    {3, 4, " New Statement   ", 'N'},
    {4, 4, " Print Statement ", 'P'},
    {5, 4, " Load Statement  ", 'L'},
    {3, 40, " Edit Statement  ", 'E'},
    {4, 40, " Form Feed Paper ", 'F'},
    {5, 40, " Save Statement  ", 'S'},
}};

constexpr const char* kMenuTitle = "MENU";
constexpr const char* kFunctionKeyLine =
    "    Dir.      Quit      Clear Data      Color/Mono      Setup       Help   ";
constexpr std::array<std::pair<const char*, int>, 6> kFunctionKeyLabels{{
    {"F1", 5},
    {"F2", 15},
    {"F3", 25},
    {"F4", 41},
    {"F5", 57},
    {"F6", 69},
}};
constexpr const char* kCustomerLabel = "Customer  :  ";

constexpr int kIdleSeconds = 180;
constexpr int kSecondsPerDay = 24 * 60 * 60;

constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kLeftTee = '\xCC';
constexpr char kRightTee = '\xB9';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

struct Highlight {
    int row = 3;
    int column = 4;
};

const MenuItem& itemAt(const Highlight& highlight) {
    for (const MenuItem& item : kMenuItems) {
        if (item.row == highlight.row && item.column == highlight.column) {
            return item;
        }
    }
    return kMenuItems[0];
}

std::string boxRow(char left, char right) {
    return left + std::string(78, kHorizontal) + right;
}

void drawBox(App& app) {
    app.setColor(app.colors.frame);
    app.writeAt(2, 1, boxRow(kTopLeft, kTopRight));
    for (int row : {3, 4, 5, 7, 9, 10, 11}) {
        app.writeAt(row, 1, std::string(1, kVertical));
        app.writeAt(row, 80, std::string(1, kVertical));
    }
    app.writeAt(6, 1, boxRow(kLeftTee, kRightTee));
    app.writeAt(8, 1, boxRow(kLeftTee, kRightTee));
    app.writeAt(12, 1, boxRow(kBottomLeft, kBottomRight));
}

void drawItem(App& app, const MenuItem& item, ColorPair pair) {
    app.setColor(pair);
    app.writeAt(item.row, item.column, item.text);
}

bool hasCustomer(const Statement& statement) {
    return !statement.customerName.empty() || !statement.customerStreet.empty() ||
           !statement.customerCity.empty();
}

void drawCustomerBlock(App& app) {
    app.setColor(app.colors.normal);
    app.writeAt(9, 4, kCustomerLabel);
    const Statement& s = app.statement;
    int row = 9;
    for (const std::string* value : {&s.customerName, &s.customerStreet, &s.customerCity}) {
        app.screen.locate(row++, 16);
        app.write(" ");
        app.writeStored(*value);
        app.write(" ");
    }
}

void drawMainMenu(App& app) {
    app.resetInputLimit();
    app.setColor(app.colors.normal);
    app.clearScreen();
    app.writeAt(1, 38, kMenuTitle);
    app.writeAt(1, 69, formatDate(app.clock.today()));
    app.currentLine = 1;

    drawBox(app);
    for (const MenuItem& item : kMenuItems) {
        drawItem(app, item, &item == &kMenuItems[0] ? app.colors.select : app.colors.key);
    }

    app.setColor(app.colors.normal);
    app.writeAt(7, 4, kFunctionKeyLine);
    app.setColor(app.colors.key);
    for (const auto& [label, column] : kFunctionKeyLabels) {
        app.writeAt(7, column, label);
    }

    drawCustomerBlock(app);
    if (!hasCustomer(app.statement)) {
        drawBanner(app);
    }
}

int wholeSecondOfDay(App& app) {
    return static_cast<int>(std::floor(app.clock.secondsOfDay())) % kSecondsPerDay;
}

// Whole seconds since the idle mark; the time of day starts again at 0 at midnight.
int secondsSince(int mark, int now) {
    return ((now - mark) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
}

// Seconds until the whole second of the time of day reaches the idle mark plus 180; at least a
// millisecond, so that a wait always lets the clock reach that second.
double secondsUntilIdle(App& app, int idleMark) {
    double elapsed = app.clock.secondsOfDay() - idleMark;
    if (elapsed < 0) {
        elapsed += kSecondsPerDay;
    }
    return std::max(kIdleSeconds - elapsed, 0.001);
}

void placeCursor(App& app, const Highlight& highlight) {
    app.screen.locate(highlight.row, highlight.column);
    app.screen.setCursorVisible(false);
}

// Applies the navigation table; repaints the item left and then the item reached.
void moveHighlight(App& app, Highlight& highlight, const std::string& key) {
    Highlight next = highlight;
    if (key == keys::kUp || key == "8") {
        if (highlight.row == 3) {
            next.row = 5;
        } else if (key == keys::kUp) {
            next.row = highlight.row - 1;
        }
    } else if (key == keys::kDown) {
        next.row = highlight.row == 5 ? 3 : highlight.row + 1;
    } else if (key == keys::kLeft || key == keys::kRight) {
        next.column = highlight.column == 4 ? 40 : 4;
    }
    if (next.row == highlight.row && next.column == highlight.column) {
        return;
    }
    drawItem(app, itemAt(highlight), app.colors.key);
    drawItem(app, itemAt(next), app.colors.select);
    highlight = next;
}

Screen printRule(App& app) {
    app.setColor(app.colors.normal);
    if (app.statement.lineCount < 1) {
        app.beep();
        return Screen::MainMenu;
    }
    return Screen::Print;
}

Screen newStatementRule(App& app) {
    if (hasCustomer(app.statement)) {
        app.setColor(app.colors.normal);
        app.clearScreen();
        return Screen::ClearData;
    }
    return Screen::NewStatement;
}

Screen formFeedRule(App& app) {
    app.setColor(app.colors.normal);
    return Screen::FormFeed;
}

// F4 and F5: one clear in the pair in force, then the normal pair for the dialog.
Screen clearedForDialog(App& app, Screen dialog) {
    app.clearScreen();
    app.setColor(app.colors.normal);
    return dialog;
}

// The command-key table; no value for a key that starts nothing.
std::optional<Screen> commandFor(App& app, const std::string& key) {
    if (key == keys::kF1) {
        return Screen::Directory;
    }
    if (key == keys::kF2) {
        app.setColor(kBrightOnBlack);
        return Screen::Quit;
    }
    if (key == keys::kF3) {
        return Screen::ClearData;
    }
    if (key == keys::kF4) {
        return clearedForDialog(app, Screen::ColorDialog);
    }
    if (key == keys::kF5) {
        return clearedForDialog(app, Screen::SetupMenu);
    }
    if (key == keys::kF6) {
        app.setColor(kBrightOnBlack);
        app.clearScreen();
        return Screen::Help;
    }
    if (key.size() != 1) {
        return std::nullopt;
    }
    switch (upperCaseLetter(key[0])) {
        case 'Q':
            app.setColor(kBrightOnBlack);
            return Screen::Quit;
        case 'F':
            return formFeedRule(app);
        case 'P':
            return printRule(app);
        case 'N':
            return newStatementRule(app);
        case 'L':
            return Screen::Load;
        case 'S':
            return Screen::Save;
        case 'E':
            app.setColor(app.colors.normal);
            if (app.statement.lineCount < 1) {
                app.beep();
                return Screen::MainMenu;
            }
            return Screen::Review;
        default:
            return std::nullopt;
    }
}

// Enter on the highlighted item: always in the normal pair; Edit skips the line-count test.
Screen runHighlightedItem(App& app, const Highlight& highlight) {
    app.setColor(app.colors.normal);
    const MenuItem& item = itemAt(highlight);
    switch (item.letter) {
        case 'N':
            app.menuKey = "N";
            return newStatementRule(app);
        case 'P':
            app.menuKey = "P";
            return printRule(app);
        case 'E':
            app.menuKey = "E";
            return Screen::Review;
        case 'F':
            app.menuKey = "F";
            return formFeedRule(app);
        case 'L':
            return Screen::Load;
        default:
            return Screen::Save;
    }
}

Next runMenuKeyLoop(App& app, const std::optional<StartEntry>& startAtOnce) {
    Highlight highlight;
    int idleMark = wholeSecondOfDay(app);
    app.menuKey.clear();
    placeCursor(app, highlight);
    for (;;) {
        if (app.menuKey == keys::kEnter) {
            return runHighlightedItem(app, highlight);
        }
        // The pass waits for a key, but no longer than until the idle screen's second; with a
        // new statement to start it does not wait at all.
        app.menuKey =
            startAtOnce ? app.pollKey() : app.readKeyWithin(secondsUntilIdle(app, idleMark));
        moveHighlight(app, highlight, app.menuKey);
        // The cursor rests, hidden, on the highlighted item while the next key is awaited.
        placeCursor(app, highlight);
        if (!app.menuKey.empty()) {
            idleMark = wholeSecondOfDay(app);
        }
        if (startAtOnce) {
            return Next::newStatement(*startAtOnce);
        }
        if (app.menuKey.empty() && secondsSince(idleMark, wholeSecondOfDay(app)) >= kIdleSeconds) {
            return Screen::Idle;
        }
        if (std::optional<Screen> next = commandFor(app, app.menuKey)) {
            return *next;
        }
    }
}

// ---- Quit question, idle screen ----------------------------------------------------------

constexpr const char* kQuitWarning = "When returning to DOS your program and data will be lost.";
constexpr const char* kQuitQuestion = "Enter [S] SYSTEM or [M] MENU: ";
constexpr const char* kIdlePrompt = "Press SPACEBAR For Menu";

// Where the fatal message says the program stood: one more than the id of the failing screen.
int fatalLocation(Screen screen) {
    return static_cast<int>(screen) + 1;
}

}  // namespace

int runScreens(App& app, Next first) {
    Next next = first;
    while (next.screen != Screen::Exit) {
        const Next current = next;
        std::optional<int> failure;
        try {
            next = kScreens[std::size_t(current.screen)].function(app, current);
        } catch (const Abort&) {
            next = Screen::MainMenu;
        } catch (const RunError& error) {
            failure = error.number;
        } catch (const std::bad_alloc&) {
            // A command that runs out of memory fails like any other; what it had not yet
            // changed stays as it was.
            failure = kErrorOutOfMemory;
        }
        if (!failure) {
            continue;
        }
        if (app.errorTrapArmed) {
            app.errorNumber = *failure;
            next = Screen::ErrorScreen;
        } else {
            reportFatalError(app, *failure, fatalLocation(current.screen));
            app.exitStatus = 1;
            next = Screen::Exit;
        }
    }
    return app.exitStatus;
}

int runProgram(App& app) {
    app.versionText = kVersionText;
    // What a program killed inside a save left in the folder (and in the state folder).
    removeLeftoverTemporaryFiles(app.workDir);
    recoverInterruptedRewrites(app.workDir);
    app.screen.setCursorVisible(false);
    app.clearScreen();
    showStartupNotice(app);
    return runScreens(app, Screen::Initialise);
}

Screen initialiseProgram(App& app) {
    // Every initialisation runs with the trap down, so a setup file that cannot be read ends
    // the program with the fatal message.
    app.errorTrapArmed = false;
    app.screen.setCursorVisible(false);
    app.versionText = kVersionText;
    loadSetupFile(app);
    if (!applyColorScheme(app, app.setup.colorScheme)) {
        // An unknown stored code would leave every pair black on black: show scheme 1 then,
        // and keep the stored code as it is.
        applyColorScheme(app, "1");
    }
    return Screen::MainMenu;
}

Next showMainMenu(App& app, std::optional<StartEntry> startAtOnce) {
    drawMainMenu(app);
    if (app.mainMenuReached != nullptr) {
        app.mainMenuReached(app, startAtOnce);
    }
    // Once the menu stands, a failing command shows the error screen instead of ending the run.
    app.errorTrapArmed = true;
    return runMenuKeyLoop(app, startAtOnce);
}

Screen showIdleScreen(App& app) {
    app.setColor(kBrightOnBlack);
    app.clearScreen();
    bool promptShown = false;
    for (;;) {
        // Once the prompt stands, an empty poll changes nothing: wait for a key.
        std::string key = promptShown ? app.readKey() : app.pollKey();
        if (key == " ") {
            app.setColor(app.colors.normal);
            return Screen::MainMenu;
        }
        if (key.empty() && !promptShown) {
            // Rewriting the same row on every empty poll would change nothing on the screen.
            app.setColor(kGreyOnBlack);
            app.writeAt(25, 1, kIdlePrompt);
            promptShown = true;
        }
    }
}

Screen quitDialog(App& app) {
    app.setColor(kBrightOnBlack);
    app.clearScreen();
    app.writeAt(1, 1, kQuitWarning);
    app.writeAt(2, 1, kQuitQuestion);
    std::string answer = readStandardText(app, "", true, true);
    if (equalIgnoringCase(answer, "S")) {
        app.clearScreen();
        app.setColor(kGreyOnBlack);
        app.clearScreen();
        app.exitStatus = 0;
        return Screen::Exit;
    }
    app.setColor(app.colors.normal);
    return Screen::MainMenu;
}

void reportFatalError(App& app, int n, int location) {
    app.setColor(kGreyOnBlack);
    app.newLine();
    std::string line =
        "Error" + GeneralNumberFormat(n) + " at pgm-ctr:" + GeneralNumberFormat(location);
    app.write(line);
    // On the program's own screen before the terminal is given back: nothing waits for a key
    // any more that would show it.
    app.showNow();
    app.fatalMessage = line;
    app.exitStatus = 1;
}

}  // namespace quentaro
