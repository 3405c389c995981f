/*
 * Turns values into comma-separated records and turns such bytes back into fields. The writer puts
 * the comma before a field, so a single flag, cleared at the end of a record, decides whether one
 * is due. The reader only views its bytes, which must outlive it, and carries its position and
 * line count from one record to the next. Fields come out of it with their apostrophe guard still
 * on; the header matching takes it off the column names, and for other fields it stays until one
 * of the unguarding functions is called.
 */
#include "batch/csv.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/text.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr char kGuard = '\'';

bool beginsLikeAFormula(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
        // Guarding the guard itself keeps the step reversible: 'abc is written as ''abc and read
        // back as 'abc.
        case kGuard:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string guardedCsvText(std::string_view text) {
    return beginsLikeAFormula(text) ? kGuard + std::string(text) : std::string(text);
}

std::string unguardedCsvText(std::string_view field) {
    return std::string(unguardedCsvField(field));
}

std::string_view unguardedCsvField(std::string_view field) {
    // The apostrophe goes only when the text behind it would have been guarded: '=1 gives =1,
    // while 'abc and a lone apostrophe stay whole.
    if (field.size() > 1 && field.front() == kGuard && beginsLikeAFormula(field.substr(1))) {
        field.remove_prefix(1);
    }
    return field;
}

void CsvWriter::separate() {
    if (fieldInRecord_) {
        out_ << ',';
    }
    fieldInRecord_ = true;
}

void CsvWriter::pcText(std::string_view cp437) {
    text(cp437ToUtf8(cp437));
}

void CsvWriter::text(std::string_view utf8) {
    separate();
    std::string field = "\"";
    // The guard goes on before the quoting and so lands inside the quotes: =A"1 is written as
    // "'=A""1".
    for (char c : guardedCsvText(utf8)) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    field += '"';
    out_ << field;
}

void CsvWriter::amount(double value) {
    separate();
    out_ << plainAmount(value);
}

void CsvWriter::number(int value) {
    separate();
    out_ << value;
}

void CsvWriter::empty() {
    separate();
}

void CsvWriter::endRecord() {
    out_ << "\r\n";
    fieldInRecord_ = false;
}

CsvReader::CsvReader(std::string_view bytes) : bytes_(bytes) {
    if (bytes_.starts_with("\xEF\xBB\xBF")) {
        position_ = 3;
    }
}

std::optional<CsvRecord> CsvReader::next() {
    CsvRecord record;
    if (!next(record)) {
        return std::nullopt;
    }
    return record;
}

namespace {

bool endsPlainText(char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

}  // namespace

// The rest of a field in double quotes, after its opening quote: doubled quotes are one, line
// breaks are counted. False when it is never closed.
bool CsvReader::readQuoted(std::string& field) {
    while (position_ < bytes_.size()) {
        const char c = bytes_[position_++];
        if (c != '"') {
            // Breaks inside quotes count as well, or the line numbers of later records would fall
            // behind the file.
            line_ += c == '\n' ? 1 : 0;
            field += c;
        } else if (position_ < bytes_.size() && bytes_[position_] == '"') {
            field += '"';
            ++position_;
        } else {
            return true;
        }
    }
    return false;
}

bool CsvReader::next(CsvRecord& record) {
    if (position_ >= bytes_.size()) {
        return false;
    }
    record.line = line_;
    std::size_t used = 0;
    // Adding a string can move the whole vector, so a reference from an earlier call must not be
    // used after the next one; field is set anew each time.
    const auto newField = [&]() -> std::string& {
        if (used == record.fields.size()) {
            record.fields.emplace_back();
        } else {
            record.fields[used].clear();
        }
        return record.fields[used++];
    };
    std::string* field = &newField();
    while (position_ < bytes_.size()) {
        const char c = bytes_[position_];
        if (c == '"' && field->empty()) {
            // A quote opens a field only at its start; elsewhere it is a character.
            ++position_;
            if (!readQuoted(*field)) {
                unclosedQuote_ = true;
            }
        } else if (c == ',') {
            ++position_;
            // The field is opened by the comma, not by its first character, so "a," at the end of
            // the data gives two fields, the second empty.
            field = &newField();
        } else if (c == '\n' ||
                   (c == '\r' && position_ + 1 < bytes_.size() && bytes_[position_ + 1] == '\n')) {
            position_ += c == '\n' ? 1 : 2;
            ++line_;
            break;
        } else {
            // A run of plain characters at once (a quote or a CR inside a field among them).
            std::size_t end = position_ + 1;
            // The search starts one past the current character, which may itself be a quote or a
            // lone CR; starting on it would give an empty run and the loop would never move on.
            while (end < bytes_.size() && !endsPlainText(bytes_[end])) {
                ++end;
            }
            field->append(bytes_.substr(position_, end - position_));
            position_ = end;
        }
    }
    // Drops what a longer record left behind: three fields read after a record of five leave
    // three.
    record.fields.resize(used);
    return true;
}

bool isBlankCsvField(std::string_view field) {
    return field.find_first_not_of(" \t") == std::string_view::npos;
}

std::string trimmedCsvField(std::string_view field) {
    return trimmed(field, " \t");
}

bool isBlankCsvRecord(const CsvRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& field) { return isBlankCsvField(field); });
}

std::optional<Fault> CsvColumns::shortRow(const CsvRecord& record) const {
    if (record.fields.size() >= needed) {
        return std::nullopt;
    }
    return Fault::because("the row has " + std::to_string(record.fields.size()) +
                          " fields; the header row has " + std::to_string(needed) + " or more");
}

CsvColumns readCsvColumns(CsvReader& reader, const std::vector<const char*>& names,
                          std::size_t required) {
    std::optional<CsvRecord> header = reader.next();
    // An empty line reads as a record of one empty field, which is passed over here.
    while (header && header->fields.size() == 1 && isBlankCsvField(header->fields[0])) {
        header = reader.next();
    }
    if (!header) {
        CsvColumns columns;
        columns.fault = CsvColumns::HeaderFault::Empty;
        return columns;
    }
    // Asked before the names are matched, because an unclosed quote takes in the rest of the data
    // and a column could then be reported missing instead.
    if (reader.unclosedQuote()) {
        CsvColumns columns;
        columns.line = header->line;
        columns.fault = CsvColumns::HeaderFault::UnclosedQuote;
        return columns;
    }
    return csvColumnsOf(*header, names, required);
}

CsvColumns csvColumnsOf(const CsvRecord& header, const std::vector<const char*>& names,
                        std::size_t required) {
    CsvColumns columns;
    columns.line = header.line;
    columns.at.assign(names.size(), -1);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = trimmedCsvField(unguardedCsvText(header.fields[i]));
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (!equalIgnoringCase(name, names[c])) {
                continue;
            }
            if (columns.at[c] >= 0) {
                columns.fault = CsvColumns::HeaderFault::Twice;
                columns.name = names[c];
                return columns;
            }
            columns.at[c] = static_cast<int>(i);
        }
    }
    // Only the required names raise the count: found at 0, 2 and 5 they need 6 fields, even if an
    // optional column stands at 7. A row that is long enough may therefore still lack an optional
    // field.
    for (std::size_t c = 0; c < required; ++c) {
        if (columns.at[c] < 0) {
            columns.fault = CsvColumns::HeaderFault::Missing;
            columns.name = names[c];
            return columns;
        }
        columns.needed = std::max(columns.needed, static_cast<std::size_t>(columns.at[c]) + 1);
    }
    return columns;
}

}  // namespace quentaro
