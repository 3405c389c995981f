#include "app/working_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "console/text.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

// The folder as a shell word: quoted unless it is made of plain characters only.
std::string shellWord(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("/._-+,:@", c);
    });
    if (plain) {
        return text;
    }
    std::string word = "'";
    for (char c : text) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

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

bool setupFileExists(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (equalIgnoringCase(entry.path().filename().string(), kSetupFileName)) {
            return true;
        }
    }
    return false;
}

std::string missingSetupHint(const fs::path& folder) {
    std::string command = "quentaro --init";
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const bool here = !error && fs::equivalent(current, folder, error) && !error;
    if (!here) {
        command += " --dir " + shellWord(folder.string());
    }
    return "quentaro: there is no " + std::string(kSetupFileName) + " in " + folder.string() +
           "; create the default one with: " + command;
}

std::string shownPath(const std::filesystem::path& path, const std::filesystem::path& workDir) {
    const std::filesystem::path inside = path.lexically_relative(workDir);
    const bool below = !inside.empty() && *inside.begin() != "..";
    return (below ? inside : path).string();
}

}  // namespace quentaro
