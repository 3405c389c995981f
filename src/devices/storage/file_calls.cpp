#include "storage/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <unistd.h>

namespace quentaro {

namespace {

int systemOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t systemRead(int fd, void* data, std::size_t size) {
    return ::read(fd, data, size);
}

ssize_t systemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int systemFsync(int fd) {
    return ::fsync(fd);
}

int systemClose(int fd) {
    return SystemClose{}(fd);
}

int systemRename(const char* from, const char* to) {
    return ::rename(from, to);
}

constexpr FileCalls kSystemCalls{systemOpen,  systemRead,  systemWrite,
                                 systemFsync, systemClose, systemRename};

}  // namespace

int FileCalls::systemFtruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int FileCalls::systemSyncfs(int fd) {
    return ::syncfs(fd);
}

int FileCalls::systemSetAcl(int fd, void* acl) {
    return ::acl_set_fd(fd, static_cast<acl_t>(acl));
}

const FileCalls& systemFileCalls() {
    return kSystemCalls;
}

FileCalls& fileCalls() {
    static FileCalls calls = kSystemCalls;
    return calls;
}

}  // namespace quentaro
