#include "files/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "console/run_error.h"
#include "files/file_names.h"
#include "model/errors.h"
#include "model/numbers.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDirectoryMark = "<DIR> ";
constexpr const char* kBytesFree = "Bytes free";

bool isHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

std::string fitted(std::string_view text, std::size_t width) {
    std::string cell(text.substr(0, width));
    cell.resize(width, ' ');
    return cell;
}

// Calls visit(name, type) for every entry of folder in directory order, with the entry type
// that readdir gives (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN where the file system does not tell).
template <class Visit>
void forEachEntry(const fs::path& folder, Visit visit) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        const int error = errno;
        if (error == ENOENT) {
            throw RunError(kErrorPathNotFound);
        }
        raiseSystemError(error);
    }
    try {
        while (const dirent* entry = ::readdir(dir)) {
            visit(std::string(entry->d_name), entry->d_type);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool globMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

std::vector<DirectoryEntry> readDirectory(const fs::path& folder) {
    std::vector<DirectoryEntry> entries;
    forEachEntry(folder, [&](const std::string& name, unsigned char type) {
        if (isHidden(name) && name != "." && name != "..") {
            return;
        }
        if (type == DT_REG || type == DT_DIR) {
            entries.push_back({name, type == DT_DIR});
            return;
        }
        if (type != DT_LNK && type != DT_UNKNOWN) {
            return;  // a pipe, a device, a socket
        }
        // A link lists as what it leads to; some file systems give no type at all.
        struct stat st {};
        if (::stat((folder / name).c_str(), &st) != 0) {
            return;  // a dangling link or an entry removed meanwhile
        }
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
            entries.push_back({name, S_ISDIR(st.st_mode)});
        }
    });
    return entries;
}

std::string directoryCell(const DirectoryEntry& entry) {
    const std::string name = displayName(entry.name);
    const std::size_t dot = name.find('.');
    std::string cell = fitted(std::string_view(name).substr(0, dot), 8);
    if (dot == std::string::npos) {
        cell += "    ";
    } else {
        std::string_view extension = std::string_view(name).substr(dot + 1);
        extension = extension.substr(0, extension.find('.'));
        cell += "." + fitted(extension, 3);
    }
    cell += entry.isDirectory ? kDirectoryMark : "      ";
    return cell;
}

double freeBytes(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            throw RunError(kErrorPathNotFound);
        }
        raiseSystemError(error);
    }
    return double(st.f_bavail) * double(st.f_frsize);
}

void writeDirectoryListing(Console& console, const std::vector<DirectoryEntry>& entries,
                           double free) {
    console.newLine();
    for (const DirectoryEntry& entry : entries) {
        if (console.screen.cursorColumn() + 17 >= 80) {
            console.newLine();
        }
        console.write(directoryCell(entry));
    }
    console.newLine();
    console.write(GeneralNumberFormat(free) + kBytesFree);
    console.newLine();
}

void listDirectory(App& app) {
    const std::vector<DirectoryEntry> entries = readDirectory(app.workDir);
    if (entries.empty()) {
        throw RunError(kErrorFileNotFound);
    }
    writeDirectoryListing(app, entries, freeBytes(app.workDir));
}

bool isProtectedName(std::string_view typed) {
    const std::string_view last = typed.size() < 3 ? typed : typed.substr(typed.size() - 3);
    return last == "BAS" || last == "EXE" || last == "COM" || last == "BAT" ||
           typed == "STATESET" || typed == "stateset" || typed == "Stateset";
}

bool isProtectedFileName(std::string_view name) {
    const std::string upper = upperCaseName(name);
    const std::string_view last =
        std::string_view(upper).substr(upper.size() < 3 ? 0 : upper.size() - 3);
    return last == "BAS" || last == "EXE" || last == "COM" || last == "BAT" || upper == "STATESET";
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    const std::string upperPattern = upperCaseName(pattern);
    const std::string upperName = upperCaseName(name);
    if (globMatch(upperPattern, upperName)) {
        return true;
    }
    const std::string_view anyExtension = ".*";
    return upperPattern.ends_with(anyExtension) && upperName.find('.') == std::string::npos &&
           globMatch(std::string_view(upperPattern).substr(0, upperPattern.size() - 2), upperName);
}

fs::path ownExecutablePath() {
    return "/proc/self/exe";
}

int deleteFiles(const fs::path& workDir, std::string_view typed, const fs::path& ownExecutable) {
    if (typed.empty()) {
        throw RunError(kErrorIllegalFunctionCall);
    }
    const FolderAndName resolved = resolveFolderOf(workDir, typed);
    const std::string pattern = resolved.name.empty() ? "*.*" : resolved.name;
    std::vector<std::string> matches;
    forEachEntry(resolved.folder, [&](const std::string& name, unsigned char /*type*/) {
        if (isHidden(name) || !matchesPattern(pattern, name)) {
            return;
        }
        struct stat st {};
        if (::stat((resolved.folder / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            matches.push_back(name);
        }
    });
    int deleted = 0;
    for (const std::string& name : matches) {
        const fs::path path = resolved.folder / name;
        if (isProtectedFileName(name) || sameFile(path, ownExecutable)) {
            continue;
        }
        // A file the program may not write counts as read-only.
        if (::access(path.c_str(), W_OK) != 0 || ::unlink(path.c_str()) != 0) {
            const int error = errno;
            if (error == ENOENT) {
                continue;  // removed meanwhile
            }
            raiseSystemError(error);
        }
        ++deleted;
    }
    if (deleted == 0) {
        throw RunError(kErrorFileNotFound);
    }
    return deleted;
}

}  // namespace quentaro
