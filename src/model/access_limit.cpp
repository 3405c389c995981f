#include "model/access_limit.h"

#include <algorithm>
#include <utility>

namespace quentaro {

namespace {

constexpr unsigned kAll = 7;

const NamedAccess* findId(const std::vector<NamedAccess>& entries, std::uint32_t id) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [id](const NamedAccess& entry) { return entry.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

unsigned maskOf(const FileAccess& file) {
    return file.mask.value_or(kAll);
}

// The least that anybody but the owner and the named users has of the file: the owning group,
// each named group and the others, as the mask leaves them. A user falls into one of them.
unsigned leastOutsideTheOwner(const FileAccess& file) {
    unsigned least = (file.groupPermissions & maskOf(file)) & file.otherPermissions;
    for (const NamedAccess& group : file.groups) {
        least &= group.permissions & maskOf(file);
    }
    return least;
}

// What the user has of the file, at least.
unsigned userAccess(const FileAccess& file, std::uint32_t user) {
    if (user == file.owner) {
        return file.ownerPermissions;
    }
    if (const NamedAccess* named = findId(file.users, user)) {
        return named->permissions & maskOf(file);
    }
    if (file.reader && file.reader->id == user) {
        return file.reader->permissions;
    }
    return leastOutsideTheOwner(file);
}

// What the members of the group have of the file, at least.
unsigned groupAccess(const FileAccess& file, std::uint32_t group) {
    if (group == file.group) {
        return file.groupPermissions & maskOf(file);
    }
    if (const NamedAccess* named = findId(file.groups, group)) {
        return named->permissions & maskOf(file);
    }
    return leastOutsideTheOwner(file);
}

// Every id the files name, but `except` (the new file's owner or group), each once, in order.
std::vector<std::uint32_t> namedIds(const std::vector<FileAccess>& files,
                                    std::vector<NamedAccess> FileAccess::*entries,
                                    std::uint32_t except) {
    std::vector<std::uint32_t> ids;
    for (const FileAccess& file : files) {
        for (const NamedAccess& entry : file.*entries) {
            if (entry.id != except && std::find(ids.begin(), ids.end(), entry.id) == ids.end()) {
                ids.push_back(entry.id);
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

FileAccess FileAccess::ofMode(std::uint32_t owner, std::uint32_t group, mode_t mode) {
    FileAccess access;
    access.owner = owner;
    access.group = group;
    access.ownerPermissions = (mode >> 6) & kAll;
    access.groupPermissions = (mode >> 3) & kAll;
    access.otherPermissions = mode & kAll;
    return access;
}

mode_t FileAccess::mode() const {
    return mode_t(ownerPermissions << 6 | (groupPermissions & maskOf(*this)) << 3 |
                  otherPermissions);
}

void AccessLimit::add(FileAccess statement) {
    if (std::find(files_.begin(), files_.end(), statement) == files_.end()) {
        files_.push_back(std::move(statement));
    }
}

void AccessLimit::add(const AccessLimit& other) {
    for (const FileAccess& file : other.files_) {
        add(file);
    }
}

FileAccess AccessLimit::newFileAccess(std::uint32_t owner, std::uint32_t group,
                                      mode_t umask) const {
    const unsigned allowed = 0666 & ~unsigned(umask);
    FileAccess access;
    access.owner = owner;
    access.group = group;
    access.ownerPermissions = (allowed >> 6) & kAll;
    access.groupPermissions = kAll;
    access.otherPermissions = allowed & kAll;
    unsigned mask = (allowed >> 3) & kAll;
    for (const FileAccess& file : files_) {
        access.ownerPermissions &= userAccess(file, owner);
        access.groupPermissions &= groupAccess(file, group);
        access.otherPermissions &= file.otherPermissions;
        mask &= file.mask.value_or(file.groupPermissions);
    }
    for (const std::uint32_t user : namedIds(files_, &FileAccess::users, owner)) {
        NamedAccess entry{user, kAll};
        for (const FileAccess& file : files_) {
            entry.permissions &= userAccess(file, user);
        }
        access.users.push_back(entry);
    }
    for (const std::uint32_t named : namedIds(files_, &FileAccess::groups, group)) {
        NamedAccess entry{named, kAll};
        for (const FileAccess& file : files_) {
            entry.permissions &= groupAccess(file, named);
        }
        access.groups.push_back(entry);
    }
    if (access.hasNamedEntries()) {
        access.mask = mask;
    } else {
        access.groupPermissions &= mask;
    }
    return access;
}

}  // namespace quentaro
