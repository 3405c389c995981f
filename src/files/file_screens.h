// File screens: load, save, directory and delete, error screen.
#pragma once

#include "model/app.h"

namespace quentaro {

Screen loadCommand(App& app);
Screen saveCommand(App& app);
Screen showDirectoryScreen(App& app);
Screen showErrorScreen(App& app);

}  // namespace quentaro
