#include "storage/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"
#include "console/unique_fd.h"
#include "model/errors.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool entryExists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls take(name) for each entry of the folder, in its order, until take returns true.
// False when the folder is missing or no folder.
template <class Take>
bool readFolder(const fs::path& folder, Take take) {
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return false;
        }
        raiseSystemError(errno);
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (take(std::string(entry->d_name))) {
            break;
        }
    }
    return true;
}

// The entry of folder whose name equals part: the exact spelling, then the upper-case one,
// then the first entry in directory order that differs only in letter case.
std::optional<std::string> matchEntry(const fs::path& folder, const std::string& part,
                                      FolderNames* names) {
    if (part == "." || part == ".." || entryExists(folder / part)) {
        return part;
    }
    const std::string upper = upperCase(part);
    if (entryExists(folder / upper)) {
        return upper;
    }
    if (names != nullptr) {
        return names->find(folder, part);
    }
    std::optional<std::string> found;
    readFolder(folder, [&](const std::string& name) {
        if (equalIgnoringCase(name, part)) {
            found = name;
        }
        return found.has_value();
    });
    return found;
}

}  // namespace

std::optional<std::string> FolderNames::find(const fs::path& folder, std::string_view name) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
        std::unordered_map<std::string, std::string> byUpperCase;
        readFolder(folder, [&](const std::string& entry) {
            byUpperCase.emplace(upperCase(entry), entry);
            return false;
        });
        it = folders_.emplace(folder, std::move(byUpperCase)).first;
    }
    const auto entry = it->second.find(upperCase(name));
    if (entry == it->second.end()) {
        return std::nullopt;
    }
    return entry->second;
}

std::string fileSystemName(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += utf8Encode(cp437ToUnicode(c));
        }
    }
    return out;
}

std::string displayName(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c < 32 || c == 127) ? '?' : char(c);
            ++i;
            continue;
        }
        // A character as its lead byte announces it (the screen shows what it can of a name
        // that is not well-formed); a stray byte is a "?" of its own.
        const std::optional<Utf8Char> next = utf8First(text.substr(i));
        if (!next) {
            out += '?';
            ++i;
            continue;
        }
        const auto code = unicodeToCp437(next->ch);
        out += (code && *code >= 0x80) ? char(*code) : '?';
        i += next->length;
    }
    return out;
}

namespace {

FolderAndName resolveFolder(const fs::path& workDir, std::string_view typed, FolderNames* names) {
    if (typed.empty() || typed.find('\0') != std::string_view::npos) {
        throw RunError(kErrorBadFileName);
    }
    const std::string name = fileSystemName(typed);
    if (name.size() >= PATH_MAX) {
        throw RunError(kErrorBadFileName);
    }
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (isSeparator(c)) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    for (const std::string& part : parts) {
        if (part.size() > NAME_MAX) {
            throw RunError(kErrorBadFileName);
        }
    }
    fs::path folder = isSeparator(name.front()) ? fs::path("/") : workDir;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].empty()) {
            continue;
        }
        const auto match = matchEntry(folder, parts[i], names);
        if (!match || !isFolder(folder / *match)) {
            throw RunError(kErrorPathNotFound);
        }
        folder /= *match;
    }
    return {folder, parts.back()};
}

}  // namespace

FolderAndName resolveFolderOf(const fs::path& workDir, std::string_view typed) {
    return resolveFolder(workDir, typed, nullptr);
}

fs::path resolveFileName(const fs::path& workDir, std::string_view typed, FolderNames* names) {
    FolderAndName resolved = resolveFolder(workDir, typed, names);
    if (resolved.name.empty()) {
        return resolved.folder;
    }
    if (const auto match = matchEntry(resolved.folder, resolved.name, names)) {
        return resolved.folder / *match;
    }
    return resolved.folder / upperCase(resolved.name);
}

}  // namespace quentaro
