// File screens: load, save, directory and delete.
#pragma once

#include "model/app.h"

namespace quentaro {

Screen loadCommand(App& app);
Screen saveCommand(App& app);
Screen showDirectoryScreen(App& app);

}  // namespace quentaro
