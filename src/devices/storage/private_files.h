// Files and folders the program makes from statements stay as private as the statements: a
// file gets no permission its statements lack (its mode 0666 & ~umask ANDed with theirs, their
// POSIX ACL with its mask ANDed the same way, the owner and group as a save keeps them), a folder
// the working folder's mode ANDed with the umask.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "model/access_limit.h"

namespace quentaro {

// The process's umask, left as it is.
mode_t currentUmask();

// The access of the file at `path` whose status is `status` (as it was read): its owner, group
// and mode and, where it has one, its access ACL. A file system without ACLs gives the mode
// alone; an ACL that cannot be read (the file gone or replaced since) gives the mode with the
// group no more than the others, which is never more than the ACL gave. With it, what this
// program's user may do with the file, as the system says.
FileAccess fileAccessOf(const std::filesystem::path& path, const struct stat& status);

// The limit of one file: what a file made from it alone may allow.
AccessLimit accessLimitOf(const std::filesystem::path& path, const struct stat& status);

// Gives the file this program has just made, open at fd, no permission the limit lacks (none
// without one): first, where the user may, the owner and group of the limit's first file (else
// that group alone, as a save does), then the mode and, where the files have named entries, the
// ACL. A file system that cannot take the ACL gets the mode that gives nobody more (silent, as
// the save is).
void applyAccessLimit(int fd, const AccessLimit& limit);

// The mode of a folder this program makes in the working folder (the outbox, the archive and
// its month folders): the working folder's permission bits ANDed with the umask.
mode_t madeFolderMode(const std::filesystem::path& workDir);

// The folders of the path that do not exist yet, innermost first: the path, then each folder it
// lies in up to the first that exists. RunError 76 when that one is no folder, the number of
// the failing call when one cannot be looked at.
std::vector<std::filesystem::path> missingFolders(const std::filesystem::path& folder);

// Makes the missing folders of the path, outermost first, each with the mode (ANDed with the
// umask as mkdir does), and syncs the folder each was made in, so that it stands on the disk
// (FolderNotSynced when that fails). Returns the folders made; RunError with the create number
// (76 for a missing folder above, ...) when one cannot be made.
std::vector<std::filesystem::path> makeMissingFolders(const std::filesystem::path& folder,
                                                      mode_t mode);

}  // namespace quentaro
