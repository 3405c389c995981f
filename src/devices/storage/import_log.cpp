#include "storage/import_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include "console/cp437.h"
#include "console/run_error.h"
#include "model/errors.h"
#include "model/import_fields.h"
#include "model/numbers.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '\t';
constexpr std::size_t kFields = 7;
// The mode of a new log without a STATESET to take it from: that of a new STATESET.
constexpr mode_t kModeWithoutSetup = 0644;
constexpr std::size_t kReadChunk = 64 * 1024;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool mustEscape(unsigned char byte) {
    return byte < 32 || byte == 127 || byte == '%';
}

void appendEscaped(std::string& out, unsigned char byte) {
    char code[4];
    std::snprintf(code, sizeof code, "%%%02X", byte);
    out += code;
}

// A PC text as the log writes it: UTF-8, and the bytes that must be escaped as "%HH".
std::string pcFieldText(std::string_view pc) {
    std::string out;
    for (char c : pc) {
        const auto byte = static_cast<unsigned char>(c);
        if (mustEscape(byte)) {
            appendEscaped(out, byte);
        } else if (byte < 0x80) {
            out += c;
        } else {
            out += utf8Encode(cp437ToUnicode(byte));
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The bytes of a field as the log writes them, "%HH" read back; a byte that the log escapes
// standing there as itself, or a "%" without two hexadecimal digits, is no such field. With
// pcText, a character above 127 is UTF-8 of a character of the PC set and gives its PC byte.
std::optional<std::string> fieldBytes(std::string_view field, bool pcText) {
    std::string bytes;
    std::size_t i = 0;
    while (i < field.size()) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte == '%') {
            if (i + 2 >= field.size()) {
                return std::nullopt;
            }
            const int high = hexValue(field[i + 1]);
            const int low = hexValue(field[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 3;
        } else if (mustEscape(byte)) {
            return std::nullopt;
        } else if (byte < 0x80 || !pcText) {
            bytes += field[i];
            ++i;
        } else {
            const std::optional<Utf8Char> ch = utf8First(field.substr(i));
            if (!ch || !ch->wellFormed) {
                return std::nullopt;
            }
            const std::optional<std::uint8_t> code = unicodeToCp437(ch->ch);
            if (!code) {
                return std::nullopt;
            }
            bytes += static_cast<char>(*code);
            i += ch->length;
        }
    }
    return bytes;
}

bool isLogTime(std::string_view time) {
    constexpr std::string_view kShape = "DDDD-DD-DD DD:DD:DD SDDDD";
    if (time.size() != kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char c = time[i];
        const bool fits = kShape[i] == 'D'   ? isDigit(c)
                          : kShape[i] == 'S' ? c == '+' || c == '-'
                                             : c == kShape[i];
        if (!fits) {
            return false;
        }
    }
    return true;
}

// A name of a file in the working folder: relative, no part empty, "." or "..", no NUL.
bool isNameInFolder(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view part =
            name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

bool isCents(std::string_view cents) {
    std::string_view digits = cents;
    if (digits.starts_with('-')) {
        digits.remove_prefix(1);
        if (digits == "0") {
            return false;  // zero has no sign
        }
    }
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), isDigit) &&
           (digits.size() == 1 || digits.front() != '0');
}

// Fields 3 to 7 of a row as the log writes them: the key of equal rows.
std::string rowFields(const LoggedRow& row) {
    std::string fields = pcFieldText(row.date);
    fields += kSeparator;
    fields += pcFieldText(row.invoice);
    fields += kSeparator;
    fields += pcFieldText(row.description);
    fields += kSeparator;
    fields += row.chargeCents;
    fields += kSeparator;
    fields += row.creditCents;
    return fields;
}

// A line of the log (without its line end) as a record, or why it is none.
const char* readRecord(std::string_view line, std::string& statement, LoggedRow& row) {
    std::string_view fields[kFields];
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(kSeparator, start);
        if (count == kFields) {
            return kLogNotARecord;
        }
        fields[count++] = line.substr(start, end == std::string_view::npos ? end : end - start);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (count != kFields) {
        return kLogNotARecord;
    }
    if (!isLogTime(fields[0])) {
        return kLogBadTime;
    }
    const std::optional<std::string> name = fieldBytes(fields[1], false);
    if (!name || !isNameInFolder(*name)) {
        return kLogBadStatement;
    }
    struct Text {
        std::string_view field;
        std::size_t longest;
        const char* reason;
        std::string* into;
    };
    const Text texts[] = {
        {fields[2], kLongestLineDate, kLogBadDate, &row.date},
        {fields[3], kLongestLineInvoice, kLogBadInvoice, &row.invoice},
        {fields[4], kLongestLineDescription, kLogBadDescription, &row.description},
    };
    for (const Text& text : texts) {
        std::optional<std::string> pc = fieldBytes(text.field, true);
        if (!pc || pc->size() > text.longest) {
            return text.reason;
        }
        *text.into = std::move(*pc);
    }
    if (!isCents(fields[5])) {
        return kLogBadCharge;
    }
    if (!isCents(fields[6])) {
        return kLogBadCredit;
    }
    row.chargeCents = std::string(fields[5]);
    row.creditCents = std::string(fields[6]);
    statement = *name;
    return nullptr;
}

// A sync whose failure is an error, but for a file system that cannot sync.
void syncChecked(int fd) {
    if (fileCalls().fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        raiseSystemError(errno);
    }
}

mode_t newLogMode(const fs::path& workDir, FolderNames& names) {
    fs::path setup = workDir / kSetupFileName;
    try {
        setup = resolveFileName(workDir, kSetupFileName, &names);
    } catch (const RunError&) {
    }
    struct stat st {};
    if (::stat(setup.c_str(), &st) == 0) {
        return st.st_mode & 0666;
    }
    return kModeWithoutSetup;
}

}  // namespace

std::string centsText(double amount) {
    if (!std::isfinite(amount)) {
        amount = std::copysign(std::numeric_limits<double>::max(), amount);
    }
    std::string text = plainAmount(amount);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    const bool negative = text.starts_with('-');
    std::string digits = text.substr(negative ? 1 : 0);
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    return negative && digits != "0" ? "-" + digits : digits;
}

LoggedRow loggedRowOf(const TransactionLine& line) {
    return LoggedRow{line.lineDate, line.lineInvoice, line.lineDescription,
                     centsText(line.lineCharge), centsText(line.lineCredit)};
}

std::string logFieldText(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (mustEscape(byte)) {
            appendEscaped(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::string importLogTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

void LoggedRows::add(const LoggedRow& row) {
    ++counts_[rowFields(row)];
    ++size_;
}

std::size_t LoggedRows::count(const LoggedRow& row) const {
    const auto found = counts_.find(rowFields(row));
    return found == counts_.end() ? 0 : found->second;
}

std::vector<bool> rowsAlreadyImported(const Statement& statement, const LoggedRows& logged,
                                      const std::vector<TransactionLine>& rows) {
    std::vector<bool> imported(rows.size(), false);
    if (logged.size() == 0) {
        return imported;
    }
    // For each distinct line of the statement: how many times it stands there, and how many of
    // those this run's rows have claimed.
    struct Held {
        std::size_t lines = 0;
        std::size_t claimed = 0;
    };
    std::unordered_map<std::string, Held> held;
    for (int i = 1; i <= linesInUse(statement); ++i) {
        ++held[rowFields(loggedRowOf(statement.lines[i]))].lines;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LoggedRow row = loggedRowOf(rows[r]);
        const auto line = held.find(rowFields(row));
        if (line == held.end()) {
            continue;
        }
        Held& h = line->second;
        if (h.claimed < std::min(h.lines, logged.count(row))) {
            ++h.claimed;
            imported[r] = true;
        }
    }
    return imported;
}

const LoggedRows& ImportLogContents::rowsOf(std::string_view statement) const {
    static const LoggedRows kNone;
    const auto found = statements_.find(std::string(statement));
    return found == statements_.end() ? kNone : found->second;
}

void ImportLogContents::add(const std::string& statement, const LoggedRow& row) {
    statements_[statement].add(row);
    ++records_;
}

void ImportLogContents::addFault(std::uint64_t line, const char* reason) {
    if (faults_.size() < kMostNamedLogFaults) {
        faults_.push_back(ImportLogFault{line, reason});
    }
    ++faultCount_;
}

void ImportLogReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (!tooLong_) {
            if (line_.size() + part.size() > kLongestLogLine) {
                tooLong_ = true;
                line_.clear();
                line_.shrink_to_fit();
            } else {
                line_.append(part);
            }
        }
        read_ += part.size();
        if (end == std::string_view::npos) {
            return;
        }
        ++read_;
        endLine(true);
        bytes.remove_prefix(end + 1);
    }
}

void ImportLogReader::finish() {
    if (!line_.empty() || tooLong_) {
        endLine(false);
    }
}

void ImportLogReader::endLine(bool withLineEnd) {
    ++lineNumber_;
    const char* reason = kLogTooLong;
    std::string statement;
    LoggedRow row;
    if (!tooLong_) {
        std::string_view line = line_;
        if (withLineEnd && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        reason = readRecord(line, statement, row);
    }
    if (reason == nullptr) {
        contents_.add(statement, row);
    }
    if (withLineEnd) {
        contents_.soundLength = read_;
        contents_.endsInLineEnd = true;
    } else if (reason == nullptr || tooLong_) {
        // A record, or bytes far longer than any line an import writes: kept, and the next
        // line goes after a line end.
        contents_.soundLength = read_;
        contents_.endsInLineEnd = false;
    } else {
        contents_.cutShort = true;
        reason = kLogCutShort;
    }
    if (reason != nullptr) {
        contents_.addFault(lineNumber_, reason);
    }
    line_.clear();
    tooLong_ = false;
}

ImportLogContents readImportLogText(std::string_view bytes) {
    ImportLogReader reader;
    reader.feed(bytes);
    reader.finish();
    return std::move(reader.contents());
}

std::string importLogLine(const ImportLogRecord& record, std::string_view time) {
    std::string line(time);
    line += kSeparator;
    line += logFieldText(record.statement);
    line += kSeparator;
    line += rowFields(record.row);
    line += '\n';
    return line;
}

ImportLog::~ImportLog() = default;  // the lock goes with the descriptor

void ImportLog::open(const fs::path& workDir, FolderNames& names, Use use) {
    path_ = resolveFileName(workDir, kImportLogName, &names);
    constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (use == Use::Read) {
        fd_.reset(fileCalls().open(path_.c_str(), O_RDONLY | kOpenFlags, 0));
        if (!fd_) {
            if (errno == ENOENT) {
                return;  // no import yet: an empty log
            }
            raiseSystemError(errno);
        }
    } else {
        const mode_t mode = newLogMode(workDir, names);
        constexpr int kTries = 3;
        for (int i = 0; i < kTries && !fd_; ++i) {
            fd_.reset(fileCalls().open(path_.c_str(),
                                       O_RDWR | O_APPEND | O_CREAT | O_EXCL | kOpenFlags, mode));
            if (fd_) {
                break;
            }
            if (errno != EEXIST) {
                throw RunError(errorNumberForCreate(errno));
            }
            fd_.reset(fileCalls().open(path_.c_str(), O_RDWR | O_APPEND | kOpenFlags, 0));
            if (!fd_ && errno != ENOENT) {
                raiseSystemError(errno);
            }
        }
        if (!fd_) {
            throw RunError(kErrorFileNotFound);  // a link to nothing, or removed each time
        }
        writable_ = true;
    }
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw RunError(kErrorPathFileAccess);
    }
    if (::flock(fd_.get(), (use == Use::Read ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            throw ImportLogBusy{};
        }
        raiseSystemError(errno);
    }
    readAll();
}

void ImportLog::readAll() {
    if (::lseek(fd_.get(), 0, SEEK_SET) != 0) {
        raiseSystemError(errno);
    }
    ImportLogReader reader;
    std::string chunk(kReadChunk, '\0');
    for (;;) {
        const ssize_t got = fileCalls().read(fd_.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseSystemError(errno);
        }
        if (got == 0) {
            break;
        }
        reader.feed(std::string_view(chunk).substr(0, std::size_t(got)));
    }
    reader.finish();
    contents_ = std::move(reader.contents());
}

void ImportLog::append(const std::vector<ImportLogRecord>& records, std::time_t when) {
    if (records.empty()) {
        return;
    }
    if (!fd_ || !writable_) {
        throw std::logic_error("IMPORT.LOG was opened to be read only");
    }
    const std::string time = importLogTime(when);
    std::string lines = contents_.endsInLineEnd ? "" : "\n";
    for (const ImportLogRecord& record : records) {
        lines += importLogLine(record, time);
    }
    try {
        if (contents_.cutShort) {
            // A line an import stopped in the middle of: it stands for no row.
            if (fileCalls().ftruncate(fd_.get(), static_cast<off_t>(contents_.soundLength)) != 0) {
                raiseSystemError(errno);
            }
            contents_.cutShort = false;
        }
        writeWhole(fd_.get(), lines);
        syncChecked(fd_.get());
        if (!folderSynced_) {
            // The log's own name, once a run: without it the synced lines could be lost with
            // it. Also for a log this run did not make: the run that made it may have been
            // stopped before its folder was synced.
            const FileFd folder(
                fileCalls().open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
            if (!folder) {
                raiseSystemError(errno);
            }
            syncChecked(folder.get());
            folderSynced_ = true;
        }
    } catch (const RunError&) {
        // What the failing write left is read again before the next append.
        try {
            readAll();
        } catch (const RunError&) {
        }
        throw;
    }
    for (const ImportLogRecord& record : records) {
        contents_.add(record.statement, record.row);
    }
    contents_.soundLength += lines.size();
    contents_.endsInLineEnd = true;
}

}  // namespace quentaro
