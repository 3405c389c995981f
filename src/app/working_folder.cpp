#include "app/working_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quentaro {

namespace fs = std::filesystem;

namespace {

// The folder named by --dir, else by QUENTARO_DIR (empty when neither names one), and how a
// message says where it came from.
struct NamedFolder {
    std::string name;
    std::string source;
};

NamedFolder namedFolder(const std::string& dirOption, const char* variable) {
    if (dirOption.empty() && variable != nullptr && variable[0] != '\0') {
        return {variable, std::string(" (") + kFolderVariable + ")"};
    }
    return {dirOption, ""};
}

}  // namespace

bool makeMissingWorkingFolder(const std::string& dirOption, const char* variable,
                              std::ostream& errors) {
    const NamedFolder folder = namedFolder(dirOption, variable);
    std::error_code error;
    if (folder.name.empty() || fs::exists(fs::symlink_status(folder.name, error))) {
        return true;  // chooseWorkingFolder tells what is wrong with one that is there
    }
    fs::create_directories(folder.name, error);
    if (error) {
        errors << "quentaro: cannot make the working folder " << folder.name << folder.source
               << ": " << error.message() << "\n";
        return false;
    }
    return true;
}

std::optional<fs::path> chooseWorkingFolder(const std::string& dirOption, const char* variable,
                                            std::ostream& errors) {
    const NamedFolder named = namedFolder(dirOption, variable);
    std::string chosen = named.name;
    const std::string& source = named.source;
    std::error_code error;
    if (chosen.empty()) {
        fs::path current = fs::current_path(error);
        if (error) {
            errors << "quentaro: cannot find the current folder: " << error.message() << "\n";
            return std::nullopt;
        }
        chosen = current.string();
    }
    const fs::file_status status = fs::status(chosen, error);
    if (!fs::exists(status)) {
        errors << "quentaro: the working folder " << chosen << source << " does not exist\n";
        return std::nullopt;
    }
    if (!fs::is_directory(status)) {
        errors << "quentaro: the working folder " << chosen << source << " is not a folder\n";
        return std::nullopt;
    }
    // Listing the folder needs read access, opening its files search access.
    if (access(chosen.c_str(), R_OK | X_OK) != 0) {
        errors << "quentaro: cannot read the working folder " << chosen << source << ": "
               << std::strerror(errno) << "\n";
        return std::nullopt;
    }
    fs::path folder = fs::canonical(chosen, error);
    if (error) {
        errors << "quentaro: cannot read the working folder " << chosen << source << ": "
               << error.message() << "\n";
        return std::nullopt;
    }
    return folder;
}

}  // namespace quentaro
