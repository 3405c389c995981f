// The error screen: a failed command's error number while the error trap is armed.
#pragma once

#include "model/app.h"

namespace quentaro {

// Shows errorNumber, waits for Enter, clears the number and leads to the main menu.
Screen showErrorScreen(App& app);

}  // namespace quentaro
