#include "storage/file_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"
#include "storage/directory.h"
#include "storage/file_calls.h"
#include "storage/file_names.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr int kReadAttempts = 3;

bool isFolder(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct stat statOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        raiseSystemError(errno);
    }
    return st;
}

bool sameVersion(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The file opened for reading, a plain file in blocking mode; its status in `status`.
FileFd openPlainFile(const fs::path& path, struct stat& status) {
    // O_NONBLOCK: opening a pipe without a writer must not hang; reads block again below.
    FileFd file(fileCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
    const int fd = file.get();
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && !isFolder(path.parent_path().empty() ? "." : path.parent_path())) {
            throw RunError(kErrorPathNotFound);
        }
        raiseSystemError(error);
    }
    status = statOf(fd);
    // A folder, a pipe or a device is no statement file, as for the load: a pipe or a terminal
    // could keep the summary waiting for good.
    if (!S_ISREG(status.st_mode)) {
        throw notPlainFileError();
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return file;
}

}  // namespace

std::string readFileStart(const fs::path& path, std::size_t limit) {
    struct stat status {};
    const FileFd file = openPlainFile(path, status);
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const std::size_t part = readSome(file.get(), bytes.data() + got, limit - got);
        if (part == 0) {
            break;
        }
        got += part;
    }
    bytes.resize(got);
    return bytes;
}

std::string readFileWhole(const fs::path& path, struct stat* status) {
    struct stat before {};
    const FileFd file = openPlainFile(path, before);
    const int fd = file.get();
    std::string bytes;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(before.st_size));
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            raiseSystemError(errno);
        }
        readToEnd(fd, bytes);
        const struct stat after = statOf(fd);
        if (sameVersion(before, after) && bytes.size() == static_cast<std::size_t>(after.st_size)) {
            if (status != nullptr) {
                *status = after;
            }
            return bytes;
        }
        before = after;
    }
    throw FileChanged{};
}

namespace {

// A backup an editor or the user left beside a file: NAME.BAK (any letter case) or NAME~. A
// copy of a statement, never a customer of its own.
bool isBackupName(std::string_view name) {
    return name.ends_with('~') || endsWithIgnoringCase(name, ".BAK");
}

}  // namespace

std::vector<std::string> folderStatementFiles(const fs::path& workDir) {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : readDirectory(workDir)) {
        // The default printer file holds printed bytes, never a statement.
        if (!entry.isDirectory && !isProtectedFileName(entry.name) &&
            !equalIgnoringCase(entry.name, kDefaultPrinterFile) && !isBackupName(entry.name)) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quentaro
