// Placeholder: the colour dialog is being written.
#include "setup/setup_screens.h"

namespace quentaro {

Screen chooseColorScheme(App&) { return Screen::MainMenu; }

}  // namespace quentaro
