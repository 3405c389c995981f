// Writing a whole file so that a failure or a kill never leaves half of it: the bytes go to a
// hidden temporary file in the target's folder (.QUENTARO-pid-n.TMP), which is synced and then
// renamed over the target. Where a rename would cost the file its standing or is not allowed
// (more than one hard link, a folder the user may not write, another user's file in a folder
// with the sticky bit), the file is rewritten in place instead, as the old program always did:
// truncated, written, synced; that write is not safe against a kill.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "model/app.h"

namespace quentaro {

// A new temporary file in a folder, removed again unless commit() has given it its name.
// Every failure throws RunError with the program's error number.
class SafeFileWrite {
  public:
    // RunError 76 when the folder does not exist.
    explicit SafeFileWrite(const std::filesystem::path& folder);
    ~SafeFileWrite();
    SafeFileWrite(const SafeFileWrite&) = delete;
    SafeFileWrite& operator=(const SafeFileWrite&) = delete;

    void write(std::string_view bytes);
    // Gives the new file the mode of the file it replaces (old, at oldPath) and, where the user
    // may, its owner and group, its POSIX ACL and its extended attributes.
    void keepStandingOf(const std::filesystem::path& oldPath, const struct stat& old);

    // Syncs and closes the file, once; commit() does it first when it has not been done.
    void finish();

    enum class Placing {
        Replace,       // an existing file of the name is replaced
        KeepExisting,  // an existing file of the name stays; commit() returns false
    };
    // Syncs and closes the file (once, at the first call) and gives it the target's name;
    // with syncFolder the folder's new entry is synced too. After a false return (only with
    // KeepExisting) the file can be committed under another name.
    bool commit(const std::filesystem::path& target, Placing placing = Placing::Replace,
                bool syncFolder = true);

    // The file as it was synced.
    const struct stat& status() const { return status_; }
    const std::filesystem::path& temporaryPath() const { return path_; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool synced_ = false;
    bool placed_ = false;
    struct stat status_ {};
};

// The folder a file lies in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

// Syncs a folder's entries; a folder that cannot be synced changes nothing.
void syncFolder(const std::filesystem::path& folder);

// Puts the bytes in place of the target (an existing plain file or none): by temporary file
// and rename, or in place for a file with more than one link, in a folder the user may not
// write, or of another user in a sticky folder. Returns the file written.
struct stat replaceFile(const std::filesystem::path& target, std::string_view bytes);

// Truncates, writes and syncs an existing file. A failure leaves the bytes written before it.
struct stat rewriteInPlace(const std::filesystem::path& target, std::string_view bytes);

FileIdentity identityOf(const struct stat& status);

// An exclusive advisory lock (flock) on a folder for the lifetime of the object: two saves
// into one folder, by this program or another running copy of it, never interleave. A folder
// that cannot be opened or locked is written unlocked.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

// Removes the temporary files in folder that a program no longer running left behind (killed
// inside a save); those of a running program stay. Failures are ignored.
void removeLeftoverTemporaryFiles(const std::filesystem::path& folder);

}  // namespace quentaro
