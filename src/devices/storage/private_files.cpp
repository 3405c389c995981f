#include "storage/private_files.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "console/run_error.h"
#include "console/unique_fd.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

struct AclFree {
    void operator()(void* object) const { acl_free(object); }
};
using OwnedAcl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

unsigned permissionsOf(acl_entry_t entry) {
    acl_permset_t permissions = nullptr;
    if (acl_get_permset(entry, &permissions) != 0) {
        return 0;
    }
    return (acl_get_perm(permissions, ACL_READ) == 1 ? 4U : 0U) |
           (acl_get_perm(permissions, ACL_WRITE) == 1 ? 2U : 0U) |
           (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 1U : 0U);
}

std::uint32_t qualifierOf(acl_entry_t entry) {
    void* qualifier = acl_get_qualifier(entry);
    if (qualifier == nullptr) {
        return 0;
    }
    const std::uint32_t id = *static_cast<const id_t*>(qualifier);
    acl_free(qualifier);
    return id;
}

// The entries of an access ACL into the access; false when one cannot be read.
bool readAcl(acl_t acl, FileAccess& access) {
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0) {
            return false;
        }
        const unsigned permissions = permissionsOf(entry);
        switch (tag) {
            case ACL_USER_OBJ:
                access.ownerPermissions = permissions;
                break;
            case ACL_GROUP_OBJ:
                access.groupPermissions = permissions;
                break;
            case ACL_OTHER:
                access.otherPermissions = permissions;
                break;
            case ACL_MASK:
                access.mask = permissions;
                break;
            case ACL_USER:
                access.users.push_back({qualifierOf(entry), permissions});
                break;
            case ACL_GROUP:
                access.groups.push_back({qualifierOf(entry), permissions});
                break;
            default:
                return false;
        }
    }
    if (!access.hasNamedEntries()) {
        access.mask.reset();  // a mask alone limits the group, as the mode says
    }
    return true;
}

bool addEntry(acl_t& acl, acl_tag_t tag, const id_t* id, unsigned permissions) {
    acl_entry_t entry = nullptr;
    acl_permset_t set = nullptr;
    if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0 ||
        (id != nullptr && acl_set_qualifier(entry, id) != 0) || acl_get_permset(entry, &set) != 0 ||
        acl_clear_perms(set) != 0) {
        return false;
    }
    for (const auto& [bit, perm] : {std::pair{4U, ACL_READ}, {2U, ACL_WRITE}, {1U, ACL_EXECUTE}}) {
        if ((permissions & bit) != 0 && acl_add_perm(set, perm) != 0) {
            return false;
        }
    }
    return acl_set_permset(entry, set) == 0;
}

// The access as an ACL; none when it cannot be made.
OwnedAcl aclOf(const FileAccess& access) {
    acl_t acl = acl_init(int(5 + access.users.size() + access.groups.size()));
    if (acl == nullptr) {
        return nullptr;
    }
    bool made = addEntry(acl, ACL_USER_OBJ, nullptr, access.ownerPermissions) &&
                addEntry(acl, ACL_GROUP_OBJ, nullptr, access.groupPermissions) &&
                addEntry(acl, ACL_OTHER, nullptr, access.otherPermissions) &&
                addEntry(acl, ACL_MASK, nullptr, access.mask.value_or(7));
    for (const NamedAccess& user : access.users) {
        const id_t id = user.id;
        made = made && addEntry(acl, ACL_USER, &id, user.permissions);
    }
    for (const NamedAccess& group : access.groups) {
        const id_t id = group.id;
        made = made && addEntry(acl, ACL_GROUP, &id, group.permissions);
    }
    OwnedAcl owned(acl);
    return made && acl_valid(acl) == 0 ? std::move(owned) : nullptr;
}

}  // namespace

mode_t currentUmask() {
    // Read, not set: /proc tells it without a moment of another umask.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return mode_t(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

namespace {

// What the system lets this program's user do with the file (as the classes and its groups
// give it), for the owner of a file made from it.
NamedAccess readerAccess(const fs::path& path) {
    unsigned permissions = 0;
    for (const auto& [bit, test] : {std::pair{4U, R_OK}, {2U, W_OK}}) {
        if (::faccessat(AT_FDCWD, path.c_str(), test, AT_EACCESS) == 0) {
            permissions |= bit;
        }
    }
    return {std::uint32_t(::geteuid()), permissions};
}

FileAccess accessOf(const fs::path& path, const struct stat& status) {
    FileAccess access = FileAccess::ofMode(status.st_uid, status.st_gid, status.st_mode);
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat now {};
    if (!file || ::fstat(file.get(), &now) != 0 || now.st_dev != status.st_dev ||
        now.st_ino != status.st_ino) {
        // Whatever an ACL gave the named ones, it gave them no more than its mask, the group
        // bits of the mode; the owning group may have had less, the others no more.
        access.groupPermissions &= access.otherPermissions;
        return access;
    }
    const OwnedAcl acl(acl_get_fd(file.get()));
    if (!acl) {
        if (errno != ENOTSUP && errno != ENOSYS) {
            access.groupPermissions &= access.otherPermissions;
        }
        return access;  // a file system without ACLs: the mode says it all
    }
    FileAccess read = FileAccess::ofMode(now.st_uid, now.st_gid, 0);
    if (!readAcl(acl.get(), read)) {
        access.groupPermissions &= access.otherPermissions;
        return access;
    }
    return read;
}

}  // namespace

FileAccess fileAccessOf(const fs::path& path, const struct stat& status) {
    FileAccess access = accessOf(path, status);
    access.reader = readerAccess(path);
    return access;
}

AccessLimit accessLimitOf(const fs::path& path, const struct stat& status) {
    AccessLimit limit;
    limit.add(fileAccessOf(path, status));
    return limit;
}

void applyAccessLimit(int fd, const AccessLimit& limit) {
    if (!limit.limits()) {
        return;
    }
    // The owner first, as a save does: a change of owner clears the set-id bits of the mode.
    if (::fchown(fd, uid_t(limit.owner()), gid_t(limit.group())) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), gid_t(limit.group()));
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        raiseSystemError(errno);
    }
    const FileAccess access = limit.newFileAccess(now.st_uid, now.st_gid, currentUmask());
    if (access.hasNamedEntries()) {
        const OwnedAcl acl = aclOf(access);
        if (acl && fileCalls().setAcl(fd, acl.get()) == 0) {
            return;
        }
    }
    // No named entries, or a file system that takes no ACL: the mode, which gives the named
    // users and groups no more than the others.
    if (::fchmod(fd, access.mode()) != 0) {
        raiseSystemError(errno);
    }
}

mode_t madeFolderMode(const fs::path& workDir) {
    struct stat st {};
    const mode_t folder = ::stat(workDir.c_str(), &st) == 0 ? st.st_mode & 0777 : 0777;
    return folder & ~currentUmask();
}

std::vector<fs::path> missingFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path part = folder; !part.empty() && part != part.root_path();
         part = part.parent_path()) {
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                throw RunError(kErrorPathNotFound);
            }
            break;
        }
        if (errno != ENOENT) {
            raiseSystemError(errno);
        }
        missing.push_back(part);
    }
    return missing;
}

std::vector<fs::path> makeMissingFolders(const fs::path& folder, mode_t mode) {
    const std::vector<fs::path> missing = missingFolders(folder);
    std::vector<fs::path> made;
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        if (::mkdir(part->c_str(), mode) != 0) {
            if (errno == EEXIST) {
                continue;  // made meanwhile by another program
            }
            throw errorForCreate(errno);
        }
        made.push_back(*part);
        syncFolder(folderOf(*part));
    }
    return made;
}

}  // namespace quentaro
