#include "storage/statement_file.h"

#include <sys/stat.h>

#include <cmath>
#include <system_error>

#include "console/line_editor.h"
#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "storage/directory.h"
#include "storage/file_names.h"
#include "storage/in_place_rewrite.h"
#include "storage/private_files.h"
#include "storage/safe_write.h"
#include "storage/text_record.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileNamePrompt = "Enter Filename (8 Char. Max + 3 Char. Ext.): ";

// lineCount is a single in the file that must hold a whole number here.
int wholeNumberField(double value) {
    const float single = toSingle(value);
    if (std::floor(single) != single || std::fabs(single) > 2147483520.0f) {
        throw RunError(kErrorOverflow);
    }
    return static_cast<int>(single);
}

void writeStatement(TextRecordWriter& file, const Statement& statement) {
    file.writeText(statement.customerName);
    file.writeText(statement.customerStreet);
    file.writeText(statement.customerCity);
    file.writeNumber(statement.balanceForward);
    file.writeText(statement.listMode);
    file.writeNumber(statement.maxLines);
    file.endRecord();
    const TransactionLine empty;
    for (int i = 1; i <= statement.maxLines && i <= kMaxLines; ++i) {
        const TransactionLine& line = i <= statement.lineCount ? statement.lines[i] : empty;
        file.writeText(line.lineDate);
        file.writeText(line.lineInvoice);
        file.writeText(line.lineDescription);
        file.writeNumber(line.lineCharge);
        file.writeNumber(line.lineCredit);
        file.endRecord();
    }
    file.writeNumber(statement.ownCommentFlag);
    file.writeText(statement.ownComment);
    file.writeNumber(statement.lineCount);
    file.endRecord();
}

// The same file gives the same path, however its name was typed.
fs::path comparablePath(const fs::path& path) {
    std::error_code error;
    fs::path full = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : full;
}

std::optional<FileIdentity> presentIdentity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return identityOf(st);
}

}  // namespace

std::string statementFileBytes(const Statement& statement) {
    TextRecordWriter bytes;
    writeStatement(bytes, statement);
    return bytes.bytes();
}

void writeStatementFile(const std::filesystem::path& workDir, std::string_view typedName,
                        const Statement& statement) {
    TextRecordWriter file;
    file.create(workDir, typedName);
    writeStatement(file, statement);
    file.close();
}

namespace {

// The fields in the order of the file, into a copy that replaces the statement only when all
// of them have been read and the line numbers fit. identity, when given, receives the
// identity of the file read.
void readStatement(TextRecordReader& file, Statement& statement, FileIdentity* identity) {
    Statement loaded = statement;
    loaded.customerName = file.readText();
    loaded.customerStreet = file.readText();
    loaded.customerCity = file.readText();
    loaded.balanceForward = file.readNumber();
    loaded.listMode = file.readText();
    loaded.maxLines = toInteger16(file.readNumber());
    // The line table has 36 slots; the program never writes more.
    if (loaded.maxLines > kMaxLines) {
        throw RunError(kErrorOverflow);
    }
    for (int i = 1; i <= loaded.maxLines; ++i) {
        TransactionLine& line = loaded.lines[i];
        line.lineDate = file.readText();
        line.lineInvoice = file.readText();
        line.lineDescription = file.readText();
        line.lineCharge = file.readNumber();
        line.lineCredit = file.readNumber();
    }
    // The own-comment flag is a 16-bit whole number, as maxLines is: rounded to the nearest, halves
    // to the even one, error 6 only outside -32768..32767. Only 1 means an own comment (0.5 reads
    // as 0, 1.5 as 2), and a save writes the rounded number back.
    loaded.ownCommentFlag = toInteger16(file.readNumber());
    loaded.ownComment = file.readText();
    const int lineCount = wholeNumberField(file.readNumber());
    const std::optional<FileIdentity> read =
        identity != nullptr ? std::optional(identityOf(file.status())) : std::nullopt;
    file.close();
    if (lineCount < 0 || lineCount > kMaxLines || lineCount > loaded.maxLines) {
        throw RunError(kErrorOverflow);
    }
    loaded.lineCount = lineCount;
    loaded.savedBalanceForward = loaded.balanceForward;
    statement = std::move(loaded);
    if (read) {
        *identity = *read;
    }
}

}  // namespace

std::string trimmedFileName(std::string_view typed) {
    return trimmed(typed);
}

void readStatementFile(const std::filesystem::path& workDir, std::string_view typedName,
                       Statement& statement, FileIdentity* identity) {
    TextRecordReader file;
    file.open(workDir, typedName);
    readStatement(file, statement, identity);
}

void readStatementBytes(std::string bytes, Statement& statement) {
    TextRecordReader file;
    file.openBytes(std::move(bytes));
    readStatement(file, statement, nullptr);
}

namespace {

// A number field as the program or a person writes one: a sign, then a digit or a point and a
// digit ("36", "-12.5", ".5", "5E-002"). Text that reads as 0 by the reading rules is not one.
bool isNumberText(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !text.empty() &&
           (digit(text[0]) || (text[0] == '.' && text.size() > 1 && digit(text[1])));
}

}  // namespace

bool isStatementFileText(std::string bytes) {
    TextRecordReader file;
    file.openBytes(std::move(bytes));
    try {
        // T = a text, N = a number: the first record, the slots, the closing record.
        const auto fields = [&file](std::string_view kinds) {
            for (char kind : kinds) {
                if (kind == 'T') {
                    file.readText();
                } else if (!isNumberText(file.readNumberText())) {
                    return false;
                }
            }
            return true;
        };
        if (!fields("TTTNT")) {
            return false;
        }
        const std::string capacity = file.readNumberText();
        if (!isNumberText(capacity)) {
            return false;
        }
        const int maxLines = toInteger16(parseNumber(capacity));
        for (int i = 1; i <= maxLines; ++i) {
            if (!fields("TTTNN")) {
                return false;
            }
        }
        return fields("NTN");
    } catch (const RunError&) {
        return false;  // the data ends, or maxLines does not fit 16 bits
    }
}

bool saveStatementOver(const fs::path& path, const Statement& statement, const FileIdentity& read,
                       bool syncFolder) {
    if (!isStillAsRead(path, read)) {
        return false;
    }
    TextRecordWriter file;
    file.createAt(path);
    writeStatement(file, statement);
    file.close(syncFolder);
    return true;
}

std::size_t addStatementSave(SafeWriteBatch& batch, const fs::path& path,
                             const Statement& statement) {
    TextRecordWriter file;
    file.createAt(path);
    writeStatement(file, statement);
    return batch.addReplacing(file.target(), file.bytes());
}

bool isStillAsRead(const fs::path& path, const FileIdentity& read) {
    const std::optional<FileIdentity> present = presentIdentity(path);
    return present && *present == read;
}

void askStatementFileName(App& app) {
    app.clearScreen();
    app.setColor(app.colors.frame);
    app.write(equalsLine());
    app.newLine();
    app.setColor(app.colors.normal);
    listDirectory(app);
    app.setColor(app.colors.frame);
    app.write(equalsLine());
    app.newLine();
    app.setColor(app.colors.normal);
    app.write(kFileNamePrompt);
    LineEditor(app);
    app.files.statementFileName = trimmedFileName(app.inputText);
}

namespace {

// The access of the statement file at `path` as it stands; no limit where it cannot be looked
// at.
AccessLimit statementAccessOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? accessLimitOf(path, st) : AccessLimit();
}

}  // namespace

void loadStatement(App& app) {
    // A rewrite in place that a kill cut short is undone before the file is read.
    recoverInterruptedRewriteOf(resolveFileName(app.workDir, app.files.statementFileName));
    FileIdentity identity;
    readStatementFile(app.workDir, app.files.statementFileName, app.statement, &identity);
    const fs::path path = resolveFileName(app.workDir, app.files.statementFileName);
    app.files.seenFiles[comparablePath(path)] = identity;
    app.files.statementAccess = statementAccessOf(path);
}

std::optional<FileIdentity> saveStatement(App& app, const std::optional<FileIdentity>& accepted) {
    TextRecordWriter file;
    file.create(app.workDir, app.files.statementFileName);
    writeStatement(file, app.statement);
    const fs::path path = comparablePath(file.target());
    const FolderLock lock(folderOf(file.target()));
    const auto seen = app.files.seenFiles.find(path);
    if (seen != app.files.seenFiles.end()) {
        const std::optional<FileIdentity> present = presentIdentity(file.target());
        if (present && *present != accepted.value_or(seen->second)) {
            return present;
        }
    }
    try {
        file.close();
    } catch (const FolderNotSynced&) {
        // The new file stands under its name and is this program's own save; only its name
        // may not survive a power cut, which the error screen's 57 says.
        app.files.seenFiles[path] = file.written();
        app.files.statementAccess = statementAccessOf(file.target());
        throw RunError(kErrorDeviceIo);
    }
    app.files.seenFiles[path] = file.written();
    app.files.statementAccess = statementAccessOf(file.target());
    return std::nullopt;
}

}  // namespace quentaro
