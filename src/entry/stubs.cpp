// Placeholder screens: each returns to the main menu until it is written.
#include "entry/entry_screens.h"

namespace quentaro {

Screen newStatementEntry(App&) { return Screen::MainMenu; }
Screen showReviewScreen(App&) { return Screen::MainMenu; }
Screen showEditScreen(App&) { return Screen::MainMenu; }
Screen deleteLineScreen(App&) { return Screen::MainMenu; }
Screen clearDataScreen(App&) { return Screen::MainMenu; }

}  // namespace quentaro
