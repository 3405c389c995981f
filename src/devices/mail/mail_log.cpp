#include "mail/mail_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/file_reads.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '\t';
constexpr std::size_t kFields = 5;

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(kSeparator, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

}  // namespace

std::string loggedFileName(std::string_view name) {
    std::string logged;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            logged += code;
        } else {
            logged += c;
        }
    }
    return logged;
}

MailLog::~MailLog() = default;  // the lock goes with the descriptor

void MailLog::open(const fs::path& workDir, FolderNames& names, bool forWriting) {
    path_ = resolveFileName(workDir, kMailLogName, &names);
    struct stat st {};
    const bool exists = ::lstat(path_.c_str(), &st) == 0;
    if (forWriting) {
        fd_.reset(fileCalls().open(path_.c_str(),
                                   O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
        if (!fd_) {
            throw RunError(errorNumberForCreate(errno));
        }
        if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            throw RunError(kErrorPathFileAccess);
        }
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                throw MailLogBusy{};
            }
            raiseSystemError(errno);
        }
        created_ = !exists;
    } else if (!exists) {
        return;
    }
    const std::string bytes = readFileWhole(path_);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            endsInLineEnd_ = false;  // cut short: passed over
            break;
        }
        const std::vector<std::string_view> fields =
            fieldsOf(std::string_view(bytes).substr(start, end - start));
        start = end + 1;
        if (fields.size() == kFields) {
            byFile_.emplace(std::string(fields[1]), sent_.size());
            sent_.push_back(SentMail{std::string(fields[0]), std::string(fields[1]),
                                     std::string(fields[2]), std::string(fields[3]),
                                     std::string(fields[4])});
        }
    }
}

const SentMail* MailLog::findSent(std::string_view file, std::string_view digest,
                                  std::string_view address) const {
    // The earliest such line, as the log was written.
    const SentMail* found = nullptr;
    const auto [first, last] = byFile_.equal_range(loggedFileName(file));
    for (auto line = first; line != last; ++line) {
        const SentMail& sent = sent_[line->second];
        if (sent.digest == digest && equalIgnoringCase(sent.address, address) &&
            (found == nullptr || &sent < found)) {
            found = &sent;
        }
    }
    return found;
}

void MailLog::append(const SentMail& sent) {
    std::string line = endsInLineEnd_ ? "" : "\n";
    for (const std::string* field :
         {&sent.date, &sent.file, &sent.digest, &sent.address, &sent.messageId}) {
        line += field == &sent.file ? loggedFileName(*field) : *field;
        line += field == &sent.messageId ? '\n' : kSeparator;
    }
    writeWhole(fd_.get(), line);
    if (fileCalls().fsync(fd_.get()) != 0) {
        raiseSystemError(errno);
    }
    endsInLineEnd_ = true;
    if (created_) {
        syncFolder(folderOf(path_));  // the log's own name, once
        created_ = false;
    }
    byFile_.emplace(loggedFileName(sent.file), sent_.size());
    sent_.push_back(sent);
    sent_.back().file = loggedFileName(sent.file);
}

}  // namespace quentaro
