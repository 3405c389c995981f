// EMAIL.CSV: the e-mail address of each statement file, kept by the user in a spreadsheet.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "batch/csv.h"
#include "model/errors.h"
#include "storage/file_names.h"
#include "storage/program_files.h"

namespace quentaro {

// The addresses of one statement file, from the row of EMAIL.CSV that names it.
struct StatementAddresses {
    int csvLine = 0;
    std::vector<std::string> to;  // empty: paper only
    std::vector<std::string> cc;
    // A row of it was refused (a bad address, a second row for the file): it is not mailed.
    bool refused = false;

    // The customer gets the statement on paper only: the row's Email is empty.
    bool paperOnly() const { return !refused && to.empty(); }
};

// The rows of EMAIL.CSV (RFC 4180 as the other CSV files; UTF-8): a header row naming File and
// Email, and Cc if wanted, in any order and letter case; then a row for each statement file.
// Email and Cc hold one address or several separated by "," or ";"; an empty Email means the
// customer gets the statement on paper only, and the row's Cc is not read. A row is found for a
// statement by the file it names (found as a typed name is), so any spelling of the name that finds
// the file will do; a row that names no file that exists stands for no statement mailed now and is
// left alone.
class AddressBook {
  public:
    // Reads EMAIL.CSV of the working folder (any letter case). False, after a message on
    // `errors`, when the file cannot be read or its header row lacks a column: nothing can be
    // mailed then. Each refused row is named on `errors` with its line
    // ("quentaro: EMAIL.CSV:4: ...").
    bool read(const std::filesystem::path& workDir, FolderNames& names, std::ostream& errors);

    // The row of the file that has the given device and inode; null when none names it.
    const StatementAddresses* find(dev_t device, ino_t inode) const;

  private:
    // A row after the header: its addresses kept for the statement file it names.
    void readRow(const CsvRecord& record, const CsvColumns& columns,
                 const std::filesystem::path& workDir, FolderNames& names, std::ostream& errors);

    std::map<std::pair<dev_t, ino_t>, StatementAddresses> rows_;
};

}  // namespace quentaro
