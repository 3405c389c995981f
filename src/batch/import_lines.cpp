#include "batch/import_lines.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "batch/batch_run.h"
#include "batch/batch_save.h"
#include "batch/import_rows.h"
#include "batch/text_table.h"
#include "console/cp437.h"
#include "console/run_error.h"
#include "model/balance.h"
#include "model/errors.h"
#include "storage/file_names.h"
#include "storage/file_reads.h"
#include "storage/import_log.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogBusy =
    "another quentaro --import is running in this folder; nothing was imported";
constexpr const char* kLeftAsItIs = "left as it is";

// Columns (from 1) of a statement's line in the listing, after the file's (batch/text_table.h):
// the customer's width, the count; under it each row: the number of its line, date, invoice,
// description, charge and credit.
constexpr int kCustomerWidth = 34;
constexpr int kCountEnd = 79;
constexpr int kItemEnd = 6;
constexpr int kDateColumn = 9;
constexpr int kInvoiceColumn = 19;
constexpr int kDescriptionColumn = 28;
constexpr int kChargeEnd = 62;
constexpr int kCreditEnd = 76;

std::string linesText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

std::string rowsText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

// A statement of the listing, kept until it is saved.
struct Listed {
    std::string name;  // PC bytes
    std::string customer;
    std::size_t group = 0;
    int before = 0;  // the lines it had
    // For each row of its group: the line of the statement that holds it from an earlier import,
    // 0 for a row that is added.
    std::vector<int> heldBy;
    std::size_t added = 0;
};

// For each row, the line of the statement that holds it from an earlier import (the log records
// it as imported into the statement, and no earlier row has claimed that line), else 0.
std::vector<int> linesHolding(const Statement& statement, const LoggedRows& logged,
                              const std::vector<ImportRow>& rows) {
    if (logged.size() == 0) {
        return std::vector<int>(rows.size(), 0);
    }
    std::vector<const TransactionLine*> lines;
    lines.reserve(rows.size());
    for (const ImportRow& row : rows) {
        lines.push_back(&row.line);
    }
    return linesHoldingRows(statement, logged, lines);
}

class Import {
  public:
    Import(const ImportOptions& options, Clock& clock, const fs::path& workDir, std::ostream& out,
           std::ostream& errors)
        : options_(options),
          clock_(clock),
          workDir_(workDir),
          out_(out),
          errors_(errors),
          run_(workDir, errors) {}

    int run() {
        std::string bytes;
        if (!readCsv(bytes)) {
            return kBatchFailed;
        }
        try {
            rows_.emplace(options_.csvFile, workDir_, run_.folderNames(), errors_);
        } catch (const RunError& e) {
            run_.report(cp437ToUtf8(displayName(workDir_.string())), Fault::of(e));
            return kBatchFailed;
        }
        if (!rows_->read(bytes)) {
            return kBatchFailed;  // nothing is imported from a file that cannot be read as rows
        }
        bytes.clear();
        bytes.shrink_to_fit();
        if (rows_->groups().empty()) {
            if (!rows_->refusedAny()) {
                writeFileMessage(errors_, {options_.csvFile, Fault::because("no rows to import")});
                return 0;
            }
            return kBatchFailed;
        }
        if (!openLog()) {
            return kBatchFailed;
        }
        removeLeftoverTemporaryFiles(workDir_);
        write();
        if (logFailed_) {
            return 1;
        }
        return rows_->refusedAny() ? kBatchFailed : run_.status();
    }

  private:
    bool readCsv(std::string& bytes) {
        try {
            const fs::path csv =
                resolveFileName(workDir_, displayName(options_.csvFile), &run_.folderNames());
            bytes = readFileWhole(csv);
        } catch (const RunError& e) {
            run_.report(options_.csvFile, Fault::of(e));
            return false;
        } catch (const FileChanged& changed) {
            run_.report(options_.csvFile, changed.fault());
            return false;
        }
        return true;
    }

    // IMPORT.LOG, opened before any statement is read and held until the end: locked against a
    // second import, or read alone for --dry-run. Its lines that are no records are named and
    // count for nothing. False after naming why it cannot be had.
    bool openLog() {
        try {
            log_.open(workDir_, run_.folderNames(),
                      options_.dryRun ? ImportLog::Use::Read : ImportLog::Use::Append,
                      [this](const std::string& statement, const std::string& fields) {
                          return keepRecord(statement, fields);
                      });
        } catch (const ImportLogBusy&) {
            writeFileMessage(errors_, {logName(), Fault::because(kLogBusy)});
            return false;
        } catch (const RunError& e) {
            writeFileMessage(errors_, {logName(), Fault::at("nothing was imported", e)});
            return false;
        }
        const ImportLogContents& contents = log_.contents();
        for (const ImportLogFault& fault : contents.faults()) {
            writeFileMessage(
                errors_, {logName(), static_cast<int>(fault.line),
                          Fault::because(std::string(fault.reason) + "; it counts for nothing")});
        }
        if (contents.faultCount() > contents.faults().size()) {
            writeFileMessage(
                errors_,
                {logName(),
                 Fault::because(std::to_string(contents.faultCount() - contents.faults().size()) +
                                " more lines that are not records count for nothing")});
        }
        return true;
    }

    std::string logName() const {
        const fs::path& path = log_.path();
        return cp437ToUtf8(displayName(path.empty() ? kImportLogName : shownPath(path, workDir_)));
    }

    // Only the records that can make a row of this run imported already: those of a statement
    // of the run equal to one of its rows, in the log as it was before this import appended to
    // it (before_ holds that); what the import appends itself is not kept again.
    bool keepRecord(const std::string& statement, const std::string& fields) {
        if (before_) {
            return false;
        }
        if (!logKeys_) {
            logKeys_.emplace();
            for (const ImportGroup& group : rows_->groups()) {
                std::unordered_set<std::string>& rows = (*logKeys_)[group.found.nameInFolder];
                for (const ImportRow& row : group.rows) {
                    rows.insert(lineFieldsText(row.line));
                }
            }
        }
        const auto rows = logKeys_->find(statement);
        return rows != logKeys_->end() && rows->second.count(fields) > 0;
    }

    // The import's change to one statement, as read: the rows that it does not hold from an
    // earlier import added after its lines, or BatchRefusal when it has a refused row, they
    // would pass its capacity or take a running balance out of the printable range.
    Listed prepare(BatchStatement& file, std::size_t groupIndex, const LoggedRows& logged) {
        ImportGroup& group = rows_->groups()[groupIndex];
        checkIdentity(file, group);
        if (group.refused > 0) {
            throw BatchRefusal{Fault::because(
                std::string(kLeftAsItIs) + ": " + options_.csvFile + " has " +
                std::to_string(group.refused) +
                (group.refused == 1 ? " refused row" : " refused rows") + " for it")};
        }
        Statement& statement = file.statement;
        Listed listed{file.name,
                      statement.customerName,
                      groupIndex,
                      linesInUse(statement),
                      options_.again ? std::vector<int>(group.rows.size(), 0)
                                     : linesHolding(statement, logged, group.rows),
                      0};
        listed.added = std::size_t(std::count(listed.heldBy.begin(), listed.heldBy.end(), 0));
        const int capacity = std::min(statement.maxLines, static_cast<std::int16_t>(kMaxLines));
        if (listed.before + static_cast<int>(listed.added) > capacity) {
            throw BatchRefusal{Fault::because(
                std::string(kLeftAsItIs) + ": its " + linesText(std::size_t(listed.before)) +
                " and the " + linesText(listed.added) + " of " + options_.csvFile +
                " would pass its " + std::to_string(capacity) + " lines")};
        }
        int number = listed.before;
        for (std::size_t r = 0; r < group.rows.size(); ++r) {
            if (listed.heldBy[r] == 0) {
                statement.lines[++number] = group.rows[r].line;
            }
        }
        statement.lineCount = number;
        checkBalances(statement, listed);
        return listed;
    }

    // The file read must be the one the rows' name found, a statement of the working folder by
    // identity: a link turned elsewhere, or another file given the name meanwhile, must not
    // lead the rows out of the folder or onto another statement. Another file of the same
    // statement (saved meanwhile by another program) is found again as the rows found it.
    void checkIdentity(const BatchStatement& file, ImportGroup& group) const {
        if (file.status.st_dev == group.found.device && file.status.st_ino == group.found.inode) {
            return;
        }
        ImportStatement now = rows_->finder().find(group.name);
        if (now.refusal != StatementRefusal::None) {
            throw BatchRefusal{
                statementRefusal(now, cp437ToUtf8(group.name), std::string(kLeftAsItIs) + ": ")};
        }
        if (now.device != file.status.st_dev || now.inode != file.status.st_ino ||
            now.nameInFolder != group.found.nameInFolder) {
            throw BatchRefusal{Fault::because(std::string(kLeftAsItIs) +
                                              ": another file took its name while the import "
                                              "read it")};
        }
        group.found = std::move(now);
    }

    // Every running balance with the rows added must be one that every command can print and
    // read back; else the row that first breaks it is named and the statement left as it is.
    void checkBalances(const Statement& statement, const Listed& listed) {
        const std::optional<int> unprintable = firstUnprintableBalance(statement);
        if (!unprintable) {
            return;
        }
        if (*unprintable <= listed.before) {
            throw RunError(kErrorOverflow);  // the statement itself, as no command prints it
        }
        int number = listed.before;
        const ImportGroup& group = rows_->groups()[listed.group];
        for (std::size_t r = 0; r < group.rows.size(); ++r) {
            if (listed.heldBy[r] == 0 && ++number == *unprintable) {
                rows_->refuse(group.rows[r].csvLine, Fault::because(kUnprintableBalance));
            }
        }
        throw BatchRefusal{Fault::because(std::string(kLeftAsItIs) + ": " + options_.csvFile +
                                          " has 1 refused row for it")};
    }

    // The records of the rows a statement gets.
    void addRecords(const Listed& listed, std::vector<ImportLogRecord>& records) const {
        const ImportGroup& group = rows_->groups()[listed.group];
        for (std::size_t r = 0; r < group.rows.size(); ++r) {
            if (listed.heldBy[r] == 0) {
                records.push_back({group.found.nameInFolder, loggedRowOf(group.rows[r].line)});
            }
        }
    }

    // The records on the disk before any of their statements is put in place. The log as it
    // was before this import's first append is what later rows are matched against.
    void appendToLog(const std::vector<ImportLogRecord>& records) {
        if (records.empty()) {
            return;
        }
        if (!before_) {
            before_ = log_.contents();
        }
        log_.append(records, clock_.now());
    }

    const LoggedRows& loggedBefore(const ImportGroup& group) const {
        return (before_ ? *before_ : log_.contents()).rowsOf(group.found.nameInFolder);
    }

    void write();
    void writeTotal(std::size_t linesAdded, int statements);
    void list(const Listed& statement);

    const ImportOptions& options_;
    Clock& clock_;
    fs::path workDir_;
    std::ostream& out_;
    std::ostream& errors_;
    BatchRun run_;
    std::optional<ImportRows> rows_;
    ImportLog log_;
    // The rows of the run as the log writes them, by the statement's name in the log.
    std::optional<std::unordered_map<std::string, std::unordered_set<std::string>>> logKeys_;
    std::optional<ImportLogContents> before_;
    std::size_t alreadyImported_ = 0;
    bool logFailed_ = false;
};

// Each statement loaded and given its rows, in the order of their first rows; then the rows
// logged, and all the statements saved together, each listed once it is in place.
void Import::write() {
    std::vector<ImportGroup>& groups = rows_->groups();
    std::vector<std::string> names;
    std::map<fs::path, std::size_t> groupOfPath;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        names.push_back(cp437ToUtf8(groups[g].name));
        groupOfPath.emplace(groups[g].found.path, g);
    }
    out_ << (options_.dryRun ? "Lines that --import of " + options_.csvFile +
                                   " would add (--dry-run: nothing is written)"
                             : "Lines added from " + options_.csvFile)
         << "\n\n";
    std::vector<Listed> listed;
    std::size_t linesAdded = 0;
    int statements = 0;
    // Listed once it is in place, so that the listing of a killed run names the statements that
    // have their lines.
    const auto listSaved = [&](std::size_t tag) {
        list(listed[tag]);
        out_.flush();
        linesAdded += listed[tag].added;
        statements += listed[tag].added > 0 ? 1 : 0;
    };
    BatchSave save(run_, kLeftAsItIs);
    std::vector<ImportLogRecord> records;
    run_.choose(names);
    run_.lockEachFolder(kLeftAsItIs, options_.lockWait);
    run_.forEach([&](BatchStatement& file) {
        const auto group = groupOfPath.find(file.path);
        if (group == groupOfPath.end()) {
            throw BatchRefusal{Fault::because(std::string(kLeftAsItIs) +
                                              ": another file took its name while the import "
                                              "read it")};
        }
        listed.push_back(prepare(file, group->second,
                                 log_.contents().rowsOf(groups[group->second].found.nameInFolder)));
        if (options_.dryRun || listed.back().added == 0) {
            listSaved(listed.size() - 1);
            return;
        }
        save.add(file, file.statement, false, listed.size() - 1);
        addRecords(listed.back(), records);
    });
    try {
        appendToLog(records);
    } catch (const RunError& e) {
        writeFileMessage(errors_, {logName(), Fault::at("nothing was imported", e)});
        logFailed_ = true;
        writeTotal(0, 0);
        return;
    }
    records.clear();
    records.shrink_to_fit();
    save.commit(listSaved, [&](BatchStatement& file, std::size_t tag) {
        // Saved by another program since it was read: the rows added to it as it is now, logged
        // first, and saved alone.
        const std::size_t group = listed[tag].group;
        listed[tag] = prepare(file, group, loggedBefore(groups[group]));
        if (listed[tag].added > 0) {
            std::vector<ImportLogRecord> again;
            addRecords(listed[tag], again);
            try {
                appendToLog(again);
            } catch (const RunError& e) {
                throw BatchRefusal{Fault::at(std::string(kLeftAsItIs) + ": " + logName(), e)};
            }
            save.saveAlone(file);
        }
        listSaved(tag);
    });
    writeTotal(linesAdded, statements);
}

void Import::writeTotal(std::size_t linesAdded, int statements) {
    out_ << tableRule() << '\n';
    std::string total = linesText(linesAdded) + (options_.dryRun ? " to add to " : " added to ") +
                        std::to_string(statements) +
                        (statements == 1 ? " statement" : " statements");
    if (alreadyImported_ > 0) {
        total += ", " + rowsText(alreadyImported_) + " imported before";
    }
    TableLine line;
    line.at(kFileColumn, "TOTAL").at(kCustomerColumn, total).writeTo(out_);
    if (alreadyImported_ > 0) {
        out_ << "\n(N): the row is line N of the statement from an earlier import and is not "
                "added\nagain; --again adds it.\n";
    }
    out_.flush();
}

// The statement with the lines it gets, from line before + 1, and the rows it holds already.
void Import::list(const Listed& statement) {
    const std::vector<ImportRow>& rows = rows_->groups()[statement.group].rows;
    const int inAll = statement.before + static_cast<int>(statement.added);
    const std::string count =
        statement.added == 0
            ? std::string(options_.dryRun ? "nothing to add, " : "nothing added, ")
            : linesText(statement.added) + (options_.dryRun ? " to add, " : " added, ");
    TableLine heading;
    heading.statement(statement.name, statement.customer, kCustomerWidth)
        .endingAt(kCountEnd, count + std::to_string(inAll) + " in all")
        .writeTo(out_);
    int number = statement.before;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TransactionLine& line = rows[r].line;
        const int held = statement.heldBy[r];
        alreadyImported_ += held > 0 ? 1 : 0;
        TableLine row;
        row.endingAt(kItemEnd,
                     held > 0 ? "(" + std::to_string(held) + ")" : std::to_string(++number))
            .at(kDateColumn, line.lineDate)
            .at(kInvoiceColumn, line.lineInvoice)
            .at(kDescriptionColumn, line.lineDescription)
            .endingAt(kChargeEnd, moneyText(line.lineCharge))
            .endingAt(kCreditEnd, moneyText(line.lineCredit))
            .writeTo(out_);
    }
}

}  // namespace

int runImport(const ImportOptions& options, Clock& clock, const fs::path& workDir,
              std::ostream& out, std::ostream& errors) {
    return outputStatus(out, errors, Import(options, clock, workDir, out, errors).run());
}

}  // namespace quentaro
