// Placeholder screens: each returns to the main menu until it is written.
#include "setup/setup_screens.h"

namespace quentaro {

Screen showSetupMenu(App&) { return Screen::MainMenu; }
Screen letterheadDialog(App&) { return Screen::MainMenu; }
Screen disclaimerEditor(App&) { return Screen::MainMenu; }
Screen topOfFormQuestion(App&) { return Screen::MainMenu; }

}  // namespace quentaro
