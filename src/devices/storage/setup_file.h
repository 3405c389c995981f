// The setup file STATESET in the working folder.
#pragma once

#include <filesystem>
#include <string>

#include "model/app.h"
#include "storage/program_files.h"

namespace quentaro {

// Clears the screen and reads STATESET of the working folder into app.setup (and the comment
// line into app.statement.commentLine). Failures throw RunError.
void loadSetupFile(App& app);

// Shows "Saving Setup file..." and, under the folder's lock, reads STATESET as it stands, puts
// into it the fields the dialogs have changed (app.setupChanges) and the comment line, and
// writes it safely; the setup in memory takes every other field from the file. When STATESET
// is gone or no longer holds a setup (53, 62, 6), asks "Setup file cannot be read. Save over
// it? (Y/N)" on row 25 first: Y writes the whole setup from memory, N or Escape nothing
// (false). Other failures throw RunError and leave the old file as it was, but for a folder that
// fails to sync after the rename: the save is done, memory as after it, and RunError 57 says
// that it may not survive a power cut.
bool saveSetupFile(App& app);

// The eight lines of the setup file for a setup and the comment line it carries.
std::string setupFileBytes(const SetupRecord& setup, const std::string& commentLine);

// The bytes of the default STATESET shipped as data/STATESET (written by quentaro --init).
std::string defaultSetupFileBytes();

// True when the folder holds STATESET under any letter case, as the setup load finds it.
bool setupFileExists(const std::filesystem::path& folder);

// The line that tells how to create a missing STATESET in the folder (no line end).
std::string missingSetupHint(const std::filesystem::path& folder);

}  // namespace quentaro
