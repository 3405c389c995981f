#include "printers/printer_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "console/run_error.h"
#include "model/errors.h"

namespace quentaro {

FilePrinter::FilePrinter(std::filesystem::path path) : path_(std::move(path)) {}

FilePrinter::~FilePrinter() = default;

void FilePrinter::open() {
    if (!file_) {
        file_.reset(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
        if (!file_) {
            throw errorForCreate(errno);
        }
        pending_.reserve(kPieceSize);
    }
}

void FilePrinter::write(std::string_view bytes) {
    open();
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

void FilePrinter::writeGathered(std::span<const std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    if (size < kPieceSize) {
        PrinterPort::writeGathered(pieces);
        return;
    }
    open();
    writePending();
    writeAll(pieces);
}

void FilePrinter::endJob() {
    if (!file_) {
        return;
    }
    int number = 0;
    try {
        writePending();
    } catch (const RunError& error) {
        number = error.number;
    }
    if (file_.close() != 0 && errno != EINTR && number == 0) {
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
        ssize_t n = ::write(file_.get(), bytes.data(), bytes.size());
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

namespace quentaro {

namespace {

constexpr std::size_t kParts = IOV_MAX;

// The pieces that fit one call, the empty ones left out, into `parts`; how many parts that
// makes, and in `used` how many pieces they took.
std::size_t gatherParts(std::span<const std::string_view> pieces, std::array<iovec, kParts>& parts,
                        std::size_t& used) {
    std::size_t count = 0;
    for (used = 0; used < pieces.size() && count < kParts; ++used) {
        if (!pieces[used].empty()) {
            parts[count++] = {const_cast<char*>(pieces[used].data()), pieces[used].size()};
        }
    }
    return count;
}

// Writes the parts from `next` to `end`; a short write goes on where it stopped.
void writeParts(int fd, iovec* next, iovec* end) {
    while (next != end) {
        ssize_t n = ::writev(fd, next, static_cast<int>(end - next));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw RunError(n < 0 ? errorNumberForErrno(errno) : kErrorDeviceIo);
        }
        auto written = static_cast<std::size_t>(n);
        while (next != end && written >= next->iov_len) {
            written -= next->iov_len;
            ++next;
        }
        if (written > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + written;
            next->iov_len -= written;
        }
    }
}

}  // namespace

// In calls of at most IOV_MAX parts; a short write goes on where it stopped.
void FilePrinter::writeAll(std::span<const std::string_view> pieces) {
    std::array<iovec, kParts> parts;
    while (!pieces.empty()) {
        std::size_t used = 0;
        const std::size_t count = gatherParts(pieces, parts, used);
        pieces = pieces.subspan(used);
        writeParts(file_.get(), parts.data(), parts.data() + count);
    }
}

}  // namespace quentaro
