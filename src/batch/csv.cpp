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
    if (field.size() > 1 && field.front() == kGuard && beginsLikeAFormula(field.substr(1))) {
        field.remove_prefix(1);
    }
    return std::string(field);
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
    if (position_ >= bytes_.size()) {
        return std::nullopt;
    }
    CsvRecord record;
    record.line = line_;
    record.fields.emplace_back();
    bool quoted = false;
    while (position_ < bytes_.size()) {
        const char c = bytes_[position_++];
        std::string& field = record.fields.back();
        if (quoted) {
            if (c != '"') {
                line_ += c == '\n' ? 1 : 0;
                field += c;
            } else if (position_ < bytes_.size() && bytes_[position_] == '"') {
                field += '"';
                ++position_;
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty()) {
            // A quote opens a field only at its start; elsewhere it is a character.
            quoted = true;
        } else if (c == ',') {
            record.fields.emplace_back();
        } else if (c == '\n') {
            ++line_;
            return record;
        } else if (c == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n') {
            ++position_;
            ++line_;
            return record;
        } else {
            field += c;
        }
    }
    unclosedQuote_ = unclosedQuote_ || quoted;
    return record;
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
    while (header && header->fields.size() == 1 && isBlankCsvField(header->fields[0])) {
        header = reader.next();
    }
    if (!header) {
        CsvColumns columns;
        columns.fault = CsvColumns::HeaderFault::Empty;
        return columns;
    }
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
