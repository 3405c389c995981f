// Placeholder screens: each returns to the main menu until it is written.
#include "print/print_screens.h"

namespace quentaro {

Screen printCommand(App&) {
    return Screen::MainMenu;
}
Screen formFeedCommand(App&) {
    return Screen::MainMenu;
}

}  // namespace quentaro
