#include "mail/sendmail.h"

#include <sys/mman.h>
#include <unistd.h>

#include "console/run_error.h"
#include "model/errors.h"

namespace quentaro {

namespace {

// What is read of the command's error output for the message.
constexpr std::size_t kMostSaid = 200;

// A file in memory for the command's error output; -1 when none can be had (it then says
// nothing).
int makeErrorOutput() {
    return ::memfd_create("quentaro-sendmail-errors", MFD_CLOEXEC);
}

}  // namespace

Sendmail::Sendmail(std::string command, std::filesystem::path workDir, double timeoutSeconds)
    : errorOutput_(makeErrorOutput()),
      pipe_(std::move(command), std::move(workDir), timeoutSeconds, errorOutput_.get()) {}

Sendmail::~Sendmail() = default;

void Sendmail::send(std::string_view message) {
    if (errorOutput_) {
        // The command shares the file's offset: it writes from the start.
        if (::ftruncate(errorOutput_.get(), 0) == 0) {
            ::lseek(errorOutput_.get(), 0, SEEK_SET);
        }
    }
    try {
        pipe_.write(message);
        pipe_.endJob();
    } catch (const RunError& e) {
        pipe_.abandonJob();
        throw MailNotSent{e.number == kErrorDeviceTimeout ? kErrorDeviceTimeout : kErrorDeviceIo,
                          firstErrorLine()};
    }
}

std::string Sendmail::firstErrorLine() const {
    if (!errorOutput_) {
        return "";
    }
    char bytes[kMostSaid];
    const ssize_t got = ::pread(errorOutput_.get(), bytes, sizeof bytes, 0);
    std::string line;
    bool whole = got < static_cast<ssize_t>(sizeof bytes);
    for (ssize_t i = 0; i < got; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            if (!line.empty()) {
                whole = true;
                break;
            }
            continue;
        }
        // A control code would act on the terminal the message is shown on.
        line += c < 32 || c == 127 ? '?' : static_cast<char>(c);
    }
    // Cut short, the line may end inside a character.
    if (!whole) {
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80) != 0) {
            line.pop_back();
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

}  // namespace quentaro
