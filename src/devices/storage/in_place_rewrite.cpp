#include "storage/in_place_rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/run_error.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/private_files.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalSuffix = ".JNL";
constexpr std::string_view kJournalHeader = "QUENTARO JOURNAL 1";

// What a journal holds: the file (its path with every link followed, its device and inode) and
// its bytes before and after the rewrite. On disk: the header line "QUENTARO JOURNAL 1", the
// device, the inode and the byte counts of the path, the old and the new bytes, each after a
// blank; then the path, the old bytes and the new bytes as they are.
struct Journal {
    fs::path target;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string oldBytes;
    std::string newBytes;
};

std::string journalBytes(const Journal& journal) {
    const std::string path = journal.target.string();
    std::string bytes(kJournalHeader);
    for (const std::uint64_t number :
         {journal.device, journal.inode, std::uint64_t(path.size()),
          std::uint64_t(journal.oldBytes.size()), std::uint64_t(journal.newBytes.size())}) {
        bytes += ' ' + std::to_string(number);
    }
    bytes += '\n';
    bytes += path;
    bytes += journal.oldBytes;
    bytes += journal.newBytes;
    return bytes;
}

// A whole journal, or nothing.
std::optional<Journal> parseJournal(std::string_view text) {
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos || !text.starts_with(kJournalHeader)) {
        return std::nullopt;
    }
    const char* at = text.data() + kJournalHeader.size();
    const char* const end = text.data() + lineEnd;
    std::uint64_t numbers[5] = {};
    for (std::uint64_t& number : numbers) {
        if (at == end || *at != ' ') {
            return std::nullopt;
        }
        const auto [next, error] = std::from_chars(at + 1, end, number);
        if (error != std::errc() || next == at + 1) {
            return std::nullopt;
        }
        at = next;
    }
    std::string_view rest = text.substr(lineEnd + 1);
    const std::uint64_t pathSize = numbers[2], oldSize = numbers[3], newSize = numbers[4];
    if (at != end || pathSize > rest.size() || oldSize > rest.size() || newSize > rest.size() ||
        pathSize + oldSize + newSize != rest.size()) {
        return std::nullopt;
    }
    Journal journal;
    journal.device = numbers[0];
    journal.inode = numbers[1];
    journal.target = std::string(rest.substr(0, pathSize));
    journal.oldBytes = rest.substr(pathSize, oldSize);
    journal.newBytes = rest.substr(pathSize + oldSize);
    return journal;
}

FileFd openForRewrite(const fs::path& target) {
    FileFd file(fileCalls().open(target.c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!file) {
        raiseSystemError(errno);
    }
    return file;
}

// From the descriptor's position to the end of the file.
std::string restOfFile(int fd) {
    std::string bytes;
    readToEnd(fd, bytes);
    return bytes;
}

// The file's bytes replaced from the first one on: written over the old ones (never emptied
// first), then cut to the new length and synced.
void overwrite(int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        raiseSystemError(errno);
    }
    writeWhole(fd, bytes);
    if (fileCalls().ftruncate(fd, off_t(bytes.size())) != 0) {
        raiseSystemError(errno);
    }
    syncDescriptor(fd);
}

// What a rewrite from the first byte can leave at any moment: every byte the old or the new
// one at its place, the length between the two lengths.
bool isMixture(std::string_view now, std::string_view old, std::string_view fresh) {
    if (now.size() < std::min(old.size(), fresh.size()) ||
        now.size() > std::max(old.size(), fresh.size())) {
        return false;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool fromOld = i < old.size() && now[i] == old[i];
        const bool fromNew = i < fresh.size() && now[i] == fresh[i];
        if (!fromOld && !fromNew) {
            return false;
        }
    }
    return true;
}

// Makes the missing folders of the path from the top down, for this user alone.
void makeFolders(const fs::path& folder) {
    const std::vector<fs::path> missing = missingFolders(folder);
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        if (::mkdir(part->c_str(), 0700) != 0 && errno != EEXIST) {
            throw errorForCreate(errno);
        }
    }
}

// Beside the file where its folder may be written, else in the state folder.
fs::path journalFolder(const fs::path& target) {
    fs::path folder = folderOf(target);
    if (::access(folder.c_str(), W_OK) == 0) {
        return folder;
    }
    fs::path state = stateFolder();
    if (state.empty()) {
        throw RunError(kErrorPathNotFound);
    }
    makeFolders(state);
    return state;
}

// Writes and syncs the journal (readable by this user alone: it holds a statement) under a
// name of its own, and its name in its folder; returns that name. A journal whose name may not
// be on the disk guards nothing: it goes again, and the file is not touched.
fs::path writeJournal(const Journal& journal) {
    const fs::path folder = journalFolder(journal.target);
    SafeFileWrite file(folder);
    file.setMode(0600);
    file.write(journalBytes(journal));
    for (;;) {
        fs::path name = folder / programFileName(kJournalSuffix);
        try {
            if (file.commit(name, SafeFileWrite::Placing::KeepExisting)) {
                return name;
            }
        } catch (const FolderNotSynced& notSynced) {
            ::unlink(name.c_str());
            throw RunError(notSynced.number);
        }
    }
}

// After a failed rewrite: the old bytes back, through the descriptor or, once it is closed,
// the file opened again; then the journal goes. Where that fails too, the journal stays for
// the next load or start.
void putBack(const fs::path& target, FileFd& file, std::string_view old, const fs::path& journal) {
    try {
        if (!file) {
            file = openForRewrite(target);
        }
        overwrite(file.get(), old);
        closeDescriptor(file);
        ::unlink(journal.c_str());
    } catch (const RunError&) {
    }
}

// The journals in a folder.
std::vector<fs::path> journalsIn(const fs::path& folder) {
    std::vector<fs::path> journals;
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) {
        return journals;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (programFileOwner(entry->d_name, kJournalSuffix) != 0) {
            journals.push_back(folder / entry->d_name);
        }
    }
    return journals;
}

// What a journal file says. Only this user's own journals are taken: one that another user
// put there could otherwise make this program write into a file this user may write.
struct JournalFile {
    bool ours = false;
    std::optional<Journal> journal;  // none: not a whole journal
};

JournalFile readJournal(const fs::path& path) {
    JournalFile read;
    const FileFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) {
        return read;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        return read;
    }
    read.ours = true;
    try {
        read.journal = parseJournal(restOfFile(fd));
    } catch (const RunError&) {
        read.ours = false;  // unreadable now: left for another time
    }
    return read;
}

// Puts the old bytes back where the file is what an unfinished rewrite left, and removes the
// journal. Under the lock of the file's folder: a program that holds it is saving there now,
// perhaps this very rewrite, and its journal is left to it (`wait` No) or its end awaited. The
// lock tells a running rewrite from an ended one where a process id cannot: ids are used again.
void recover(const fs::path& journalPath, const Journal& journal, FolderLock::Wait wait) {
    const FolderLock lock(folderOf(journal.target), wait);
    if (lock.busy() || ::access(journalPath.c_str(), F_OK) != 0) {
        return;  // under way, or ended while the lock was awaited
    }
    FileFd file(::open(journal.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) {
        // Deleted, or a link put in its place: nothing of the file is left to put back.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) {
            ::unlink(journalPath.c_str());
        }
        return;  // no right to write it now: the journal stays
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return;
    }
    if (!S_ISREG(st.st_mode) || std::uint64_t(st.st_dev) != journal.device ||
        std::uint64_t(st.st_ino) != journal.inode) {
        ::unlink(journalPath.c_str());  // another file stands under the name now
        return;
    }
    try {
        const std::string now = restOfFile(fd);
        // The old or the new file whole, or a file written since by someone else: left as it is.
        if (now != journal.oldBytes && now != journal.newBytes &&
            isMixture(now, journal.oldBytes, journal.newBytes)) {
            overwrite(fd, journal.oldBytes);
            closeDescriptor(file);
        }
    } catch (const RunError&) {
        return;
    }
    ::unlink(journalPath.c_str());
}

// This user's journals in the folder, each handled; with `file`, only those that name that
// file, whose running rewrites are awaited.
void recoverJournalsIn(const fs::path& folder, const struct stat* file) {
    for (const fs::path& path : journalsIn(folder)) {
        const JournalFile read = readJournal(path);
        if (!read.ours) {
            continue;
        }
        if (!read.journal) {
            // A journal is put in place whole: a broken one never stood guard over a rewrite.
            if (file == nullptr) {
                ::unlink(path.c_str());
            }
            continue;
        }
        if (file == nullptr) {
            recover(path, *read.journal, FolderLock::Wait::No);
        } else if (read.journal->device == std::uint64_t(file->st_dev) &&
                   read.journal->inode == std::uint64_t(file->st_ino)) {
            recover(path, *read.journal, FolderLock::Wait::Yes);
        }
    }
}

}  // namespace

fs::path stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative path there is to be ignored.
    if (state != nullptr && state[0] == '/') {
        return fs::path(state) / "quentaro";
    }
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] != '\0') {
        home = variable;
    } else if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr) {
        home = user->pw_dir;
    }
    return home.empty() ? fs::path() : fs::path(home) / ".local" / "state" / "quentaro";
}

struct stat rewriteInPlace(const fs::path& target, std::string_view bytes) {
    // While the journal stands the folder stays locked: that is how a sweep or a load tells a
    // rewrite under way from one that a kill ended.
    const FolderLock lock(folderOf(target));
    FileFd file = openForRewrite(target);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        raiseSystemError(errno);
    }
    Journal journal;
    // The path found again from any working folder, at the next start or load.
    std::error_code error;
    journal.target = fs::canonical(target, error);
    if (error) {
        journal.target = fs::absolute(target, error);
    }
    journal.device = std::uint64_t(status.st_dev);
    journal.inode = std::uint64_t(status.st_ino);
    journal.oldBytes = restOfFile(file.get());
    journal.newBytes = bytes;
    const fs::path journalPath = writeJournal(journal);
    try {
        overwrite(file.get(), bytes);
        ::fstat(file.get(), &status);
        closeDescriptor(file);
    } catch (...) {
        putBack(target, file, journal.oldBytes, journalPath);
        throw;
    }
    ::unlink(journalPath.c_str());
    return status;
}

void recoverInterruptedRewrites(const fs::path& folder) {
    recoverJournalsIn(folder, nullptr);
    const fs::path state = stateFolder();
    if (!state.empty()) {
        removeLeftoverTemporaryFiles(state);
        recoverJournalsIn(state, nullptr);
    }
}

void recoverInterruptedRewriteOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    if (error) {
        return;
    }
    recoverJournalsIn(folderOf(real), &st);
    const fs::path state = stateFolder();
    if (!state.empty()) {
        recoverJournalsIn(state, &st);
    }
}

}  // namespace quentaro
