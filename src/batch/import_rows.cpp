#include "batch/import_rows.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "batch/summary.h"
#include "console/cp437.h"
#include "console/text.h"
#include "model/errors.h"
#include "model/import_fields.h"
#include "storage/statement_file.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

enum Column { kFile, kDate, kInvoice, kDescription, kCharge, kCredit, kColumns };
constexpr const char* kColumnNames[kColumns] = {"File",        "Date",   "Invoice",
                                                "Description", "Charge", "Credit"};
constexpr const char* kNeededColumns = "File, Date, Invoice, Description, Charge and Credit";
constexpr const char* kNeverClosed =
    "a field in double quotes is never closed; nothing is imported";
// A value shown in a message is cut to this many characters.
constexpr std::size_t kLongestShown = 24;
// The refused names remembered with their refusal: a CSV of a million different missing names
// looks each of the later ones up again instead of holding them all.
constexpr std::size_t kRememberedRefusals = 4096;

const std::vector<const char*>& columnNames() {
    static const std::vector<const char*> names(std::begin(kColumnNames), std::end(kColumnNames));
    return names;
}

// A text of the CSV, safe to show on a terminal: cut short, and every character that is a
// control code or has no PC form shown as "?".
std::string shown(std::string_view text) {
    std::string pc = displayName(text);
    if (pc.size() > kLongestShown) {
        pc = pc.substr(0, kLongestShown - 3) + "...";
    }
    return cp437ToUtf8(pc);
}

std::string codePoint(char32_t ch) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
    return text;
}

// Whether every byte is a printable ASCII character other than the double quote: such a text
// is its own PC bytes.
bool isPlainAscii(std::string_view field) {
    return std::all_of(field.begin(), field.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte < 127 && byte != '"';
    });
}

// Why a character may not stand in a text of a statement line; nothing when it may.
std::optional<std::string> characterRefusal(char32_t ch, std::string& pc) {
    if (ch < 32 || (ch >= 127 && ch < 160)) {
        return " holds a control code (a line break, a tab, ...), which the entry does not take";
    }
    if (ch == '"') {
        return " holds a double quote, which a statement file cannot hold";
    }
    const std::optional<std::uint8_t> code = unicodeToCp437(ch);
    if (!code || *code < 32) {
        return " holds " + codePoint(ch) + ", which the PC character set does not have";
    }
    pc += static_cast<char>(*code);
    return std::nullopt;
}

// The PC bytes of a text as the line editor would have taken it typed; else why not.
std::optional<Fault> checkText(std::string_view field, const char* what, std::size_t longest,
                               std::string& pc) {
    const auto refused = [what](const std::string& rest) {
        return Fault::because(std::string("the ") + what + rest);
    };
    const auto tooLong = [&](std::size_t characters) {
        return refused(" is " + std::to_string(characters) + " characters long; the entry takes " +
                       std::to_string(longest));
    };
    if (isPlainAscii(field)) {
        if (field.size() > longest) {
            return tooLong(field.size());
        }
        pc.assign(field);
        return std::nullopt;
    }
    // Far too long whatever it holds (a character takes at most four bytes): not decoded.
    if (longest != std::string::npos && field.size() > 4 * longest) {
        return tooLong(static_cast<std::size_t>(
            std::count_if(field.begin(), field.end(), [](char c) { return (c & 0xC0) != 0x80; })));
    }
    const std::optional<std::u32string> characters = utf8Decode(field);
    if (!characters) {
        return refused(" is not UTF-8 text");
    }
    pc.clear();
    for (char32_t ch : *characters) {
        if (std::optional<std::string> why = characterRefusal(ch, pc)) {
            return refused(*why);
        }
    }
    if (pc.size() > longest) {
        return tooLong(pc.size());
    }
    return std::nullopt;
}

// A date as spreadsheets write it, stored as MM/DD/YY; any other text as the entry keeps it.
std::optional<Fault> checkDate(std::string_view field, std::string& date) {
    ImportedDate read = readImportedDate(field);
    switch (read.kind) {
        case ImportedDate::Kind::Date:
            date = std::move(read.text);
            return std::nullopt;
        case ImportedDate::Kind::Refused:
            return Fault::because("the date \"" + shown(field) + "\" " + read.refusal);
        case ImportedDate::Kind::Kept:
            break;
    }
    return checkText(field, "date", kLongestLineDate, date);
}

// An amount as the amount prompts take it, or as spreadsheets write one; else why not.
std::optional<Fault> checkAmount(std::string_view field, const char* what, double& value) {
    const ImportedAmount amount = readImportedAmount(field);
    if (amount.value) {
        value = *amount.value;
        return std::nullopt;
    }
    return Fault::because(std::string("the ") + what + " \"" + shown(field) + "\" " +
                          amount.refusal);
}

// The fields of a row by column, as written: the apostrophe of guardedCsvText taken off.
struct RowFields {
    std::string_view at[kColumns];

    RowFields(const CsvRecord& record, const CsvColumns& columns) {
        for (int c = 0; c < kColumns; ++c) {
            at[c] = unguardedCsvField(record.fields[static_cast<std::size_t>(columns.at[c])]);
        }
    }
    std::string_view operator()(Column c) const { return at[c]; }
};

// The export gives the balance forward a record of its own, without date or amounts.
bool isBalanceForward(const RowFields& field) {
    return field(kDescription) == kExportBalanceForward && field(kDate).empty() &&
           field(kInvoice).empty() && isBlankCsvField(field(kCharge)) &&
           isBlankCsvField(field(kCredit));
}

// The line a row gives, each field checked as the entry checks it typed; else why not (the
// first field refused).
std::optional<Fault> readLine(const RowFields& field, TransactionLine& line) {
    std::optional<Fault> refused = checkDate(field(kDate), line.lineDate);
    if (!refused) {
        refused = checkText(field(kInvoice), "invoice", kLongestLineInvoice, line.lineInvoice);
    }
    if (!refused) {
        refused = checkText(field(kDescription), "description", kLongestLineDescription,
                            line.lineDescription);
    }
    if (!refused) {
        refused = checkAmount(field(kCharge), "charge", line.lineCharge);
    }
    if (!refused) {
        refused = checkAmount(field(kCredit), "credit", line.lineCredit);
    }
    return refused;
}

}  // namespace

ImportRows::ImportRows(std::string csvName, const fs::path& workDir, FolderNames& names,
                       std::ostream& errors)
    : csvName_(std::move(csvName)), errors_(errors), finder_(workDir, &names) {}

void ImportRows::refuse(int csvLine, const Fault& fault) {
    writeFileMessage(messages_, {csvName_, csvLine, fault});
    refusedAny_ = true;
    constexpr std::streamoff kMessagesAtOnce = std::streamoff{64} * 1024;
    if (!reading_ || messages_.tellp() >= kMessagesAtOnce) {
        flushMessages();
    }
}

void ImportRows::flushMessages() {
    errors_ << messages_.str();
    errors_.flush();
    messages_.str("");
}

bool ImportRows::read(std::string_view bytes) {
    reading_ = true;
    const bool read = readAll(bytes);
    reading_ = false;
    flushMessages();
    return read;
}

bool ImportRows::readAll(std::string_view bytes) {
    if (linesEndWithCrAlone(bytes)) {
        writeFileMessage(messages_, {csvName_, Fault::because(kLinesEndWithCrAlone)});
        refusedAny_ = true;
        return false;
    }
    CsvReader reader(bytes);
    if (!readHeader(reader)) {
        refusedAny_ = true;
        return false;
    }
    CsvRecord record;
    while (reader.next(record)) {
        if (reader.unclosedQuote()) {
            refuse(record.line, Fault::because(kNeverClosed));
            return false;
        }
        readRow(record);
    }
    return true;
}

bool ImportRows::readHeader(CsvReader& reader) {
    columns_ = readCsvColumns(reader, columnNames(), kColumns);
    switch (columns_.fault) {
        case CsvColumns::HeaderFault::None:
            return true;
        case CsvColumns::HeaderFault::Empty:
            writeFileMessage(
                messages_,
                {csvName_, Fault::because(std::string("the file is empty; its first row must "
                                                      "name the columns ") +
                                          kNeededColumns)});
            break;
        case CsvColumns::HeaderFault::UnclosedQuote:
            refuse(columns_.line, Fault::because(kNeverClosed));
            break;
        case CsvColumns::HeaderFault::Twice:
            refuse(columns_.line, Fault::because(std::string("the header row names the column ") +
                                                 columns_.name + " twice; nothing is imported"));
            break;
        case CsvColumns::HeaderFault::Missing:
            refuse(columns_.line,
                   Fault::because(std::string("the header row has no column ") + columns_.name +
                                  " (it needs " + kNeededColumns + "); nothing is imported"));
            break;
    }
    return false;
}

bool ImportRows::isHeaderAgain(const CsvRecord& record) {
    // Only a row with a field File can be a header row.
    if (std::none_of(record.fields.begin(), record.fields.end(), [](const std::string& field) {
            return field.size() >= 4 && equalIgnoringCase(trimmedCsvField(unguardedCsvField(field)),
                                                          kColumnNames[kFile]);
        })) {
        return false;
    }
    const CsvColumns again = csvColumnsOf(record, columnNames(), kColumns);
    if (again.fault != CsvColumns::HeaderFault::None) {
        return false;
    }
    columns_ = again;
    return true;
}

void ImportRows::readRow(const CsvRecord& record) {
    if (isBlankCsvRecord(record) || isHeaderAgain(record)) {
        return;  // an empty row, as spreadsheets leave them; the header of a CSV joined on
    }
    if (std::optional<Fault> tooShort = columns_.shortRow(record)) {
        refuse(record.line, *tooShort);
        return;
    }
    const RowFields field{record, columns_};
    if (isBalanceForward(field)) {
        return;
    }
    ImportGroup* group = groupOf(field(kFile), record.line);
    if (group == nullptr) {
        return;
    }
    ImportRow row;
    row.csvLine = record.line;
    if (std::optional<Fault> refused = readLine(field, row.line)) {
        refuse(record.line, *refused);
        ++group->refused;
        return;
    }
    group->rows.push_back(std::move(row));
}

ImportGroup* ImportRows::groupOf(std::string_view named, int csvLine) {
    // The rows of a statement mostly follow one another: the name of the row before, as it
    // stands, is known.
    if (lastGroup_ < groups_.size() && named == lastNamed_) {
        return &groups_[lastGroup_];
    }
    ImportGroup* group = findGroup(named, csvLine);
    if (group != nullptr) {
        lastNamed_.assign(named);
        lastGroup_ = static_cast<std::size_t>(group - groups_.data());
    }
    return group;
}

ImportGroup* ImportRows::findGroup(std::string_view named, int csvLine) {
    const std::string name = trimmedFileName(named);
    if (name.empty()) {
        refuse(csvLine, Fault::because(kStatementNoName));
        return nullptr;
    }
    std::string pcName;
    if (std::optional<Fault> refused = checkText(name, "file name", std::string::npos, pcName)) {
        refuse(csvLine, *refused);
        return nullptr;
    }
    if (const auto known = groupOfName_.find(pcName); known != groupOfName_.end()) {
        return &groups_[known->second];
    }
    if (const auto known = refusedNames_.find(pcName); known != refusedNames_.end()) {
        refuse(csvLine, statementRefusal(known->second, shown(name)));
        return nullptr;
    }
    ImportStatement found = finder_.find(pcName);
    if (found.refusal != StatementRefusal::None) {
        refuse(csvLine, statementRefusal(found, shown(name)));
        if (refusedNames_.size() < kRememberedRefusals) {
            refusedNames_.emplace(std::move(pcName), std::move(found));
        }
        return nullptr;
    }
    return groupOfFound(std::move(pcName), std::move(found));
}

ImportGroup* ImportRows::groupOfFound(std::string pcName, ImportStatement found) {
    // One file however the rows name it: by its device and inode.
    const auto [file, added] =
        groupOfFile_.emplace(std::pair(found.device, found.inode), groups_.size());
    if (added) {
        groups_.push_back(ImportGroup{pcName, std::move(found), {}, 0});
    }
    groupOfName_.emplace(std::move(pcName), file->second);
    return &groups_[file->second];
}

}  // namespace quentaro
