// The start-up notice and the help pages.
#pragma once

#include "model/app.h"

namespace quentaro {

// Draws the notice and waits for one key of any kind.
void showStartupNotice(App& app);
Screen showHelpPages(App& app);

}  // namespace quentaro
