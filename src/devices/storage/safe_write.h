// Writing a whole file so that a failure or a kill never leaves half of it: the bytes go to a
// hidden temporary file in the target's folder (.QUENTARO-pid-n.TMP), which is synced and then
// renamed over the target. Where a rename would cost the file its standing or is not allowed
// (more than one hard link, a folder the user may not write, another user's file in a folder
// with the sticky bit), the file is rewritten in place instead, behind a journal of its old
// bytes (storage/in_place_rewrite.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/run_error.h"
#include "model/access_limit.h"
#include "model/app.h"
#include "storage/file_calls.h"

namespace quentaro {

// A folder whose entries could not be synced (EIO, ENOSPC, ...; a folder that cannot be synced
// at all, EINVAL, counts as synced): what was just placed in it stands under its name, but a
// power cut may yet take the name back. `number` is the error number of the failed call.
struct FolderNotSynced : RunError {
    FolderNotSynced(const RunError& error, std::filesystem::path folderNotSynced)
        : RunError(error), folder(std::move(folderNotSynced)) {}
    std::filesystem::path folder;
    // The file a commit had just given its name, as synced; none where no file was placed.
    std::optional<struct stat> placed;
};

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
    // Gives the new file this mode instead of the one the umask leaves.
    void setMode(mode_t mode);
    // Gives the new file, a file made from statements, no permission they lack: the limit's
    // owner and group where the user may, its mode and ACL (storage/private_files.h). No limit
    // (none added to it) changes nothing.
    void limitAccess(const AccessLimit& limit);

    // Syncs and closes the file, once; commit() does it first when it has not been done.
    void finish();
    // Closes the file without a sync and leaves it to the caller, who gives it its name or
    // removes it (SafeWriteBatch).
    void handOver();

    enum class Placing {
        Replace,       // an existing file of the name is replaced
        KeepExisting,  // an existing file of the name stays; commit() returns false
    };
    // Syncs and closes the file (once, at the first call) and gives it the target's name;
    // with syncFolder the folder's new entry is synced too: a failure there throws
    // FolderNotSynced with the file placed. After a false return (only with KeepExisting) the
    // file can be committed under another name. A sync that failed is never tried again: every
    // later call throws its error.
    bool commit(const std::filesystem::path& target, Placing placing = Placing::Replace,
                bool syncFolder = true);

    // The file as it was synced.
    const struct stat& status() const { return status_; }
    const std::filesystem::path& temporaryPath() const { return path_; }
    // The number in the temporary file's name.
    unsigned number() const { return number_; }

  private:
    std::filesystem::path path_;
    unsigned number_ = 0;
    FileFd file_;
    bool synced_ = false;
    bool placed_ = false;
    int failed_ = 0;  // the error number of a failed sync or close
    struct stat status_ {};
};

// Many new files made safe at once, so that what makes them durable is paid once for all of
// them and not once for each: every file is written into a temporary file of its folder and
// closed without a sync; flush() makes all of them durable with one syncfs for each file system
// they lie on (a sync of each file costs this kind of disk a cache flush each); place() then
// gives each its name, and syncFolders() syncs once each folder that got new entries. A failed
// sync stops the batch: no file is placed after it. The
// temporary files not placed are removed when the batch ends, those of a killed run by
// removeLeftoverTemporaryFiles. RunError with the program's error number on every failure.
class SafeWriteBatch {
  public:
    using File = std::size_t;

    SafeWriteBatch() = default;
    ~SafeWriteBatch();
    SafeWriteBatch(const SafeWriteBatch&) = delete;
    SafeWriteBatch& operator=(const SafeWriteBatch&) = delete;

    // The bytes that are to replace the target (an existing plain file or none), as
    // replaceFile puts them: a new file with the standing of the old one or, for a file that
    // replaceFile rewrites in place, the bytes kept in memory until place() rewrites it.
    File addReplacing(const std::filesystem::path& target, std::string_view bytes);
    // The bytes as a new file of the target's name that never replaces one, made from the file
    // at standingPath (as `standing`, a statement): where the user may, its owner, ACL and
    // extended attributes, and no permission it lacks (its mode and ACL under 0666 & ~umask,
    // applyAccessLimit).
    File addNew(const std::filesystem::path& target, std::string_view bytes,
                const std::filesystem::path& standingPath, const struct stat& standing);

    // Makes every file added so far durable. A flush that failed is never tried again: every
    // later flush() and place() of the files it was to make durable throws its error.
    void flush();
    // After a failed flush: a folder on the file system that could not be made durable (the
    // first one a file was added to there); empty before.
    const std::filesystem::path& flushFailedAt() const { return flushFailedAt_; }
    // Gives the file its name (after flush(), which it calls when needed). False, for a file
    // of addNew, when a file of the name exists: the file stays to be dropped.
    bool place(File file);
    // Syncs once each folder that has got a new entry since the last call (all of them, also
    // after a failure) and returns whether all of them could be; a failed one is not tried
    // again. Once a folder has failed, what was placed before may not be on the disk: every
    // later place() throws that folder's FolderNotSynced (folderNotSynced()), so that nothing
    // that was to follow it is put in place.
    bool syncFolders();
    // The first folder that could not be synced, with its error number; none while all could.
    const std::optional<FolderNotSynced>& folderNotSynced() const { return folderNotSynced_; }
    // The file is not to be placed: its temporary file is removed now.
    void drop(File file);

    std::filesystem::path temporaryPath(File file) const;

  private:
    // Kept small, as a batch holds one for each statement: the target as its folder's index
    // and its file name, the temporary file by its number.
    struct Entry {
        std::string name;
        std::uint32_t folder = 0;
        unsigned temporary = 0;  // 0: rewritten in place, from inPlace_
        bool replacing = true;
        bool done = false;  // placed or dropped
    };
    Entry entryFor(const std::filesystem::path& target);
    // The entry's bytes written into a temporary file beside the target, with the standing of
    // the file at standingPath when one is given.
    File addTemporary(Entry entry, const std::filesystem::path& target, std::string_view bytes,
                      const std::filesystem::path* standingPath, const struct stat& standing);
    void watchFileSystemOf(const std::filesystem::path& newFile, std::uint32_t folder);
    void closeFileSystems();

    std::vector<Entry> files_;
    std::size_t flushed_ = 0;  // the files that the last flush() made durable
    int flushFailed_ = 0;      // the error number of a failed flush
    std::filesystem::path flushFailedAt_;
    std::vector<std::filesystem::path> folders_;
    std::vector<bool> watched_;  // for each folder: its file system is in fileSystems_
    // The file systems written since the last flush, each with a descriptor on it and the
    // folder of the first file on it.
    struct FileSystem {
        dev_t device;
        FileFd fd;
        std::uint32_t folder;
    };
    std::vector<FileSystem> fileSystems_;
    std::vector<std::pair<File, std::string>> inPlace_;
    std::vector<std::uint32_t> foldersToSync_;
    std::optional<FolderNotSynced> folderNotSynced_;
};

// The folder a file lies in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

// Syncs a folder's entries (a new name, a name gone). A folder on a file system that cannot
// sync one (EINVAL, ENOTSUP) counts as synced; any other failure, also of the folder's opening,
// throws FolderNotSynced.
void syncFolder(const std::filesystem::path& folder);

// Puts the bytes in place of the target (an existing plain file or none): by temporary file
// and rename, or in place (rewriteInPlace, storage/in_place_rewrite.h) for a file with more than
// one link, in a folder the user may not write, or of another user in a sticky folder. Returns
// the file written. Without syncFolder the folder's new entry is left for the caller to sync;
// with it, a folder that fails to sync after the rename throws FolderNotSynced with the file
// placed: the new file stands.
struct stat replaceFile(const std::filesystem::path& target, std::string_view bytes,
                        bool syncFolder = true);

FileIdentity identityOf(const struct stat& status);

// The pieces of a write that the in-place rewrite shares; failures throw RunError.
void writeWhole(int fd, std::string_view bytes);
// Appends what the descriptor gives from its position to the end of the file.
void readToEnd(int fd, std::string& bytes);
// One read through the file calls, tried again when a signal interrupts it: the bytes read into
// `into` (at most `most`), 0 at the end of the file. RunError when it fails.
std::size_t readSome(int fd, char* into, std::size_t most);
// Whether a failed fsync or syncfs only says that this kind of file cannot be synced (EINVAL,
// ENOTSUP, EOPNOTSUPP): its bytes are written all the same.
bool isSyncNotSupported(int errnoValue);
// fsync through the file calls; a sync that is not supported (isSyncNotSupported) counts as
// done, any other failure throws RunError with its number.
void syncDescriptor(int fd);
// Closes the file now; a failing close throws (EINTR excepted), the descriptor gone all the same.
void closeDescriptor(FileFd& file);

// A new name for a file a save makes beside its target, hidden: ".QUENTARO-pid-n" and the
// suffix (".TMP" for the temporary file).
std::string programFileName(std::string_view suffix);
// The same with a number of nextProgramFileNumber(), which a batch keeps instead of the name.
std::string programFileName(std::string_view suffix, unsigned number);
unsigned nextProgramFileNumber();
// The process id in such a name with that suffix, or 0 for any other name.
pid_t programFileOwner(std::string_view name, std::string_view suffix);

// An exclusive advisory lock (flock) on a folder for the lifetime of the object: two saves
// into one folder, by this program or another running copy of it, never interleave. A folder
// that cannot be opened or locked is written unlocked. A folder this program holds locked
// already is the same lock (a save locks it, and the rewrite in place inside it again).
class FolderLock {
  public:
    enum class Wait {
        Yes,  // until the lock is free
        No,   // busy() when another holds it
    };
    explicit FolderLock(const std::filesystem::path& folder, Wait wait = Wait::Yes);
    // Waits at most `wait` while another program holds the lock; timedOut() then says that
    // it was not had and the folder is not to be written.
    FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // With Wait::No: another program (or this one) holds the lock, a save runs there now.
    bool busy() const { return busy_; }
    // With a bounded wait: another program held the lock for the whole wait.
    bool timedOut() const { return busy_; }

  private:
    void take(const std::filesystem::path& folder, std::optional<std::chrono::milliseconds> wait);

    UniqueFd folderFd_;
    bool busy_ = false;
    bool counted_ = false;
    std::pair<dev_t, ino_t> folder_{};
};

// How long the commands without a screen wait for another program's lock on a folder.
inline constexpr std::chrono::milliseconds kFolderLockWait{5000};

// Removes the temporary files in folder that a program no longer running left behind (killed
// inside a save); those of a running program stay. Failures are ignored.
void removeLeftoverTemporaryFiles(const std::filesystem::path& folder);

}  // namespace quentaro
