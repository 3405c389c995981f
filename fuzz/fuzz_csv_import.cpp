// The import on arbitrary CSV bytes, into a folder of three statements (2, 0 and 35 lines),
// with an IMPORT.LOG of arbitrary bytes when the input begins with "IMPORT.LOG\n" (the log is
// what follows up to "\nIN.CSV\n", the CSV the rest). It ends with status 0 or 2; each
// statement is as it was, or keeps its lines and has new ones after them that the entry could
// have taken typed (a date of at most 8, an invoice of 7, a description of 19 PC characters,
// none a control code or a double quote; amounts of 0 or more), never more than 36, every
// running balance printable; no other file is made or left but the log, whose new lines all
// read as records, and no file stays open. The same import run again changes no statement.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "batch/import_lines.h"
#include "console/terminal.h"
#include "fuzz_support.h"
#include "model/balance.h"
#include "model/statement.h"
#include "storage/import_log.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

const char* const kFiles[] = {"A.STA", "B.STA", "C.STA"};

Statement statementWith(const std::string& customer, int lines) {
    Statement s;
    s.customerName = customer;
    s.balanceForward = s.savedBalanceForward = 10;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = lines;
    for (int i = 1; i <= lines; ++i) {
        s.lines[i] = {"03/01/89", std::to_string(i), "OLD LINE", double(i), 0, 0};
    }
    return s;
}

bool typable(const std::string& text, std::size_t longest) {
    if (text.size() > longest) {
        return false;
    }
    for (unsigned char c : text) {
        if (c < 32 || c == '"') {
            return false;
        }
    }
    return true;
}

bool sameLine(const TransactionLine& a, const TransactionLine& b) {
    return a.lineDate == b.lineDate && a.lineInvoice == b.lineInvoice &&
           a.lineDescription == b.lineDescription && sameDouble(a.lineCharge, b.lineCharge) &&
           sameDouble(a.lineCredit, b.lineCredit);
}

// The log and the CSV of an input.
struct Input {
    std::string_view log;
    std::string_view csv;
    bool hasLog = false;
};

Input split(std::string_view data) {
    constexpr std::string_view kLog = "IMPORT.LOG\n";
    constexpr std::string_view kCsv = "\nIN.CSV\n";
    if (!data.starts_with(kLog)) {
        return {{}, data, false};
    }
    data.remove_prefix(kLog.size());
    const std::size_t end = data.find(kCsv);
    if (end == std::string_view::npos) {
        return {data, {}, true};
    }
    return {data.substr(0, end), data.substr(end + kCsv.size()), true};
}

int import(const fs::path& folder) {
    std::ostringstream out;
    std::ostringstream errors;
    FakeClock clock;
    ImportOptions options;
    options.csvFile = "IN.CSV";
    return runImport(options, clock, folder, out, errors);
}

void checkStatement(const Statement& after, const Statement& old) {
    check(after.customerName == old.customerName &&
              sameDouble(after.balanceForward, old.balanceForward),
          "the import changed a customer or a balance forward");
    check(after.lineCount >= old.lineCount && after.lineCount <= kMaxLines,
          "the import took lines away or went past 36");
    for (int i = 1; i <= old.lineCount; ++i) {
        check(sameLine(after.lines[i], old.lines[i]), "the import changed an old line");
    }
    for (int i = old.lineCount + 1; i <= after.lineCount; ++i) {
        const TransactionLine& line = after.lines[i];
        check(typable(line.lineDate, 8) && typable(line.lineInvoice, 7) &&
                  typable(line.lineDescription, 19),
              "an imported text the entry would not take");
        check(line.lineCharge >= 0 && line.lineCredit >= 0, "an imported amount below 0");
    }
    check(!firstUnprintableBalance(after), "a running balance no command can print");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = workFolder();
    emptyFolder(folder);
    const Statement before[] = {statementWith("ALPHA", 2), statementWith("BRAVO", 0),
                                statementWith("CHARLIE", 35)};
    for (int f = 0; f < 3; ++f) {
        writeFile(folder / kFiles[f], statementFileBytes(before[f]));
    }
    const Input input = split(std::string_view(reinterpret_cast<const char*>(data), size));
    if (input.hasLog) {
        writeFile(folder / kImportLogName, input.log);
    }
    const std::uint64_t faultsBefore = input.hasLog ? readImportLogText(input.log).faultCount() : 0;
    writeFile(folder / "IN.CSV", input.csv);
    const int descriptors = openDescriptors();
    const int status = import(folder);
    check(openDescriptors() == descriptors, "the import left a file open");
    check(status == 0 || status == 2, "the import ended with a status other than 0 or 2");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    names.erase(kImportLogName);
    check(names == std::set<std::string>{"A.STA", "B.STA", "C.STA", "IN.CSV"},
          "the import made or left a file");
    std::string bytes[3];
    for (int f = 0; f < 3; ++f) {
        Statement after;
        readStatementFile(folder, kFiles[f], after);
        checkStatement(after, before[f]);
        bytes[f] = statementFileBytes(after);
    }
    if (fs::exists(folder / kImportLogName)) {
        std::ifstream in(folder / kImportLogName, std::ios::binary);
        const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        check(readImportLogText(log).faultCount() <= faultsBefore,
              "a line the import appended to the log is no record");
    }
    // Again: every row it added is in the log and in its statement now.
    check(import(folder) == status, "the same import again ended with another status");
    for (int f = 0; f < 3; ++f) {
        Statement again;
        readStatementFile(folder, kFiles[f], again);
        check(statementFileBytes(again) == bytes[f], "the same import again changed a statement");
    }
    return 0;
}
