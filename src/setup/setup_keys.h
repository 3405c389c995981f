// Small helpers shared by the setup dialogs.
#pragma once

#include <string>

#include "model/app.h"

namespace quentaro {

// Every setup screen is drawn in the normal pair on a cleared screen.
inline void clearSetupScreen(App& app) {
    app.setColor(app.colors.normal);
    app.clearScreen();
}

// A key in upper case: only the letters a to z change.
inline std::string upperKey(std::string key) {
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

}  // namespace quentaro
