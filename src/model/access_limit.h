// Who may do what with a file, as its owner, group, mode and POSIX access control list say, and
// the most a file made from statements may allow: nothing any of its statements does not. The
// storage floor reads a statement's access (storage/private_files.h) and gives a new file the
// limit; the printer port carries it to the destinations that make files (PDF).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quentaro {

// Permissions are the three bits of a class: 4 read, 2 write, 1 execute.
struct NamedAccess {
    std::uint32_t id = 0;  // a user or group id
    unsigned permissions = 0;
    bool operator==(const NamedAccess&) const = default;
};

// A file's access: its owner's, its group's and everybody else's permissions and, with an
// extended ACL, its named users and groups and its mask (which limits the named entries and the
// group). Without an ACL the mode says it all.
struct FileAccess {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    unsigned ownerPermissions = 0;
    unsigned groupPermissions = 0;
    unsigned otherPermissions = 0;
    std::optional<unsigned> mask;  // only with named entries
    std::vector<NamedAccess> users;
    std::vector<NamedAccess> groups;
    // The user this program runs as, with what the system lets it do with the file (through
    // its groups, which the classes alone do not tell): the owner of a new file it cannot give
    // away keeps as much.
    std::optional<NamedAccess> reader;

    bool operator==(const FileAccess&) const = default;

    // The file's access from its status alone (owner, group and mode; no ACL).
    static FileAccess ofMode(std::uint32_t owner, std::uint32_t group, mode_t mode);
    // The permission bits of the mode (0777) that stand for this access: the group's are the
    // owning group's as the mask leaves them, so that a file system without ACLs gives nobody
    // more than the ACL would.
    mode_t mode() const;
    bool hasNamedEntries() const { return !users.empty() || !groups.empty(); }
};

// The most a new file may allow: nothing that one of the files it is made from (the statements
// of a document, an outbox message, a report) does not allow, and nothing the umask takes away
// from a new file (0666 & ~umask). Without files added there is no limit.
class AccessLimit {
  public:
    // Adds a statement whose bytes are in the new file: the limit narrows to it as well.
    void add(FileAccess statement);
    // The files of another limit.
    void add(const AccessLimit& other);
    bool limits() const { return !files_.empty(); }
    // The owner and group a new file is to be given, as a save keeps them: the first file's.
    std::uint32_t owner() const { return files_.empty() ? 0 : files_.front().owner; }
    std::uint32_t group() const { return files_.empty() ? 0 : files_.front().group; }

    // The access of a new file owned by `owner` and `group` (as the new file got them) under
    // the umask: every class and named entry gets at most what the same user or group has of
    // every file (a user or group a file does not name gets what that file allows anybody
    // outside its owner, which is the least it can have there), the mask and the mode at most
    // every file's mask or group bits and 0666 & ~umask. Named entries are kept, also with no
    // permission left, so that a user a file refuses is not given the others' permissions.
    FileAccess newFileAccess(std::uint32_t owner, std::uint32_t group, mode_t umask) const;

  private:
    std::vector<FileAccess> files_;  // each different access once
};

}  // namespace quentaro
