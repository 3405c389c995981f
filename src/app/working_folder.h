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

}  // namespace quentaro
