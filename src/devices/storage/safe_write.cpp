#include "storage/safe_write.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "console/run_error.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/in_place_rewrite.h"
#include "storage/private_files.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgramFilePrefix = ".QUENTARO-";
constexpr std::string_view kTemporarySuffix = ".TMP";

// The rename that fails with EEXIST instead of replacing.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without it: a hard link does not replace either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        error = errno;
    }
    if (error == EEXIST) {
        return false;
    }
    raiseSystemError(error);
}

// Whether the program of that id may still run; never this program itself, whose files are
// those of an earlier program that had its id.
bool programRunning(pid_t pid) {
    return pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH);
}

}  // namespace

void writeWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = fileCalls().write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseSystemError(errno);
        }
        if (written == 0) {
            throw RunError(kErrorDiskFull);
        }
        bytes.remove_prefix(std::size_t(written));
    }
}

std::size_t readSome(int fd, char* into, std::size_t most) {
    for (;;) {
        const ssize_t got = fileCalls().read(fd, into, most);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            raiseSystemError(errno);
        }
    }
}

void readToEnd(int fd, std::string& bytes) {
    char chunk[64 * 1024];
    while (const std::size_t got = readSome(fd, chunk, sizeof chunk)) {
        bytes.append(chunk, got);
    }
}

bool isSyncNotSupported(int errnoValue) {
    return errnoValue == EINVAL || errnoValue == ENOTSUP || errnoValue == EOPNOTSUPP;
}

void syncDescriptor(int fd) {
    if (fileCalls().fsync(fd) != 0 && !isSyncNotSupported(errno)) {
        raiseSystemError(errno);
    }
}

void closeDescriptor(FileFd& file) {
    if (file.close() != 0 && errno != EINTR) {
        raiseSystemError(errno);
    }
}

unsigned nextProgramFileNumber() {
    static unsigned counter = 0;
    return ++counter;
}

std::string programFileName(std::string_view suffix, unsigned number) {
    return std::string(kProgramFilePrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(number) + std::string(suffix);
}

std::string programFileName(std::string_view suffix) {
    return programFileName(suffix, nextProgramFileNumber());
}

pid_t programFileOwner(std::string_view name, std::string_view suffix) {
    if (!name.starts_with(kProgramFilePrefix) || !name.ends_with(suffix)) {
        return 0;
    }
    name.remove_prefix(kProgramFilePrefix.size());
    name.remove_suffix(suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) {
        return 0;
    }
    for (char c : name) {
        if ((c < '0' || c > '9') && c != '-') {
            return 0;
        }
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    return error == std::errc() && end == name.data() + dash ? pid : 0;
}

SafeFileWrite::SafeFileWrite(const fs::path& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        number_ = nextProgramFileNumber();
        path_ = folder / programFileName(kTemporarySuffix, number_);
        file_.reset(fileCalls().open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file_) {
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    throw errorForCreate(errno);
}

SafeFileWrite::~SafeFileWrite() {
    file_.reset();
    if (!placed_) {
        ::unlink(path_.c_str());
    }
}

void SafeFileWrite::handOver() {
    ::fstat(file_.get(), &status_);
    closeDescriptor(file_);  // a failure leaves the file to the destructor, which removes it
    placed_ = true;
}

void SafeFileWrite::write(std::string_view bytes) {
    writeWhole(file_.get(), bytes);
}

void SafeFileWrite::keepStandingOf(const fs::path& oldPath, const struct stat& old) {
    // The owner first: a change of owner clears the set-id bits of the mode. A user who may
    // not give the file away may still give it a group of their own.
    const int fd = file_.get();
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
    // Then the access control list (which sets the mode's group bits from its mask) and the
    // extended attributes of the user, security and trusted namespaces, as far as the file has
    // them and this user may set them; what may not be copied is left out without a word.
    const UniqueFd source(::open(oldPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source) {
        return;
    }
    struct stat now {};
    if (::fstat(source.get(), &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino) {
        ::perm_copy_fd(oldPath.c_str(), source.get(), path_.c_str(), fd, nullptr);
        ::attr_copy_fd(oldPath.c_str(), source.get(), path_.c_str(), fd, nullptr, nullptr);
    }
}

void SafeFileWrite::setMode(mode_t mode) {
    ::fchmod(file_.get(), mode);
}

void SafeFileWrite::limitAccess(const AccessLimit& limit) {
    applyAccessLimit(file_.get(), limit);
}

void SafeFileWrite::finish() {
    if (failed_ != 0) {
        throw RunError(failed_);
    }
    if (!synced_) {
        try {
            syncDescriptor(file_.get());
            ::fstat(file_.get(), &status_);
            closeDescriptor(file_);
        } catch (const RunError& error) {
            // A second fsync could report success for bytes the first one lost.
            failed_ = error.number;
            file_.reset();
            throw;
        }
        synced_ = true;
    }
}

bool SafeFileWrite::commit(const fs::path& target, Placing placing, bool syncFolderToo) {
    finish();
    if (placing == Placing::KeepExisting) {
        if (!renameWithoutReplacing(path_, target)) {
            return false;
        }
    } else if (fileCalls().rename(path_.c_str(), target.c_str()) != 0) {
        raiseSystemError(errno);
    }
    placed_ = true;
    if (syncFolderToo) {
        try {
            syncFolder(folderOf(target));
        } catch (FolderNotSynced& notSynced) {
            notSynced.placed = status_;
            throw;
        }
    }
    return true;
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

void syncFolder(const fs::path& folder) {
    const FileFd entries(fileCalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!entries || (fileCalls().fsync(entries.get()) != 0 && !isSyncNotSupported(errno))) {
        throw FolderNotSynced(errorForErrno(errno), folder);
    }
}

namespace {

// Whether this program may rename a new file over the existing one: it needs the right to
// write the folder (the old program needed only the right to write the file) and, in a folder
// with the sticky bit (shared by several users), to own the file or the folder.
bool mayRenameOver(const struct stat& old, const fs::path& folder) {
    if (::access(folder.c_str(), W_OK) != 0) {
        return false;
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t self = ::geteuid();
    return self == 0 || self == old.st_uid || self == dir.st_uid;
}

// Whether the new bytes of the target must be written into the file itself: a rename would
// part it from its other links, or is not allowed where the file itself may be written. `old`
// receives the file as it is, `exists` whether it is a plain file.
bool rewritesInPlace(const fs::path& target, struct stat& old, bool& exists) {
    exists = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    return exists && (old.st_nlink > 1 || !mayRenameOver(old, folderOf(target)));
}

}  // namespace

struct stat replaceFile(const fs::path& target, std::string_view bytes, bool syncFolderToo) {
    const fs::path folder = folderOf(target);
    struct stat old {};
    bool exists = false;
    if (rewritesInPlace(target, old, exists)) {
        return rewriteInPlace(target, bytes);
    }
    SafeFileWrite file(folder);
    if (exists) {
        file.keepStandingOf(target, old);
    }
    file.write(bytes);
    file.commit(target, SafeFileWrite::Placing::Replace, syncFolderToo);
    return file.status();
}

SafeWriteBatch::~SafeWriteBatch() {
    for (File file = 0; file < files_.size(); ++file) {
        if (!files_[file].done && files_[file].temporary != 0) {
            ::unlink(temporaryPath(file).c_str());
        }
    }
    closeFileSystems();
}

SafeWriteBatch::File SafeWriteBatch::addReplacing(const fs::path& target, std::string_view bytes) {
    struct stat old {};
    bool exists = false;
    Entry entry = entryFor(target);
    if (rewritesInPlace(target, old, exists)) {
        inPlace_.emplace_back(files_.size(), bytes);
        files_.push_back(std::move(entry));
        return files_.size() - 1;
    }
    return addTemporary(std::move(entry), target, bytes, exists ? &target : nullptr, old);
}

SafeWriteBatch::File SafeWriteBatch::addNew(const fs::path& target, std::string_view bytes,
                                            const fs::path& standingPath,
                                            const struct stat& standing) {
    Entry entry = entryFor(target);
    entry.replacing = false;
    return addTemporary(std::move(entry), target, bytes, &standingPath, standing);
}

SafeWriteBatch::File SafeWriteBatch::addTemporary(Entry entry, const fs::path& target,
                                                  std::string_view bytes,
                                                  const fs::path* standingPath,
                                                  const struct stat& standing) {
    SafeFileWrite file(folderOf(target));
    if (standingPath != nullptr) {
        file.keepStandingOf(*standingPath, standing);
        if (!entry.replacing) {
            // A new file made from a statement (an archive copy) is no more open than it.
            file.limitAccess(accessLimitOf(*standingPath, standing));
        }
    }
    watchFileSystemOf(file.temporaryPath(), entry.folder);
    file.write(bytes);
    file.handOver();
    entry.temporary = file.number();
    files_.push_back(std::move(entry));
    return files_.size() - 1;
}

SafeWriteBatch::Entry SafeWriteBatch::entryFor(const fs::path& target) {
    const fs::path folder = folderOf(target);
    Entry entry;
    entry.name = target.filename().string();
    const auto known = std::find(folders_.begin(), folders_.end(), folder);
    entry.folder = std::uint32_t(known - folders_.begin());
    if (known == folders_.end()) {
        folders_.push_back(folder);
        watched_.push_back(false);
    }
    return entry;
}

// The first new file in a folder on a file system not yet written is opened once more, before
// its bytes are written, for flush(): syncfs reports the write errors of the file system since
// the descriptor was opened.
void SafeWriteBatch::watchFileSystemOf(const fs::path& newFile, std::uint32_t folder) {
    if (watched_[folder]) {
        return;
    }
    struct stat st {};
    if (::stat(newFile.c_str(), &st) != 0) {
        raiseSystemError(errno);
    }
    if (std::none_of(fileSystems_.begin(), fileSystems_.end(),
                     [&](const FileSystem& known) { return known.device == st.st_dev; })) {
        FileFd fd(fileCalls().open(newFile.c_str(), O_RDONLY | O_CLOEXEC, 0));
        if (!fd) {
            raiseSystemError(errno);
        }
        fileSystems_.push_back(FileSystem{st.st_dev, std::move(fd), folder});
    }
    watched_[folder] = true;
}

void SafeWriteBatch::closeFileSystems() {
    fileSystems_.clear();
    watched_.assign(watched_.size(), false);
}

void SafeWriteBatch::flush() {
    if (flushFailed_ != 0) {
        // Another syncfs could report success for the bytes the failed one lost.
        throw RunError(flushFailed_);
    }
    int error = 0;
    for (const FileSystem& fileSystem : fileSystems_) {
        if (error == 0 && fileCalls().syncfs(fileSystem.fd.get()) != 0 &&
            !isSyncNotSupported(errno)) {
            error = errno;
            flushFailedAt_ = folders_[fileSystem.folder];
        }
    }
    closeFileSystems();
    if (error != 0) {
        flushFailed_ = errorNumberForErrno(error);
        throw RunError(flushFailed_);
    }
    flushed_ = files_.size();
}

bool SafeWriteBatch::place(File file) {
    if (folderNotSynced_) {
        // What was placed before may not be on the disk: nothing is placed after it.
        throw *folderNotSynced_;
    }
    if (file >= flushed_) {
        flush();
    }
    Entry& entry = files_[file];
    const fs::path target = folders_[entry.folder] / entry.name;
    if (entry.temporary == 0) {
        const auto bytes = std::find_if(inPlace_.begin(), inPlace_.end(),
                                        [&](const auto& kept) { return kept.first == file; });
        rewriteInPlace(target, bytes->second);
        inPlace_.erase(bytes);
        entry.done = true;
        return true;
    }
    if (!entry.replacing) {
        if (!renameWithoutReplacing(temporaryPath(file), target)) {
            return false;
        }
    } else if (fileCalls().rename(temporaryPath(file).c_str(), target.c_str()) != 0) {
        raiseSystemError(errno);
    }
    entry.done = true;
    if (std::find(foldersToSync_.begin(), foldersToSync_.end(), entry.folder) ==
        foldersToSync_.end()) {
        foldersToSync_.push_back(entry.folder);
    }
    return true;
}

bool SafeWriteBatch::syncFolders() {
    const std::vector<std::uint32_t> folders = std::exchange(foldersToSync_, {});
    for (std::uint32_t folder : folders) {
        try {
            syncFolder(folders_[folder]);
        } catch (const FolderNotSynced& notSynced) {
            if (!folderNotSynced_) {
                folderNotSynced_ = notSynced;
            }
        }
    }
    return !folderNotSynced_;
}

void SafeWriteBatch::drop(File file) {
    Entry& entry = files_[file];
    if (entry.done) {
        return;
    }
    if (entry.temporary != 0) {
        ::unlink(temporaryPath(file).c_str());
    } else {
        std::erase_if(inPlace_, [&](const auto& kept) { return kept.first == file; });
    }
    entry.done = true;
}

fs::path SafeWriteBatch::temporaryPath(File file) const {
    const Entry& entry = files_[file];
    return entry.temporary == 0
               ? fs::path()
               : folders_[entry.folder] / programFileName(kTemporarySuffix, entry.temporary);
}

FileIdentity identityOf(const struct stat& status) {
    return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
            std::int64_t(status.st_size), std::int64_t(status.st_mtim.tv_sec),
            std::int64_t(status.st_mtim.tv_nsec)};
}

namespace {

// The folders this program holds locked, by device and inode, with the number of FolderLocks
// on each. A child process starts with none: the locks are its parent's.
std::map<std::pair<dev_t, ino_t>, int>& lockedFolders() {
    static std::map<std::pair<dev_t, ino_t>, int> folders;
    static pid_t holder = ::getpid();
    if (holder != ::getpid()) {
        holder = ::getpid();
        folders.clear();
    }
    return folders;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder, Wait wait) {
    take(folder, wait == Wait::Yes ? std::nullopt
                                   : std::optional<std::chrono::milliseconds>(std::in_place, 0));
}

FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds wait) {
    take(folder, wait);
}

void FolderLock::take(const fs::path& folder, std::optional<std::chrono::milliseconds> wait) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0) {
        folder_ = {st.st_dev, st.st_ino};
        if (const auto held = lockedFolders().find(folder_); held != lockedFolders().end()) {
            ++held->second;
            counted_ = true;
            return;
        }
    }
    if (!wait) {
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                return;
            }
        }
    } else {
        const auto deadline = std::chrono::steady_clock::now() + *wait;
        std::chrono::milliseconds pause{1};
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const auto now = std::chrono::steady_clock::now();
            if (error == EINTR) {
                continue;
            }
            if (error != EWOULDBLOCK || now >= deadline) {
                busy_ = error == EWOULDBLOCK;
                return;
            }
            // Looked at again soon at first, then every 50 ms: a save takes milliseconds.
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds{50});
        }
    }
    folderFd_ = std::move(fd);
    if (st.st_ino != 0) {
        lockedFolders()[folder_] = 1;
        counted_ = true;
    }
}

FolderLock::~FolderLock() {
    if (counted_) {
        const auto held = lockedFolders().find(folder_);
        if (held != lockedFolders().end() && --held->second == 0) {
            lockedFolders().erase(held);
        }
    }
}

void removeLeftoverTemporaryFiles(const fs::path& folder) {
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t owner = programFileOwner(entry->d_name, kTemporarySuffix);
        struct stat st {};
        const fs::path path = folder / entry->d_name;
        if (owner > 0 && !programRunning(owner) && ::lstat(path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            ::unlink(path.c_str());
        }
    }
}

}  // namespace quentaro
