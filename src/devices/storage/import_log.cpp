#include "storage/import_log.h"

#include <fcntl.h>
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
#include "console/text.h"
#include "model/errors.h"
#include "model/import_fields.h"
#include "model/numbers.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '\t';
constexpr std::size_t kFields = 7;
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

// A PC text as the log writes it: UTF-8, and the bytes that must be escaped as "%HH".
std::string pcFieldText(std::string_view pc) {
    if (std::all_of(pc.begin(), pc.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 32 && byte < 127 && byte != '%';
        })) {
        return std::string(pc);  // as it stands
    }
    std::string out;
    for (char c : pc) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            appendLogByte(out, byte);
        } else {
            out += utf8Encode(cp437ToUnicode(byte));
        }
    }
    return out;
}

// The bytes of a field as the log writes them, "%HH" read back, into `bytes`; false when a byte
// that the log escapes stands there as itself, or a "%" lacks two hexadecimal digits. With
// pcText, a character above 127 is UTF-8 of a character of the PC set and gives its PC byte.
bool fieldBytes(std::string_view field, bool pcText, std::string& bytes) {
    bytes.clear();
    std::size_t i = 0;
    while (i < field.size()) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte == '%') {
            if (i + 2 >= field.size()) {
                return false;
            }
            const int high = digitValue(field[i + 1]);
            const int low = digitValue(field[i + 2]);
            if (high > 15 || low > 15) {
                return false;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 3;
        } else if (isEscapedInLog(byte)) {
            return false;
        } else if (byte < 0x80 || !pcText) {
            bytes += field[i];
            ++i;
        } else {
            const std::optional<Utf8Char> ch = utf8First(field.substr(i));
            if (!ch || !ch->wellFormed) {
                return false;
            }
            const std::optional<std::uint8_t> code = unicodeToCp437(ch->ch);
            if (!code) {
                return false;
            }
            bytes += static_cast<char>(*code);
            i += ch->length;
        }
    }
    return true;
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

}  // namespace

std::string rowFieldsText(const LoggedRow& row) {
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

namespace {

// A line of the log (without its line end) as a record, or why it is none.
// Whether a field holds no escape and no character beyond ASCII: then it is its own bytes,
// written as the log writes them, once it holds no byte the log escapes.
bool isPlainField(std::string_view field) {
    return std::all_of(field.begin(), field.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && byte != '%';
    });
}

// A line of the log (without its line end) as a record: its statement and its row as fields
// 3 to 7 are written (rowFieldsText), or why it is none.
const char* readRecord(std::string_view line, std::string& statement, std::string& rowFields) {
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
    if (!fieldBytes(fields[1], false, statement) || !isNameInFolder(statement)) {
        return kLogBadStatement;
    }
    struct Text {
        std::string_view field;
        std::size_t longest;
        const char* reason;
    };
    const Text texts[] = {
        {fields[2], kLongestLineDate, kLogBadDate},
        {fields[3], kLongestLineInvoice, kLogBadInvoice},
        {fields[4], kLongestLineDescription, kLogBadDescription},
    };
    // Written as the log writes them already (as an import wrote them, in ASCII): the fields
    // are the row's text as they stand; otherwise the row is written anew from what they hold.
    bool asWritten = true;
    LoggedRow row;
    std::string* const into[] = {&row.date, &row.invoice, &row.description};
    for (std::size_t t = 0; t < std::size(texts); ++t) {
        const Text& text = texts[t];
        if (isPlainField(text.field)) {
            const bool escapes = std::any_of(text.field.begin(), text.field.end(), [](char c) {
                return isEscapedInLog(static_cast<unsigned char>(c));
            });
            if (escapes || text.field.size() > text.longest) {
                return text.reason;
            }
            into[t]->assign(text.field);
            continue;
        }
        asWritten = false;
        if (!fieldBytes(text.field, true, *into[t]) || into[t]->size() > text.longest) {
            return text.reason;
        }
    }
    if (!isCents(fields[5])) {
        return kLogBadCharge;
    }
    if (!isCents(fields[6])) {
        return kLogBadCredit;
    }
    if (asWritten) {
        rowFields.assign(fields[2].data(), fields[6].data() + fields[6].size());
    } else {
        row.chargeCents = std::string(fields[5]);
        row.creditCents = std::string(fields[6]);
        rowFields = rowFieldsText(row);
    }
    return nullptr;
}

}  // namespace

std::string centsText(double amount) {
    // An amount below a billion within a millionth of a whole number of cents: its decimal
    // digits after the cents are 000... or 999..., so the money pictures round it to those
    // cents; an integer conversion gives them at once.
    constexpr double kFastBelow = 1e9;
    if (const std::optional<long long> cents = nearWholeCents(amount, kFastBelow)) {
        return std::to_string(*cents);
    }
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

std::string lineFieldsText(const TransactionLine& line) {
    std::string fields = pcFieldText(line.lineDate);
    fields += kSeparator;
    fields += pcFieldText(line.lineInvoice);
    fields += kSeparator;
    fields += pcFieldText(line.lineDescription);
    fields += kSeparator;
    fields += centsText(line.lineCharge);
    fields += kSeparator;
    fields += centsText(line.lineCredit);
    return fields;
}

LoggedRow loggedRowOf(const TransactionLine& line) {
    return LoggedRow{line.lineDate, line.lineInvoice, line.lineDescription,
                     centsText(line.lineCharge), centsText(line.lineCredit)};
}

void LoggedRows::addFields(std::string fields) {
    ++counts_[std::move(fields)];
    ++size_;
}

std::size_t LoggedRows::countFields(const std::string& fields) const {
    const auto found = counts_.find(fields);
    return found == counts_.end() ? 0 : found->second;
}

std::vector<int> linesHoldingRows(const Statement& statement, const LoggedRows& logged,
                                  const std::vector<const TransactionLine*>& rows) {
    std::vector<int> heldBy(rows.size(), 0);
    if (logged.size() == 0) {
        return heldBy;
    }
    // For each distinct line of the statement: the lines that hold it, in their order, and how
    // many of them this run's rows have claimed.
    struct Held {
        std::vector<int> lines;
        std::size_t claimed = 0;
    };
    std::unordered_map<std::string, Held> held;
    for (int i = 1; i <= linesInUse(statement); ++i) {
        held[lineFieldsText(statement.lines[i])].lines.push_back(i);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string fields = lineFieldsText(*rows[r]);
        const auto line = held.find(fields);
        if (line == held.end()) {
            continue;
        }
        Held& h = line->second;
        if (h.claimed < std::min(h.lines.size(), logged.countFields(fields))) {
            heldBy[r] = h.lines[h.claimed++];
        }
    }
    return heldBy;
}

const LoggedRows& ImportLogContents::rowsOf(std::string_view statement) const {
    static const LoggedRows kNone;
    const auto found = statements_.find(std::string(statement));
    return found == statements_.end() ? kNone : found->second;
}

void ImportLogContents::addFields(const std::string& statement, std::string fields) {
    statements_[statement].addFields(std::move(fields));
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
    if (!tooLong_) {
        std::string_view line = line_;
        if (withLineEnd && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        reason = readRecord(line, statement_, rowFields_);
    }
    if (reason == nullptr) {
        contents_.countRecord();
        if (!keep_ || keep_(statement_, rowFields_)) {
            contents_.addFields(statement_, rowFields_);
        }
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

ImportLogContents readImportLogText(std::string_view bytes, ImportLogFilter keep) {
    ImportLogReader reader(std::move(keep));
    reader.feed(bytes);
    reader.finish();
    return std::move(reader.contents());
}

namespace {

// Appends the line of a record: its time, its statement, its row as fields 3 to 7 (rowFields,
// as rowFieldsText writes them) and the line end.
void appendLogLine(std::string& lines, std::string_view time, std::string_view statement,
                   std::string_view rowFields) {
    lines += time;
    lines += kSeparator;
    lines += logFieldText(statement);
    lines += kSeparator;
    lines += rowFields;
    lines += '\n';
}

}  // namespace

std::string importLogLine(const ImportLogRecord& record, std::string_view time) {
    std::string line;
    appendLogLine(line, time, record.statement, rowFieldsText(record.row));
    return line;
}

ImportLog::~ImportLog() = default;  // the lock goes with the descriptor

namespace {
constexpr int kLogOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}  // namespace

void ImportLog::open(const fs::path& workDir, FolderNames& names, Use use, ImportLogFilter keep) {
    keep_ = std::move(keep);
    path_ = resolveFileName(workDir, kImportLogName, &names);
    if (use == Use::Read) {
        if (!openToRead()) {
            return;  // no import yet: an empty log
        }
    } else {
        openToAppend(workDir, names);
    }
    if (!lockLog(fd_.get(), use == Use::Append)) {
        throw ImportLogBusy{};
    }
    readAll();
}

bool ImportLog::openToRead() {
    fd_.reset(fileCalls().open(path_.c_str(), O_RDONLY | kLogOpenFlags, 0));
    if (!fd_) {
        if (errno == ENOENT) {
            return false;
        }
        raiseSystemError(errno);
    }
    return true;
}

void ImportLog::openToAppend(const fs::path& workDir, FolderNames& names) {
    fd_ = openLogToAppend(path_, workDir, names).fd;
    writable_ = true;
}

void ImportLog::readAll() {
    if (::lseek(fd_.get(), 0, SEEK_SET) != 0) {
        raiseSystemError(errno);
    }
    ImportLogReader reader(keep_);
    std::string chunk(kReadChunk, '\0');
    while (const std::size_t got = readSome(fd_.get(), chunk.data(), chunk.size())) {
        reader.feed(std::string_view(chunk).substr(0, got));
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
    const std::string time = logTimeText(when);
    std::string lines = contents_.endsInLineEnd ? "" : "\n";
    std::vector<std::string> fields;
    fields.reserve(records.size());
    for (const ImportLogRecord& record : records) {
        fields.push_back(rowFieldsText(record.row));
        appendLogLine(lines, time, record.statement, fields.back());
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
        syncDescriptor(fd_.get());
        if (!folderSynced_) {
            // The log's own name, once a run: without it the synced lines could be lost with
            // it. Also for a log this run did not make: the run that made it may have been
            // stopped before its folder was synced.
            syncFolder(folderOf(path_));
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
    for (std::size_t i = 0; i < records.size(); ++i) {
        contents_.countRecord();
        if (!keep_ || keep_(records[i].statement, fields[i])) {
            contents_.addFields(records[i].statement, std::move(fields[i]));
        }
    }
    contents_.soundLength += lines.size();
    contents_.endsInLineEnd = true;
}

}  // namespace quentaro
