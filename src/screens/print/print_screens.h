// The print commands of the main menu.
#pragma once

#include "model/app.h"
#include "print/statement_print.h"

namespace quentaro {

// "P": askCopies, printStatement, then the labels and envelope insert question; the copies
// and the labels sheet are one print command.
Screen printCommand(App& app);
// "F": formFeed, then the main menu.
Screen formFeedCommand(App& app);

}  // namespace quentaro
