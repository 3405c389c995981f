// Small helpers shared by the setup dialogs.
#pragma once

#include "model/app.h"

namespace quentaro {

// Every setup screen is drawn in the normal pair on a cleared screen.
inline void clearSetupScreen(App& app) {
    app.setColor(app.colors.normal);
    app.clearScreen();
}

}  // namespace quentaro
