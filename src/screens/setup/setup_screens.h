// Setup screens: colour dialog, setup menu and its dialogs.
#pragma once

#include "model/app.h"

namespace quentaro {

Screen chooseColorScheme(App& app);
Screen showSetupMenu(App& app);
Screen letterheadDialog(App& app);
Screen disclaimerEditor(App& app);
Screen topOfFormQuestion(App& app);

}  // namespace quentaro
