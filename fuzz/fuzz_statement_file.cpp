// The statement-file load on arbitrary bytes. A load either fails with 62 (data ends) or 6
// (a number out of range) and leaves the statement as it was, or puts a statement in place
// whose line numbers fit the line table; what was loaded, saved and loaded again is the same
// statement.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/run_error.h"
#include "fuzz_support.h"
#include "model/numbers.h"
#include "model/statement.h"
#include "storage/statement_file.h"
#include "testing/records_in_memory.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

// Amounts the number text carries both ways (see fuzz_parse_number.cpp).
bool ordinary(double value) {
    return value == 0 || (std::fabs(value) >= 1e-290 && std::fabs(value) < 1e306);
}

bool sameStatement(const Statement& a, const Statement& b) {
    bool same = a.customerName == b.customerName && a.customerStreet == b.customerStreet &&
                a.customerCity == b.customerCity &&
                sameDouble(a.balanceForward, b.balanceForward) &&
                sameDouble(a.savedBalanceForward, b.savedBalanceForward) &&
                a.listMode == b.listMode && a.maxLines == b.maxLines &&
                a.lineCount == b.lineCount && a.ownCommentFlag == b.ownCommentFlag &&
                a.ownComment == b.ownComment && a.commentLine == b.commentLine;
    for (int i = 0; i <= kMaxLines && same; ++i) {
        const TransactionLine& x = a.lines[i];
        const TransactionLine& y = b.lines[i];
        same = x.lineDate == y.lineDate && x.lineInvoice == y.lineInvoice &&
               x.lineDescription == y.lineDescription && sameDouble(x.lineCharge, y.lineCharge) &&
               sameDouble(x.lineCredit, y.lineCredit) && sameDouble(x.lineBalance, y.lineBalance);
    }
    return same;
}

bool fieldFits(const std::string& text) {
    return text.size() <= 255 && text.find('\x1a') == std::string::npos;
}

// The number of the failed load, 0 when it loaded.
int load(const std::string& bytes, Statement& statement) {
    writeFile(workFolder() / "FUZZ.STA", bytes);
    try {
        readStatementFile(workFolder(), "fuzz.sta", statement);
    } catch (const RunError& error) {
        return error.number;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Statement before = statementInMemory();
    Statement statement = before;
    const int descriptors = openDescriptors();
    const int number = load(bytes, statement);
    check(openDescriptors() == descriptors, "the load left a file open");
    if (number != 0) {
        check(number == 62 || number == 6, "a load failed with a number other than 62 or 6");
        check(sameStatement(statement, before), "a failed load changed the statement");
        return 0;
    }
    check(statement.lineCount >= 0 && statement.lineCount <= kMaxLines, "lineCount outside 0..36");
    check(statement.lineCount <= statement.maxLines, "lineCount above maxLines");
    check(statement.maxLines <= kMaxLines, "maxLines above 36");
    check(sameDouble(statement.balanceForward, statement.savedBalanceForward),
          "savedBalanceForward differs from balanceForward");
    for (const std::string* text :
         {&statement.customerName, &statement.customerStreet, &statement.customerCity,
          &statement.listMode, &statement.ownComment}) {
        check(fieldFits(*text), "a text field over 255 bytes or with code 26");
    }
    for (int i = 1; i <= statement.maxLines; ++i) {
        const TransactionLine& line = statement.lines[i];
        check(fieldFits(line.lineDate) && fieldFits(line.lineInvoice) &&
                  fieldFits(line.lineDescription),
              "a line text over 255 bytes or with code 26");
    }

    bool numbersOrdinary = ordinary(statement.balanceForward);
    for (int i = 1; i <= statement.maxLines; ++i) {
        numbersOrdinary = numbersOrdinary && ordinary(statement.lines[i].lineCharge) &&
                          ordinary(statement.lines[i].lineCredit);
    }
    if (!numbersOrdinary) {
        return 0;
    }
    // What the program writes for the loaded statement loads again as that statement, with each
    // amount as its 16-digit text gives it.
    const std::string saved = statementFileBytes(statement);
    Statement again = before;
    check(load(saved, again) == 0, "a saved statement does not load");
    Statement expected = statement;
    for (double* amount : {&expected.balanceForward}) {
        *amount = parseNumber(numberFieldText(*amount));
    }
    for (int i = 1; i <= expected.maxLines; ++i) {
        TransactionLine& line = expected.lines[i];
        line.lineCharge = parseNumber(numberFieldText(line.lineCharge));
        line.lineCredit = parseNumber(numberFieldText(line.lineCredit));
    }
    check(statementFileBytes(again) == statementFileBytes(expected),
          "a saved statement loads back as another");
    return 0;
}
