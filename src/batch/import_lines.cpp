#include "batch/import_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "batch/batch_run.h"
#include "batch/batch_save.h"
#include "batch/csv.h"
#include "batch/summary.h"
#include "batch/text_table.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "storage/directory.h"
#include "storage/file_names.h"
#include "storage/file_reads.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"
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
// The longest texts the entry screens take (the line editor's column limits).
constexpr std::size_t kLongestDate = 8;
constexpr std::size_t kLongestInvoice = 7;
constexpr std::size_t kLongestDescription = 19;
// A value shown in a message is cut to this many characters.
constexpr std::size_t kLongestShown = 24;

constexpr int kRuleWidth = 79;
// Columns (from 1) of a statement's line in the listing: the file, the customer, the count;
// under it each line added: its number, date, invoice, description, charge and credit.
constexpr int kFileColumn = 1;
constexpr int kFileWidth = 12;
constexpr int kCustomerColumn = 15;
constexpr int kCustomerWidth = 34;
constexpr int kCountEnd = 79;
constexpr int kItemEnd = 6;
constexpr int kDateColumn = 9;
constexpr int kInvoiceColumn = 19;
constexpr int kDescriptionColumn = 28;
constexpr int kChargeEnd = 62;
constexpr int kCreditEnd = 76;

struct ImportRow {
    int csvLine = 0;
    TransactionLine line;
};

// The rows of one statement, in the order of the file.
struct StatementRows {
    std::string name;  // UTF-8, as the first row named it
    std::vector<ImportRow> rows;
    int refused = 0;
};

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
        if (ch < 32 || (ch >= 127 && ch < 160)) {
            return refused(
                " holds a control code (a line break, a tab, ...), which the entry does not take");
        }
        if (ch == '"') {
            return refused(" holds a double quote, which a statement file cannot hold");
        }
        const std::optional<std::uint8_t> code = unicodeToCp437(ch);
        if (!code || *code < 32) {
            return refused(" holds " + codePoint(ch) +
                           ", which the PC character set does not have");
        }
        pc += static_cast<char>(*code);
    }
    if (pc.size() > longest) {
        return tooLong(pc.size());
    }
    return std::nullopt;
}

// An amount as the amount prompts take it: nothing (0) or a plain number of 0 or more; else
// why not.
std::optional<Fault> checkAmount(std::string_view field, const char* what, double& value) {
    const std::optional<double> amount = parseTypedAmount(field);
    if (amount && *amount >= 0) {
        value = *amount;
        return std::nullopt;
    }
    const std::string quoted = std::string("the ") + what + " \"" + shown(field) + "\"";
    // A number the reading rules would make 0, or that would not read back from the file.
    if (!amount && isTypedNumberText(field) && parseTypedNumber(field) >= 0) {
        return Fault::because(quoted + " is out of range");
    }
    return Fault::because(quoted + " is not a plain amount of 0 or more (such as 1250.00)");
}

// Whether a name (PC bytes) leaves the working folder: it begins at the root, or a part of it
// is "..".
bool liesOutside(std::string_view pc) {
    bool outside = pc.front() == '/' || pc.front() == '\\';
    std::string part;
    for (std::size_t i = 0; i <= pc.size(); ++i) {
        if (i == pc.size() || pc[i] == '/' || pc[i] == '\\') {
            outside = outside || part == "..";
            part.clear();
        } else {
            part += pc[i];
        }
    }
    return outside;
}

// The statement a row names (PC bytes); else why it cannot be one: a name inside the working
// folder that is neither the setup file nor a protected name.
std::optional<Fault> checkFileName(std::string_view field, std::string& pc) {
    const std::string name = trimmedFileName(field);
    if (name.empty()) {
        return Fault::because("no statement file is named");
    }
    if (std::optional<Fault> refused = checkText(name, "file name", std::string::npos, pc)) {
        return refused;
    }
    // The rows are outside input: they name files of the working folder and its folders only.
    if (liesOutside(pc)) {
        return Fault::because(shown(name) + " lies outside the working folder");
    }
    const std::size_t last = pc.find_last_of("/\\");
    const std::string lastPart = last == std::string::npos ? pc : pc.substr(last + 1);
    if (equalIgnoringCase(lastPart, kSetupFileName)) {
        return Fault::because(shown(name) + " is the setup file, not a statement");
    }
    if (isProtectedFileName(lastPart)) {
        return Fault::because(shown(name) + " is a protected name, not a statement");
    }
    return std::nullopt;
}

// The fields of a row by column, as written: the apostrophe of guardedCsvText taken off.
struct RowFields {
    const CsvRecord& record;
    const CsvColumns& columns;

    std::string operator()(Column c) const {
        return unguardedCsvText(record.fields[static_cast<std::size_t>(columns.at[c])]);
    }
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
    std::optional<Fault> refused = checkText(field(kDate), "date", kLongestDate, line.lineDate);
    if (!refused) {
        refused = checkText(field(kInvoice), "invoice", kLongestInvoice, line.lineInvoice);
    }
    if (!refused) {
        refused = checkText(field(kDescription), "description", kLongestDescription,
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

std::string linesText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

class Import {
  public:
    Import(const ImportOptions& options, const fs::path& workDir, std::ostream& out,
           std::ostream& errors)
        : options_(options), workDir_(workDir), out_(out), errors_(errors), run_(workDir, errors) {}

    int run() {
        std::string bytes;
        try {
            const fs::path csv =
                resolveFileName(workDir_, displayName(options_.csvFile), &run_.folderNames());
            bytes = readFileWhole(csv);
        } catch (const RunError& e) {
            run_.report(options_.csvFile, Fault::of(e.number));
            return kBatchFailed;
        } catch (const FileChanged& changed) {
            run_.report(options_.csvFile, changed.fault());
            return kBatchFailed;
        }
        if (!readRows(bytes)) {
            return kBatchFailed;
        }
        if (groups_.empty() && !refusedAny_) {
            run_.report(options_.csvFile, Fault::because("no rows to import"));
            return 0;
        }
        if (refusedAny_ && groups_.empty()) {
            return kBatchFailed;
        }
        removeLeftoverTemporaryFiles(workDir_);
        write();
        return refusedAny_ ? kBatchFailed : run_.status();
    }

  private:
    // Names a row of the CSV with why it was refused.
    void refuse(int csvLine, const Fault& fault) {
        writeFileMessage(errors_, {options_.csvFile, csvLine, fault});
        refusedAny_ = true;
    }

    // The header, then every row checked and given to its statement. False when the file as a
    // whole cannot be read as lines (nothing is imported then).
    bool readRows(std::string_view bytes) {
        CsvReader reader(bytes);
        if (!readHeader(reader)) {
            return false;
        }
        while (std::optional<CsvRecord> record = reader.next()) {
            if (reader.unclosedQuote()) {
                refuse(record->line, Fault::because(kNeverClosed));
                return false;
            }
            readRow(*record);
        }
        return true;
    }

    bool readHeader(CsvReader& reader) {
        columns_ =
            readCsvColumns(reader, {std::begin(kColumnNames), std::end(kColumnNames)}, kColumns);
        switch (columns_.fault) {
            case CsvColumns::HeaderFault::None:
                return true;
            case CsvColumns::HeaderFault::Empty:
                run_.report(options_.csvFile,
                            Fault::because(std::string("the file is empty; its first row must "
                                                       "name the columns ") +
                                           kNeededColumns));
                break;
            case CsvColumns::HeaderFault::UnclosedQuote:
                refuse(columns_.line, Fault::because(kNeverClosed));
                break;
            case CsvColumns::HeaderFault::Twice:
                refuse(columns_.line,
                       Fault::because(std::string("the header row names the column ") +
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

    void readRow(const CsvRecord& record) {
        if (isBlankCsvRecord(record)) {
            return;  // an empty row, as spreadsheets leave them
        }
        if (std::optional<Fault> tooShort = columns_.shortRow(record)) {
            refuse(record.line, *tooShort);
            return;
        }
        const RowFields field{record, columns_};
        if (isBalanceForward(field)) {
            return;
        }
        std::string pcName;
        fs::path path;
        if (std::optional<Fault> refused = findStatement(field(kFile), pcName, path)) {
            refuse(record.line, *refused);
            return;
        }
        ImportRow row;
        row.csvLine = record.line;
        const std::optional<Fault> refused = readLine(field, row.line);
        StatementRows& rows = rowsOf(path, pcName);
        if (refused) {
            refuse(record.line, *refused);
            ++rows.refused;
            return;
        }
        rows.rows.push_back(std::move(row));
    }

    // The statement file a row names, as its PC bytes and its path; else why not.
    std::optional<Fault> findStatement(std::string_view named, std::string& pcName,
                                       fs::path& path) {
        if (std::optional<Fault> refused = checkFileName(named, pcName)) {
            return refused;
        }
        try {
            path = resolveFileName(workDir_, pcName, &run_.folderNames());
        } catch (const RunError& e) {
            return Fault::at(shown(named), e.number);
        }
        return std::nullopt;
    }

    // The rows of the statement at `path`, kept in the order of their first rows.
    StatementRows& rowsOf(const fs::path& path, const std::string& pcName) {
        auto [group, added] = byPath_.emplace(path, groups_.size());
        if (added) {
            groups_.push_back(StatementRows{cp437ToUtf8(pcName), {}, 0});
        }
        return groups_[group->second];
    }

    // A statement of the listing, kept until it is saved.
    struct Listed {
        std::string name;  // PC bytes
        std::string customer;
        std::size_t group = 0;
        int before = 0;  // the lines it had
    };

    // The import's change to one statement, as read: its rows added after its lines, or
    // BatchRefusal when it has a refused row or they would pass its capacity. The statement as
    // the listing shows it.
    Listed addRows(BatchStatement& file) {
        const StatementRows& rows = groups_[byPath_.at(file.path)];
        Statement& statement = file.statement;
        if (rows.refused > 0) {
            throw BatchRefusal{Fault::because(
                "left as it is: " + options_.csvFile + " has " + std::to_string(rows.refused) +
                (rows.refused == 1 ? " refused row" : " refused rows") + " for it")};
        }
        const int before = linesInUse(statement);
        const int capacity = std::min(statement.maxLines, static_cast<std::int16_t>(kMaxLines));
        if (before + static_cast<int>(rows.rows.size()) > capacity) {
            throw BatchRefusal{Fault::because(
                "left as it is: its " + linesText(std::size_t(before)) + " and the " +
                linesText(rows.rows.size()) + " of " + options_.csvFile + " would pass its " +
                std::to_string(capacity) + " lines")};
        }
        int number = before;
        for (const ImportRow& row : rows.rows) {
            statement.lines[++number] = row.line;
        }
        statement.lineCount = number;
        return Listed{file.name, statement.customerName, byPath_.at(file.path), before};
    }

    // Each statement loaded and given its rows, in the order of their first rows; then all of
    // them saved together, each listed once it is in place.
    void write() {
        std::vector<std::string> names;
        for (const StatementRows& rows : groups_) {
            names.push_back(rows.name);
        }
        const std::string rule(kRuleWidth, '-');
        out_ << (options_.dryRun ? "Lines that --import of " + options_.csvFile +
                                       " would add (--dry-run: nothing is written)"
                                 : "Lines added from " + options_.csvFile)
             << "\n\n";
        std::vector<Listed> listed;
        std::size_t linesAdded = 0;
        int statements = 0;
        // Listed once it is in place, so that the listing of a killed run names the
        // statements that have their lines.
        const auto listSaved = [&](std::size_t tag) {
            list(listed[tag]);
            out_.flush();
            linesAdded += groups_[listed[tag].group].rows.size();
            ++statements;
        };
        BatchSave save(run_, "left as it is");
        run_.choose(names);
        run_.lockEachFolder("left as it is", options_.lockWait);
        run_.forEach([&](BatchStatement& file) {
            listed.push_back(addRows(file));
            if (options_.dryRun) {
                listSaved(listed.size() - 1);
            } else {
                save.add(file, file.statement, false, listed.size() - 1);
            }
        });
        save.commit(listSaved, [&](BatchStatement& file, std::size_t tag) {
            // Saved by another program since it was read: the rows added to it as it is now,
            // and saved alone.
            listed[tag] = addRows(file);
            save.saveAlone(file);
            listSaved(tag);
        });
        out_ << rule << '\n';
        TableLine total;
        total.at(kFileColumn, "TOTAL")
            .at(kCustomerColumn,
                linesText(linesAdded) + (options_.dryRun ? " to add to " : " added to ") +
                    std::to_string(statements) + (statements == 1 ? " statement" : " statements"))
            .writeTo(out_);
        out_.flush();
    }

    // The statement with the lines it gets, from line before + 1.
    void list(const Listed& statement) {
        const std::vector<ImportRow>& rows = groups_[statement.group].rows;
        const int inAll = statement.before + static_cast<int>(rows.size());
        TableLine heading;
        heading.at(kFileColumn, fitted(statement.name, kFileWidth, true))
            .at(kCustomerColumn, fitted(statement.customer, kCustomerWidth, false))
            .endingAt(kCountEnd, linesText(rows.size()) +
                                     (options_.dryRun ? " to add, " : " added, ") +
                                     std::to_string(inAll) + " in all")
            .writeTo(out_);
        int number = statement.before;
        for (const ImportRow& added : rows) {
            const TransactionLine& line = added.line;
            TableLine row;
            row.endingAt(kItemEnd, std::to_string(++number))
                .at(kDateColumn, line.lineDate)
                .at(kInvoiceColumn, line.lineInvoice)
                .at(kDescriptionColumn, line.lineDescription)
                .endingAt(kChargeEnd, moneyText(line.lineCharge))
                .endingAt(kCreditEnd, moneyText(line.lineCredit))
                .writeTo(out_);
        }
    }

    const ImportOptions& options_;
    fs::path workDir_;
    std::ostream& out_;
    std::ostream& errors_;
    BatchRun run_;
    CsvColumns columns_;
    std::vector<StatementRows> groups_;
    std::map<fs::path, std::size_t> byPath_;
    bool refusedAny_ = false;
};

}  // namespace

int runImport(const ImportOptions& options, const fs::path& workDir, std::ostream& out,
              std::ostream& errors) {
    return outputStatus(out, errors, Import(options, workDir, out, errors).run());
}

}  // namespace quentaro
