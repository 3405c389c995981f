// The print commands of the main menu.
#pragma once

#include "app/app.h"

namespace quentaro {

// "P": askCopies, printStatement, then the labels and envelope insert question.
Screen printCommand(App& app);
// "F": formFeed, then the main menu.
Screen formFeedCommand(App& app);

}  // namespace quentaro
