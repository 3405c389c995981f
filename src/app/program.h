// The hub: start-up, main menu, idle screen, quit question and the main loop.
#pragma once

#include <optional>

#include "model/app.h"

namespace quentaro {

// Shows the start-up notice, initialises and runs screens until the program ends; returns
// the exit status.
int runProgram(App& app);

// The same without the notice, starting at the given screen (for tests).
int runScreens(App& app, Next first);

Screen initialiseProgram(App& app);
// With startAtOnce, the menu is drawn and the new statement started without waiting for a key.
Next showMainMenu(App& app, std::optional<StartEntry> startAtOnce = std::nullopt);
Screen showIdleScreen(App& app);
Screen quitDialog(App& app);

// Writes the fatal message for error n at the given location in 7 on 0 and keeps its text in
// app.fatalMessage; the program then ends with status 1.
void reportFatalError(App& app, int n, int location = 1);

}  // namespace quentaro
