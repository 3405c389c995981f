// Placeholder screens: each returns to the main menu until it is written.
#include "info/info_screens.h"

namespace quentaro {

Screen showHelpPages(App&) { return Screen::MainMenu; }
void showStartupNotice(App&) {}

}  // namespace quentaro
