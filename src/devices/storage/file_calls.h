// The system calls under the file reads and writes, so that tests can make any one of them fail
// (a full disk at the third write, a read-only medium at the rename). Each behaves as the POSIX
// call of its name: -1 and errno on failure.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "console/unique_fd.h"

namespace quentaro {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*ftruncate)(int fd, off_t length) = systemFtruncate;
    // Writes back every file of the file system that fd lies on, as syncfs.
    int (*syncfs)(int fd) = systemSyncfs;
    // Gives the file its access ACL (an acl_t), as acl_set_fd.
    int (*setAcl)(int fd, void* acl) = systemSetAcl;

    static int systemFtruncate(int fd, off_t length);
    static int systemSyncfs(int fd);
    static int systemSetAcl(int fd, void* acl);
};

// The real POSIX calls.
const FileCalls& systemFileCalls();

// The calls in force: the real ones unless a test has put others in place.
FileCalls& fileCalls();

// A descriptor of the file reads and writes, closed through the calls in force.
struct FileCallsClose {
    int operator()(int fd) const { return fileCalls().close(fd); }
};
using FileFd = BasicUniqueFd<FileCallsClose>;

}  // namespace quentaro
