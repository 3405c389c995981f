#include "model/errors.h"

#include <cerrno>

#include "console/run_error.h"

namespace quentaro {

int errorNumberForErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case EROFS:
            return kErrorPermissionDenied;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
        case EBUSY:
        case EEXIST:
            return kErrorPathFileAccess;
        case ENOTDIR:
        case ELOOP:
            return kErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyFiles;
        case ENAMETOOLONG:
        case EINVAL:
            return kErrorBadFileName;
        case ENOMEDIUM:
        case ENXIO:
        case ENODEV:
            return kErrorDiskNotReady;
        case ENOMEM:
            return kErrorOutOfMemory;  // the kernel could not get the memory for the call
        case EIO:
        default:
            return kErrorDeviceIo;
    }
}

int errorNumberForCreate(int errnoValue) {
    return errnoValue == ENOENT ? kErrorPathNotFound : errorNumberForErrno(errnoValue);
}

void raiseSystemError(int errnoValue) {
    throw RunError(errorNumberForErrno(errnoValue));
}

}  // namespace quentaro
