// The working folder: where the statement files, STATESET and the default printer file are.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace quentaro {

inline constexpr const char* kFolderVariable = "QUENTARO_DIR";

// The folder of --dir (`dirOption`), else of the QUENTARO_DIR value (`variable`, null or empty
// when unset), else the current folder; as an absolute path with its links resolved. A folder
// that is missing, not a folder, or cannot be read gives nothing, after one line on `errors`.
std::optional<std::filesystem::path> chooseWorkingFolder(const std::string& dirOption,
                                                         const char* variable,
                                                         std::ostream& errors);

// For --init: makes the folder that chooseWorkingFolder would take from `dirOption` or
// `variable`, with its parents, when it does not exist. False after one line on `errors` when
// it cannot be made; true when there was nothing to make.
bool makeMissingWorkingFolder(const std::string& dirOption, const char* variable,
                              std::ostream& errors);

// True when the folder holds STATESET under any letter case, as the setup load finds it.
bool setupFileExists(const std::filesystem::path& folder);

// A path as a message shows it: relative to the working folder when it lies inside it, else
// whole.
std::string shownPath(const std::filesystem::path& path, const std::filesystem::path& workDir);

// The line that tells how to create a missing STATESET in the folder (no line end).
std::string missingSetupHint(const std::filesystem::path& folder);

}  // namespace quentaro
