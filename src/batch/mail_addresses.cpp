#include "batch/mail_addresses.h"

#include <sys/stat.h>

#include <array>

#include "batch/csv.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"
#include "mail/mail_address.h"
#include "model/errors.h"
#include "storage/file_reads.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

enum Column { kFile, kEmail, kCc, kColumns };
constexpr std::array<const char*, kColumns> kColumnNames = {"File", "Email", "Cc"};

void refuseRow(std::ostream& errors, int line, const Fault& fault) {
    writeFileMessage(errors, {kAddressFileName, line, fault});
}

// The bytes of EMAIL.CSV in the working folder; nothing after a message.
std::optional<std::string> readAddressFile(const fs::path& workDir, FolderNames& names,
                                           std::ostream& errors) {
    try {
        return readFileWhole(resolveFileName(workDir, kAddressFileName, &names));
    } catch (const RunError& e) {
        writeFileMessage(errors, {kAddressFileName, Fault::of(e)});
        if (e.number == kErrorFileNotFound) {
            writeRunMessage(errors, std::string(kAddressFileName) +
                                        " in the working folder gives the addresses: a header "
                                        "row File,Email (and Cc if wanted), then a row for each "
                                        "statement file");
        }
    } catch (const FileChanged& changed) {
        writeFileMessage(errors, {kAddressFileName, changed.fault()});
    }
    return std::nullopt;
}

// Whether the header row names the columns; false after a message.
bool headerRead(const CsvColumns& columns, std::ostream& errors) {
    switch (columns.fault) {
        case CsvColumns::HeaderFault::None:
            return true;
        case CsvColumns::HeaderFault::Empty:
            writeFileMessage(errors, {kAddressFileName,
                                      Fault::because("the file is empty; its first row must name "
                                                     "the columns File and Email")});
            break;
        case CsvColumns::HeaderFault::UnclosedQuote:
            writeFileMessage(errors, {kAddressFileName,
                                      Fault::because("a field in double quotes is never closed")});
            break;
        case CsvColumns::HeaderFault::Twice:
            refuseRow(errors, columns.line,
                      Fault::because(std::string("the header row names the column ") +
                                     columns.name + " twice; nothing is mailed"));
            break;
        case CsvColumns::HeaderFault::Missing:
            refuseRow(errors, columns.line,
                      Fault::because(std::string("the header row has no column ") + columns.name +
                                     " (it needs File and Email); nothing is mailed"));
            break;
    }
    return false;
}

// A field of a row by column, without its blanks and the apostrophe of guardedCsvText; empty
// for a column the header row lacks.
std::string fieldOf(const CsvRecord& record, const CsvColumns& columns, Column column) {
    const int at = columns.at[column];
    return at >= 0 && static_cast<std::size_t>(at) < record.fields.size()
               ? trimmedCsvField(unguardedCsvText(record.fields[static_cast<std::size_t>(at)]))
               : std::string();
}

// The addresses of a row's Email and Cc; a row with one that is not an address is named with
// the first and marked refused. A row with an empty Email is paper only, whatever its Cc.
StatementAddresses addressesOfRow(const CsvRecord& record, const CsvColumns& columns,
                                  std::ostream& errors) {
    StatementAddresses addresses;
    addresses.csvLine = record.line;
    if (fieldOf(record, columns, kEmail).empty()) {
        return addresses;
    }
    std::optional<Fault> refused;
    for (auto [column, list] : {std::pair(kEmail, &addresses.to), std::pair(kCc, &addresses.cc)}) {
        AddressList read = readAddressList(fieldOf(record, columns, column));
        if (!refused && !read.fault.empty()) {
            refused = Fault::because(read.fault);
        }
        *list = std::move(read.addresses);
    }
    if (refused) {
        refuseRow(errors, record.line, *refused);
    }
    addresses.refused = refused.has_value();
    return addresses;
}

// The device and inode of the statement file a row names; nothing when no such file exists.
std::optional<std::pair<dev_t, ino_t>> statementIdentity(const fs::path& workDir,
                                                         const std::string& file,
                                                         FolderNames& names) {
    try {
        const fs::path path = resolveFileName(workDir, displayName(file), &names);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            return std::pair(st.st_dev, st.st_ino);
        }
    } catch (const RunError&) {
        // A name that cannot be a file names no statement.
    }
    return std::nullopt;
}

}  // namespace

bool AddressBook::read(const fs::path& workDir, FolderNames& names, std::ostream& errors) {
    const std::optional<std::string> bytes = readAddressFile(workDir, names, errors);
    if (!bytes) {
        return false;
    }
    CsvReader reader(*bytes);
    // File and Email must be there; Cc may.
    const CsvColumns columns =
        readCsvColumns(reader, {kColumnNames.begin(), kColumnNames.end()}, std::size_t{kEmail} + 1);
    if (!headerRead(columns, errors)) {
        return false;
    }
    while (std::optional<CsvRecord> record = reader.next()) {
        if (reader.unclosedQuote()) {
            refuseRow(errors, record->line,
                      Fault::because("a field in double quotes is never closed; the rows from "
                                     "here on are not read"));
            return true;
        }
        readRow(*record, columns, workDir, names, errors);
    }
    return true;
}

void AddressBook::readRow(const CsvRecord& record, const CsvColumns& columns,
                          const fs::path& workDir, FolderNames& names, std::ostream& errors) {
    if (isBlankCsvRecord(record)) {
        return;  // an empty row, as spreadsheets leave them
    }
    if (std::optional<Fault> tooShort = columns.shortRow(record)) {
        refuseRow(errors, record.line, *tooShort);
        return;
    }
    const std::string file = fieldOf(record, columns, kFile);
    if (file.empty()) {
        refuseRow(errors, record.line, Fault::because("no statement file is named"));
        return;
    }
    const StatementAddresses addresses = addressesOfRow(record, columns, errors);
    const std::optional<std::pair<dev_t, ino_t>> identity = statementIdentity(workDir, file, names);
    if (!identity) {
        return;  // no such statement: nothing is mailed to it now
    }
    const auto [row, added] = rows_.emplace(*identity, addresses);
    if (!added) {
        refuseRow(errors, record.line,
                  Fault::because("a second row for " + cp437ToUtf8(displayName(file)) +
                                 " (the first is line " + std::to_string(row->second.csvLine) +
                                 "); it is not mailed"));
        row->second.refused = true;
    }
}

const StatementAddresses* AddressBook::find(dev_t device, ino_t inode) const {
    const auto it = rows_.find(std::pair(device, inode));
    return it == rows_.end() ? nullptr : &it->second;
}

}  // namespace quentaro
