// Comma-separated values as spreadsheets and accounting programs read them (RFC 4180): fields
// separated by commas, each record ended by CR LF, texts in double quotes with a quote inside
// doubled, numbers bare.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/errors.h"

namespace quentaro {

// A text that a spreadsheet would take for a formula or a command (it begins with "=", "+",
// "-", "@", a tab or a carriage return) is written with an apostrophe before it, which makes
// it text there; so is a text that begins with an apostrophe, which the spreadsheet would
// otherwise take away. Amounts are numbers and never get one.
std::string guardedCsvText(std::string_view text);
// The text of a field read back: the apostrophe that guardedCsvText put before it taken off.
std::string unguardedCsvText(std::string_view field);
// The same as a part of the field.
std::string_view unguardedCsvField(std::string_view field);

// Whether a field read holds nothing but blanks and tabs; the field without them around it.
bool isBlankCsvField(std::string_view field);
std::string trimmedCsvField(std::string_view field);

class CsvWriter {
  public:
    explicit CsvWriter(std::ostream& out) : out_(out) {}

    // A text of the statement in its PC bytes, written as UTF-8.
    void pcText(std::string_view cp437);
    // A text that is UTF-8 already.
    void text(std::string_view utf8);
    // An amount as a plain decimal with two places ("-1234.50").
    void amount(double value);
    void number(int value);
    // An empty field.
    void empty();
    void endRecord();

  private:
    void separate();

    std::ostream& out_;
    bool fieldInRecord_ = false;
};

// One record of a CSV file and the line of the file it begins on (from 1).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// Reads the records of CSV bytes one after the other: records end with CR LF or LF (or the end
// of the data), a field in double quotes may hold commas, line breaks and doubled quotes, and a
// UTF-8 byte order mark before the first record is left out.
class CsvReader {
  public:
    explicit CsvReader(std::string_view bytes);
    // The next record; nothing at the end. A quoted field that is never closed gives the
    // record as far as it goes and sets unclosedQuote().
    std::optional<CsvRecord> next();
    // The same into `record`, whose fields keep their memory from one record to the next;
    // false at the end.
    bool next(CsvRecord& record);
    bool unclosedQuote() const { return unclosedQuote_; }

  private:
    bool readQuoted(std::string& field);

    std::string_view bytes_;
    std::size_t position_ = 0;
    int line_ = 1;
    bool unclosedQuote_ = false;
};

// Whether every field of a record is blank: an empty row, as spreadsheets leave them.
bool isBlankCsvRecord(const CsvRecord& record);

// The columns a CSV names in its header row, the first record that is not blank: each name
// found in any letter case, without the blanks around it and the apostrophe of
// guardedCsvText.
struct CsvColumns {
    enum class HeaderFault {
        None,
        Empty,          // no record that is not blank
        UnclosedQuote,  // a field of the header row in double quotes is never closed
        Twice,          // `name` names two columns
        Missing,        // a column that must be there, `name`, is not
    };
    HeaderFault fault = HeaderFault::None;
    const char* name = nullptr;
    int line = 0;            // the header row's line
    std::vector<int> at;     // the field of each name; -1 for one the header row lacks
    std::size_t needed = 0;  // the fields a row must have: up to the last column that must be there

    // "the row has 3 fields; the header row has 6 or more" for a row too short; nothing for
    // one that has the fields.
    std::optional<Fault> shortRow(const CsvRecord& record) const;
};

// Reads the header row of `reader` for `names`, of which the first `required` must be there.
CsvColumns readCsvColumns(CsvReader& reader, const std::vector<const char*>& names,
                          std::size_t required);
// The columns a record names when it is read as a header row (the faults Twice and Missing).
CsvColumns csvColumnsOf(const CsvRecord& header, const std::vector<const char*>& names,
                        std::size_t required);

}  // namespace quentaro
