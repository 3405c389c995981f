// The rows of the CSV that --import reads: each row checked as the entry checks a typed line
// (dates and amounts also as spreadsheets write them), its statement found by identity, and the
// rows grouped by the statement file they name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/csv.h"
#include "model/statement.h"
#include "storage/file_names.h"
#include "storage/import_statement.h"

namespace quentaro {

struct ImportRow {
    int csvLine = 0;
    TransactionLine line;
};

// The rows for one statement file, in the order of the CSV.
struct ImportGroup {
    std::string name;       // PC bytes, as the first of its rows names it
    ImportStatement found;  // the file as that row's name found it
    std::vector<ImportRow> rows;
    int refused = 0;  // its rows that were refused
};

// Reads the rows of one CSV. Every refused row is named at once on `errors` ("quentaro:
// APRIL.CSV:7: no statement NOPE.STA in the working folder") and kept only as a count of its
// statement's refused rows, so that memory does not grow with them.
class ImportRows {
  public:
    // `csvName` names the CSV in messages (UTF-8, as typed). RunError when the working folder
    // cannot be looked at.
    ImportRows(std::string csvName, const std::filesystem::path& workDir, FolderNames& names,
               std::ostream& errors);

    // The header, then every row checked and given to its statement: a header row again
    // further down (two CSVs joined) is passed over, or names the columns of the rows after it
    // when it has them in another order; empty rows and the export's balance forward rows are
    // left out. False when the file as a whole cannot be read as rows (empty, no header, a
    // missing or doubled column, CR alone as its line end, a quote never closed): nothing is
    // imported then. The fault is named on `errors`.
    bool read(std::string_view bytes);

    std::vector<ImportGroup>& groups() { return groups_; }
    const std::vector<ImportGroup>& groups() const { return groups_; }
    // Whether a row was refused, or the file as a whole.
    bool refusedAny() const { return refusedAny_; }

    // Names a row of the CSV with why it was refused.
    void refuse(int csvLine, const Fault& fault);

    // The finder of the rows' statements, to find one again.
    const StatementFinder& finder() const { return finder_; }

  private:
    bool readAll(std::string_view bytes);
    bool readHeader(CsvReader& reader);
    void readRow(const CsvRecord& record);
    // Whether the record is the header row again (passed over) or another header row (which
    // names the columns from now on).
    bool isHeaderAgain(const CsvRecord& record);
    // The group of the statement a row names (its text, before the blanks around it are taken
    // off); nothing after naming the row as refused.
    ImportGroup* groupOf(std::string_view named, int csvLine);
    ImportGroup* findGroup(std::string_view named, int csvLine);
    ImportGroup* groupOfFound(std::string pcName, ImportStatement found);

    // The messages of refused rows, written on errors_ a piece at a time (a million refused rows
    // are a million lines, and standard error writes each part of each at once).
    void flushMessages();

    std::string csvName_;
    std::ostream& errors_;
    std::ostringstream messages_;
    bool reading_ = false;  // in read(): the messages wait in messages_
    StatementFinder finder_;
    CsvColumns columns_;
    std::vector<ImportGroup> groups_;
    // Each name a row gave (PC bytes) and its group; the refused names, as many as
    // kRememberedRefusals, with their refusal.
    std::unordered_map<std::string, std::size_t> groupOfName_;
    std::unordered_map<std::string, ImportStatement> refusedNames_;
    std::map<std::pair<dev_t, ino_t>, std::size_t> groupOfFile_;
    std::string lastNamed_;  // the File field of the last row given to a group, as it stands
    std::size_t lastGroup_ = static_cast<std::size_t>(-1);
    bool refusedAny_ = false;
};

}  // namespace quentaro
