// Opening a file to read under a name that may stand for anything: a FIFO, a socket or a
// device must never make the program wait for good, nor be read as data.
#pragma once

#include "storage/file_calls.h"

namespace quentaro {

// Opens the file for reading without waiting (O_NONBLOCK, cleared once it is open) and keeps
// it only when it is a regular file: a folder, a FIFO, a socket or a device is closed again and
// refused with error 75 (RunError). No descriptor, errno set, when the open itself fails.
FileFd openRegularFile(const char* path);

}  // namespace quentaro
