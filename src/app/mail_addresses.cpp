#include "app/mail_addresses.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "app/csv.h"
#include "app/summary_files.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"
#include "mail/mail_address.h"
#include "model/errors.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

enum Column { kFile, kEmail, kCc, kColumns };
constexpr std::array<const char*, kColumns> kColumnNames = {"File", "Email", "Cc"};

}  // namespace

void AddressBook::refuse(std::ostream& errors, int line, const std::string& why) {
    errors << "quentaro: " << kAddressFileName << ":" << line << ": " << why << "\n";
}

bool AddressBook::read(const fs::path& workDir, FolderNames& names, std::ostream& errors) {
    std::string bytes;
    try {
        bytes = readFileWhole(resolveFileName(workDir, kAddressFileName, &names));
    } catch (const RunError& e) {
        errors << errorMessage(kAddressFileName, e.number) << "\n";
        if (e.number == kErrorFileNotFound) {
            errors << "quentaro: " << kAddressFileName
                   << " in the working folder gives the addresses: a header row File,Email "
                      "(and Cc if wanted), then a row for each statement file\n";
        }
        return false;
    } catch (const FileChanged&) {
        errors << "quentaro: " << kAddressFileName << ": changed while it was read\n";
        return false;
    }

    CsvReader reader(bytes);
    std::optional<CsvRecord> header = reader.next();
    while (header && header->fields.size() == 1 && isBlankCsvField(header->fields[0])) {
        header = reader.next();
    }
    if (!header || reader.unclosedQuote()) {
        errors << "quentaro: " << kAddressFileName
               << (header ? ": a field in double quotes is never closed"
                          : ": the file is empty; its first row must name the columns File and "
                            "Email")
               << "\n";
        return false;
    }
    std::array<int, kColumns> columns{-1, -1, -1};
    for (std::size_t i = 0; i < header->fields.size(); ++i) {
        const std::string name = trimmedCsvField(unguardedCsvText(header->fields[i]));
        for (int c = 0; c < kColumns; ++c) {
            if (!equalIgnoringCase(name, kColumnNames[c])) {
                continue;
            }
            if (columns[c] >= 0) {
                refuse(errors, header->line,
                       std::string("the header row names the column ") + kColumnNames[c] +
                           " twice; nothing is mailed");
                return false;
            }
            columns[c] = static_cast<int>(i);
        }
    }
    for (int c : {kFile, kEmail}) {
        if (columns[c] < 0) {
            refuse(errors, header->line,
                   std::string("the header row has no column ") + kColumnNames[c] +
                       " (it needs File and Email); nothing is mailed");
            return false;
        }
    }
    const std::size_t fieldsNeeded =
        static_cast<std::size_t>(std::max(columns[kFile], columns[kEmail])) + 1;

    while (std::optional<CsvRecord> record = reader.next()) {
        if (reader.unclosedQuote()) {
            refuse(errors, record->line,
                   "a field in double quotes is never closed; the rows from here on are not read");
            return true;
        }
        if (std::all_of(record->fields.begin(), record->fields.end(),
                        [](const std::string& f) { return isBlankCsvField(f); })) {
            continue;  // an empty row, as spreadsheets leave them
        }
        if (record->fields.size() < fieldsNeeded) {
            refuse(errors, record->line,
                   "the row has " + std::to_string(record->fields.size()) +
                       " fields; the header row has " + std::to_string(fieldsNeeded) + " or more");
            continue;
        }
        const auto field = [&](Column c) {
            const int at = columns[c];
            return at >= 0 && static_cast<std::size_t>(at) < record->fields.size()
                       ? trimmedCsvField(
                             unguardedCsvText(record->fields[static_cast<std::size_t>(at)]))
                       : std::string();
        };
        const std::string file = field(kFile);
        if (file.empty()) {
            refuse(errors, record->line, "no statement file is named");
            continue;
        }
        StatementAddresses addresses;
        addresses.csvLine = record->line;
        std::string why;
        for (auto [column, list] :
             {std::pair(kEmail, &addresses.to), std::pair(kCc, &addresses.cc)}) {
            AddressList read = readAddressList(field(column));
            if (why.empty() && !read.fault.empty()) {
                why = read.fault;
            }
            *list = std::move(read.addresses);
        }
        if (!why.empty()) {
            refuse(errors, record->line, why);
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
        addresses.refused = !why.empty();
        const auto [row, added] = rows_.emplace(std::pair(st.st_dev, st.st_ino), addresses);
        if (!added) {
            refuse(errors, record->line,
                   "a second row for " + cp437ToUtf8(displayName(file)) + " (the first is line " +
                       std::to_string(row->second.csvLine) + "); it is not mailed");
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
