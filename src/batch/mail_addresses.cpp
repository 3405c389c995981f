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

}  // namespace

void AddressBook::refuse(std::ostream& errors, int line, const Fault& fault) {
    writeFileMessage(errors, {kAddressFileName, line, fault});
}

bool AddressBook::read(const fs::path& workDir, FolderNames& names, std::ostream& errors) {
    std::string bytes;
    try {
        bytes = readFileWhole(resolveFileName(workDir, kAddressFileName, &names));
    } catch (const RunError& e) {
        writeFileMessage(errors, {kAddressFileName, Fault::of(e.number)});
        if (e.number == kErrorFileNotFound) {
            writeRunMessage(errors, std::string(kAddressFileName) +
                                        " in the working folder gives the addresses: a header "
                                        "row File,Email (and Cc if wanted), then a row for each "
                                        "statement file");
        }
        return false;
    } catch (const FileChanged& changed) {
        writeFileMessage(errors, {kAddressFileName, changed.fault()});
        return false;
    }

    CsvReader reader(bytes);
    // File and Email must be there; Cc may.
    const CsvColumns columns =
        readCsvColumns(reader, {kColumnNames.begin(), kColumnNames.end()}, std::size_t{kEmail} + 1);
    switch (columns.fault) {
        case CsvColumns::HeaderFault::None:
            break;
        case CsvColumns::HeaderFault::Empty:
            writeFileMessage(errors, {kAddressFileName,
                                      Fault::because("the file is empty; its first row must name "
                                                     "the columns File and Email")});
            return false;
        case CsvColumns::HeaderFault::UnclosedQuote:
            writeFileMessage(errors, {kAddressFileName,
                                      Fault::because("a field in double quotes is never closed")});
            return false;
        case CsvColumns::HeaderFault::Twice:
            refuse(errors, columns.line,
                   Fault::because(std::string("the header row names the column ") + columns.name +
                                  " twice; nothing is mailed"));
            return false;
        case CsvColumns::HeaderFault::Missing:
            refuse(errors, columns.line,
                   Fault::because(std::string("the header row has no column ") + columns.name +
                                  " (it needs File and Email); nothing is mailed"));
            return false;
    }

    while (std::optional<CsvRecord> record = reader.next()) {
        if (reader.unclosedQuote()) {
            refuse(errors, record->line,
                   Fault::because("a field in double quotes is never closed; the rows from here "
                                  "on are not read"));
            return true;
        }
        if (isBlankCsvRecord(*record)) {
            continue;  // an empty row, as spreadsheets leave them
        }
        if (std::optional<Fault> tooShort = columns.shortRow(*record)) {
            refuse(errors, record->line, *tooShort);
            continue;
        }
        const auto field = [&](Column c) {
            const int at = columns.at[c];
            return at >= 0 && static_cast<std::size_t>(at) < record->fields.size()
                       ? trimmedCsvField(
                             unguardedCsvText(record->fields[static_cast<std::size_t>(at)]))
                       : std::string();
        };
        const std::string file = field(kFile);
        if (file.empty()) {
            refuse(errors, record->line, Fault::because("no statement file is named"));
            continue;
        }
        StatementAddresses addresses;
        addresses.csvLine = record->line;
        std::optional<Fault> refused;
        for (auto [column, list] :
             {std::pair(kEmail, &addresses.to), std::pair(kCc, &addresses.cc)}) {
            AddressList read = readAddressList(field(column));
            if (!refused && !read.fault.empty()) {
                refused = Fault::because(read.fault);
            }
            *list = std::move(read.addresses);
        }
        if (refused) {
            refuse(errors, record->line, *refused);
        }
        struct stat st {};
        try {
            const fs::path path = resolveFileName(workDir, displayName(file), &names);
            if (::stat(path.c_str(), &st) != 0) {
                continue;  // no such statement: nothing is mailed to it now
            }
        } catch (const RunError&) {
            continue;
        }
        addresses.refused = refused.has_value();
        const auto [row, added] = rows_.emplace(std::pair(st.st_dev, st.st_ino), addresses);
        if (!added) {
            refuse(errors, record->line,
                   Fault::because("a second row for " + cp437ToUtf8(displayName(file)) +
                                  " (the first is line " + std::to_string(row->second.csvLine) +
                                  "); it is not mailed"));
            row->second.refused = true;
        }
    }
    return true;
}

const StatementAddresses* AddressBook::find(dev_t device, ino_t inode) const {
    const auto it = rows_.find(std::pair(device, inode));
    return it == rows_.end() ? nullptr : &it->second;
}

}  // namespace quentaro
