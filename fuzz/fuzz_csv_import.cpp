// The import on arbitrary CSV bytes, into a folder of three statements (2, 0 and 35 lines). It
// ends with status 0 or 2; each statement is as it was, or keeps its lines and has new ones
// after them that the entry could have taken typed (a date of at most 8, an invoice of 7, a
// description of 19 PC characters, none a control code or a double quote; amounts of 0 or
// more), never more than 36; no other file is made or left, and no file stays open.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "batch/import_lines.h"
#include "fuzz_support.h"
#include "model/statement.h"
#include "storage/statement_file.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = workFolder();
    emptyFolder(folder);
    const Statement before[] = {statementWith("ALPHA", 2), statementWith("BRAVO", 0),
                                statementWith("CHARLIE", 35)};
    for (int f = 0; f < 3; ++f) {
        writeFile(folder / kFiles[f], statementFileBytes(before[f]));
    }
    writeFile(folder / "IN.CSV", std::string_view(reinterpret_cast<const char*>(data), size));
    const int descriptors = openDescriptors();
    std::ostringstream out;
    std::ostringstream errors;
    const int status = runImport(ImportOptions{"IN.CSV", false}, folder, out, errors);
    check(openDescriptors() == descriptors, "the import left a file open");
    check(status == 0 || status == 2, "the import ended with a status other than 0 or 2");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    check(names == std::set<std::string>{"A.STA", "B.STA", "C.STA", "IN.CSV"},
          "the import made or left a file");
    for (int f = 0; f < 3; ++f) {
        Statement after;
        readStatementFile(folder, kFiles[f], after);
        const Statement& old = before[f];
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
    }
    return 0;
}
