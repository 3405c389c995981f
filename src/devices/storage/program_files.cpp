#include "storage/program_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "console/run_error.h"
#include "model/access_limit.h"
#include "model/errors.h"
#include "storage/private_files.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr int kLogFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// The mode of a new log where there is no STATESET to take it from: that of a new STATESET.
constexpr mode_t kModeWithoutSetup = 0644;

// The access of STATESET in the working folder, which a new log gets no more of; no limit
// without one.
AccessLimit setupAccess(const fs::path& workDir, FolderNames& names) {
    fs::path setup = workDir / kSetupFileName;
    try {
        setup = resolveFileName(workDir, kSetupFileName, &names);
    } catch (const RunError&) {
        // Not found as typed: the name as it is.
    }
    struct stat st {};
    return ::stat(setup.c_str(), &st) == 0 ? accessLimitOf(setup, st) : AccessLimit();
}

// A new log, made for this user alone, given what STATESET allows: never more for a moment.
void makeLogPrivate(int fd, const fs::path& workDir, FolderNames& names) {
    const AccessLimit access = setupAccess(workDir, names);
    if (!access.limits()) {
        ::fchmod(fd, kModeWithoutSetup & ~currentUmask());
        return;
    }
    applyAccessLimit(fd, access);
    // Read by no one STATESET is not read by, but read and written by its owner also where
    // STATESET is kept read-only: the next run appends to it.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0600) != 0600) {
        ::fchmod(fd, (st.st_mode & 07777) | 0600);
    }
}

}  // namespace

AppendedLog openLogToAppend(const fs::path& log, const fs::path& workDir, FolderNames& names) {
    AppendedLog opened;
    for (int attempt = 0; attempt < 3 && !opened.fd; ++attempt) {
        opened.fd.reset(fileCalls().open(log.c_str(), kLogFlags | O_CREAT | O_EXCL, 0600));
        if (opened.fd) {
            opened.created = true;
            makeLogPrivate(opened.fd.get(), workDir, names);
            return opened;
        }
        if (errno != EEXIST) {
            throw errorForCreate(errno);
        }
        opened.fd.reset(fileCalls().open(log.c_str(), kLogFlags, 0));
        if (!opened.fd && errno != ENOENT) {
            raiseSystemError(errno);
        }
    }
    if (!opened.fd) {
        throw RunError(kErrorFileNotFound);  // a link to nothing, or removed each time
    }
    return opened;
}

bool lockLog(int fd, bool exclusive) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        throw notPlainFileError();
    }
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
        return true;
    }
    if (errno != EWOULDBLOCK) {
        raiseSystemError(errno);
    }
    return false;
}

std::string logTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

void appendLogByte(std::string& out, unsigned char byte) {
    if (!isEscapedInLog(byte)) {
        out += static_cast<char>(byte);
        return;
    }
    char code[4];
    std::snprintf(code, sizeof code, "%%%02X", byte);
    out += code;
}

std::string logFieldText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        appendLogByte(out, static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace quentaro
