#include "print/printer_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/run_error.h"
#include "model/errors.h"

namespace quentaro {

FilePrinter::FilePrinter(std::filesystem::path path) : path_(std::move(path)) {}

FilePrinter::~FilePrinter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FilePrinter::write(std::string_view bytes) {
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            throw RunError(errorNumberForCreate(errno));
        }
        pending_.reserve(kPieceSize);
    }
    if (bytes.size() >= kPieceSize) {
        // A large piece goes out as it is, after what was collected before it.
        writePending();
        writeAll(bytes);
        return;
    }
    pending_.append(bytes);
    if (pending_.size() >= kPieceSize) {
        writePending();
    }
}

void FilePrinter::endJob() {
    if (fd_ < 0) {
        return;
    }
    int number = 0;
    try {
        writePending();
    } catch (const RunError& error) {
        number = error.number;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR && number == 0) {
        number = errorNumberForErrno(errno);
    }
    if (number != 0) {
        throw RunError(number);
    }
}

void FilePrinter::writePending() {
    struct Clear {
        std::string& pending;
        ~Clear() { pending.clear(); }
    } clear{pending_};
    writeAll(pending_);
}

void FilePrinter::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw RunError(n < 0 ? errorNumberForErrno(errno) : kErrorDeviceIo);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace quentaro
