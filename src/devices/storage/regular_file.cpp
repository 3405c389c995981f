#include "storage/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "console/run_error.h"
#include "model/errors.h"

namespace quentaro {

FileFd openRegularFile(const char* path) {
    FileFd file(fileCalls().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    const int fd = file.get();
    struct stat st {};
    if (fd < 0) {
        // A socket cannot be opened at all, nor a terminal that is not there (ENXIO): still
        // not a file.
        const int error = errno;
        if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
            throw notPlainFileError();
        }
        errno = error;
        return file;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        throw notPlainFileError();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

}  // namespace quentaro
