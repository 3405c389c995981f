#include "mail/mail_log.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <utility>

#include "console/text.h"
#include "storage/file_reads.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '\t';
constexpr std::size_t kFields = 5;

using Fields = std::array<std::string_view, kFields>;

// The fields of a line of the log (without its line end); nothing for a line of another number
// of fields, which is no line of the log.
std::optional<Fields> fieldsOf(std::string_view line) {
    Fields fields;
    std::size_t start = 0;
    for (std::size_t field = 0; field < kFields; ++field) {
        const std::size_t end = line.find(kSeparator, start);
        const bool last = field + 1 == kFields;
        if ((end == std::string_view::npos) != last) {
            return std::nullopt;
        }
        fields[field] = line.substr(start, last ? std::string_view::npos : end - start);
        start = end + 1;
    }
    return fields;
}

}  // namespace

MailLog::~MailLog() = default;  // the lock goes with the descriptor

void MailLog::open(const fs::path& workDir, FolderNames& names, bool forWriting) {
    path_ = resolveFileName(workDir, kMailLogName, &names);
    struct stat st {};
    const bool exists = ::lstat(path_.c_str(), &st) == 0;
    if (forWriting) {
        AppendedLog log = openLogToAppend(path_, workDir, names);
        fd_ = std::move(log.fd);
        created_ = log.created;
        if (!lockLog(fd_.get(), true)) {
            throw MailLogBusy{};
        }
    } else if (!exists) {
        return;
    }
    // Kept as read, each line found by its file: no text of a line is copied until it is asked
    // for.
    lines_ = readFileWhole(path_);
    std::size_t start = 0;
    while (start < lines_.size()) {
        const std::size_t end = lines_.find('\n', start);
        if (end == std::string::npos) {
            endsInLineEnd_ = false;  // cut short: passed over
            lines_.resize(start);
            break;
        }
        if (const std::optional<Fields> fields =
                fieldsOf(std::string_view(lines_).substr(start, end - start))) {
            byFile_.emplace(std::string((*fields)[1]), starts_.size());
            starts_.push_back(start);
        }
        start = end + 1;
    }
}

std::optional<SentMail> MailLog::findSent(std::string_view file, std::string_view digest,
                                          std::string_view address) const {
    // The earliest such line, as the log was written.
    std::optional<std::size_t> found;
    const auto [first, last] = byFile_.equal_range(logFieldText(file));
    for (auto line = first; line != last; ++line) {
        const Fields fields = *fieldsOf(lineAt(line->second));
        if (fields[2] == digest && equalIgnoringCase(fields[3], address) &&
            (!found || line->second < *found)) {
            found = line->second;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const Fields fields = *fieldsOf(lineAt(*found));
    return SentMail{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                    std::string(fields[3]), std::string(fields[4])};
}

std::string_view MailLog::lineAt(std::size_t index) const {
    const std::string_view all(lines_);
    const std::size_t start = starts_[index];
    return all.substr(start, all.find('\n', start) - start);
}

void MailLog::append(const SentMail& sent) {
    std::string line = endsInLineEnd_ ? "" : "\n";
    for (const std::string* field :
         {&sent.date, &sent.file, &sent.digest, &sent.address, &sent.messageId}) {
        line += field == &sent.file ? logFieldText(*field) : *field;
        line += field == &sent.messageId ? '\n' : kSeparator;
    }
    writeWhole(fd_.get(), line);
    // A file system that cannot sync a file takes the line as it is; any other failure is told.
    syncDescriptor(fd_.get());
    endsInLineEnd_ = true;
    if (created_) {
        syncFolder(folderOf(path_));  // the log's own name, once
        created_ = false;
    }
    byFile_.emplace(logFieldText(sent.file), starts_.size());
    starts_.push_back(lines_.size());
    lines_.append(line, line.front() == '\n' ? 1 : 0);
}

}  // namespace quentaro
