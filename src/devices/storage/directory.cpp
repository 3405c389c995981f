#include "storage/directory.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/run_error.h"
#include "console/text.h"
#include "console/unique_fd.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "storage/file_names.h"
#include "storage/program_files.h"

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
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) {
        const int error = errno;
        if (error == ENOENT) {
            throw RunError(kErrorPathNotFound);
        }
        raiseSystemError(error);
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        visit(std::string(entry->d_name), entry->d_type);
    }
}

constexpr char kCutMark = '~';

// A name of the 8-and-3 form, shown in the cells as the old program showed it: a name part of
// 1 to 8 characters and at most one "." with an extension of up to 3, neither part with a
// blank at its ends (the cell's filling blanks would hide them).
bool isShortName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    auto blankAtEnds = [](std::string_view part) {
        return !part.empty() && (part.front() == ' ' || part.back() == ' ');
    };
    return !stem.empty() && stem.size() <= 8 && extension.size() <= 3 &&
           extension.find('.') == std::string_view::npos && !blankAtEnds(stem) &&
           !blankAtEnds(extension);
}

// A name written whole in width characters with at least one blank after it. A longer one
// keeps its beginning and its end around the mark: names of one customer or one month differ
// at their ends.
std::string wholeOrCut(const std::string& name, std::size_t width) {
    if (name.size() < width) {
        return fitted(name, width);
    }
    const std::size_t tail = (width - 2) / 2;
    const std::size_t head = width - 2 - tail;
    return name.substr(0, head) + kCutMark + name.substr(name.size() - tail) + ' ';
}

bool endsInProtectedExtension(const std::string& upper) {
    const std::string_view last =
        std::string_view(upper).substr(upper.size() < 3 ? 0 : upper.size() - 3);
    return last == "BAS" || last == "EXE" || last == "COM" || last == "BAT";
}

// The last part of a typed name (after the last "/" or "\").
std::string_view lastPart(std::string_view typed) {
    const std::size_t separator = typed.find_last_of("/\\");
    return separator == std::string_view::npos ? typed : typed.substr(separator + 1);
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
    if (name != "." && name != ".." && !isShortName(name)) {
        return entry.isDirectory ? wholeOrCut(name, 12) + kDirectoryMark : wholeOrCut(name, 18);
    }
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
    const std::string upper = upperCase(typed);
    // The setup, the mail command's addresses and sent log, and the import's log.
    return endsInProtectedExtension(upper) ||
           std::any_of(kProgramFileNames.begin(), kProgramFileNames.end(),
                       [&](const char* name) { return upper == name; });
}

bool isProtectedFileName(std::string_view name) {
    return isProtectedName(name);
}

fs::path ownExecutablePath() {
    return "/proc/self/exe";
}

namespace {

// The path with every link followed, also a link to a name that does not exist (yet); as
// written where the links go round in a circle.
fs::path resolvedPath(const fs::path& path) {
    constexpr int kMostLinks = 40;  // as the system follows them
    fs::path followed = path;
    std::error_code error;
    for (int i = 0; i < kMostLinks && fs::is_symlink(followed, error); ++i) {
        const fs::path target = fs::read_symlink(followed, error);
        if (error) {
            break;
        }
        followed = target.is_absolute() ? target : followed.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(followed, error);
    return error ? followed.lexically_normal() : resolved;
}

}  // namespace

ProtectedFiles::ProtectedFiles(const fs::path& workDir, const fs::path& ownExecutable) {
    std::vector<fs::path> files;
    for (const char* name : kProgramFileNames) {
        fs::path file = workDir / name;
        try {
            file = resolveFileName(workDir, name);  // as the commands find it
        } catch (const RunError&) {
        }
        files.push_back(file);
    }
    files.push_back(ownExecutable);
    for (const fs::path& file : files) {
        resolved_.push_back(resolvedPath(file));
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) {
            identities_.emplace_back(st.st_dev, st.st_ino);
        }
    }
}

bool ProtectedFiles::standsFor(const fs::path& path) const {
    const fs::path resolved = resolvedPath(path);
    if (std::find(resolved_.begin(), resolved_.end(), resolved) != resolved_.end() ||
        isProtectedFileName(resolved.filename().string())) {
        return true;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && isOneOf(st.st_dev, st.st_ino);
}

bool ProtectedFiles::isOneOf(dev_t device, ino_t inode) const {
    return std::find(identities_.begin(), identities_.end(), std::pair(device, inode)) !=
           identities_.end();
}

bool standsForProtectedFile(const fs::path& workDir, const fs::path& path,
                            const fs::path& ownExecutable) {
    return ProtectedFiles(workDir, ownExecutable).standsFor(path);
}

bool isProtectedSaveName(const fs::path& workDir, std::string_view typed,
                         const fs::path& ownExecutable) {
    if (isProtectedFileName(lastPart(typed))) {
        return true;
    }
    try {
        return standsForProtectedFile(workDir, resolveFileName(workDir, typed), ownExecutable);
    } catch (const RunError&) {
        return false;  // the save itself reports the bad name
    }
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    if (equalIgnoringCase(pattern, name)) {
        return true;
    }
    const std::string text(pattern);
    const std::string entry(name);
    if (::fnmatch(text.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) {
        return true;
    }
    // "NAME.*" also stands for NAME without an extension, as "*.*" stands for every name.
    return text.ends_with(".*") && entry.find('.') == std::string::npos &&
           ::fnmatch(text.substr(0, text.size() - 2).c_str(), entry.c_str(), FNM_CASEFOLD) == 0;
}

DeletePlan planDelete(const fs::path& workDir, std::string_view typed,
                      const fs::path& ownExecutable) {
    if (typed.empty()) {
        throw RunError(kErrorIllegalFunctionCall);
    }
    const FolderAndName resolved = resolveFolderOf(workDir, typed);
    const std::string pattern = resolved.name.empty() ? "*.*" : resolved.name;
    const ProtectedFiles protectedFiles(workDir, ownExecutable);
    DeletePlan plan;
    forEachEntry(resolved.folder, [&](const std::string& name, unsigned char /*type*/) {
        if (isHidden(name) || !matchesPattern(pattern, name)) {
            return;
        }
        const fs::path path = resolved.folder / name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return;
        }
        if (isProtectedFileName(name) || protectedFiles.standsFor(path)) {
            ++plan.protectedMatches;
        } else {
            plan.files.push_back(path);
        }
    });
    return plan;
}

int deletePlannedFiles(const DeletePlan& plan) {
    int deleted = 0;
    for (const fs::path& path : plan.files) {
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
    return deleted;
}

}  // namespace quentaro
