// Owned file descriptors and folder streams: the one place where the program closes them. A
// descriptor or a DIR* is put into its owner the moment it is opened, and closed by it: when
// the owner goes, on every path out, or when close() is called to see the result.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace quentaro {

// How a descriptor is closed: by close(2), unless a seam that tests replace stands in.
struct SystemClose {
    int operator()(int fd) const { return ::close(fd); }
};

// A file descriptor owned: closed once, by Close, unless release() has handed it on. The
// closing on the way out keeps errno as it was, so that an error read after it is the error
// of the call that failed.
template <class Close = SystemClose>
class BasicUniqueFd {
  public:
    BasicUniqueFd() = default;
    explicit BasicUniqueFd(int fd, Close close = Close{}) : fd_(fd), close_(std::move(close)) {}
    BasicUniqueFd(BasicUniqueFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), close_(std::move(other.close_)) {}
    BasicUniqueFd& operator=(BasicUniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
            close_ = std::move(other.close_);
        }
        return *this;
    }
    BasicUniqueFd(const BasicUniqueFd&) = delete;
    BasicUniqueFd& operator=(const BasicUniqueFd&) = delete;
    ~BasicUniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor now (none: 0): the result of the close, -1 with errno on failure.
    int close() { return fd_ >= 0 ? close_(std::exchange(fd_, -1)) : 0; }
    // Takes fd instead of the descriptor held, which is closed, errno kept. The new value is in
    // place before the close: a signal handler that reads it never finds a closed descriptor.
    void reset(int fd = -1) {
        const int old = std::exchange(fd_, fd);
        if (old >= 0) {
            const int saved = errno;
            close_(old);
            errno = saved;
        }
    }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
    Close close_{};
};

using UniqueFd = BasicUniqueFd<>;

// Both ends of a pipe, each owned.
struct UniquePipe {
    UniqueFd read;
    UniqueFd write;
};

// pipe2(2) with the flags; false, errno set, when it fails.
inline bool openPipe(UniquePipe& pipe, int flags) {
    int fds[2];
    if (::pipe2(fds, flags) != 0) {
        return false;
    }
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

// A folder stream owned: closedir(3) when it goes.
struct CloseDir {
    void operator()(DIR* dir) const {
        const int saved = errno;
        ::closedir(dir);
        errno = saved;
    }
};
using UniqueDir = std::unique_ptr<DIR, CloseDir>;

}  // namespace quentaro
