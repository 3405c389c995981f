// The setup file STATESET in the working folder.
#pragma once

#include <filesystem>
#include <string>

#include "model/app.h"

namespace quentaro {

inline constexpr const char* kSetupFileName = "STATESET";

// Clears the screen and reads STATESET of the working folder into app.setup (and the comment
// line into app.statement.commentLine). Failures throw RunError.
void loadSetupFile(App& app);

// Shows "Saving Setup file..." and writes the whole setup safely. Failures throw RunError and
// leave the old file as it was.
void saveSetupFile(App& app);

// The eight lines of the setup file for a setup and the comment line it carries.
std::string setupFileBytes(const SetupRecord& setup, const std::string& commentLine);

// The bytes of the default STATESET shipped as data/STATESET (written by quentaro --init).
std::string defaultSetupFileBytes();

}  // namespace quentaro
