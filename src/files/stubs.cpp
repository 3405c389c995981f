// Placeholder screens: each returns to the main menu until it is written.
#include "files/file_screens.h"

namespace quentaro {

Screen loadCommand(App&) { return Screen::MainMenu; }
Screen saveCommand(App&) { return Screen::MainMenu; }
Screen showDirectoryScreen(App&) { return Screen::MainMenu; }
Screen showErrorScreen(App&) { return Screen::MainMenu; }

}  // namespace quentaro
