// The statement and setup the printing benchmarks print: a full 36-line statement under the
// coded letterhead with a four-line disclaimer.
#pragma once

#include <string>

#include "model/statement.h"

namespace quentaro::bench {

inline quentaro::Statement fullStatement(const std::string& customerName = "JOHN Q. PUBLIC") {
    quentaro::Statement statement;
    statement.customerName = customerName;
    statement.customerStreet = "44 ELM ROAD";
    statement.customerCity = "DECATUR, IL 62521";
    statement.balanceForward = statement.savedBalanceForward = 1234.56;
    statement.listMode = "L";
    statement.maxLines = 36;
    statement.lineCount = 36;
    for (int i = 1; i <= 36; ++i) {
        quentaro::TransactionLine& line = statement.lines[i];
        line.lineDate = "03/" + std::string(i < 10 ? "0" : "") + std::to_string(i % 28 + 1) + "/89";
        line.lineInvoice = "A" + std::to_string(1000 + i);
        line.lineDescription = "WIDGETS, BOX OF " + std::to_string(i);
        line.lineCharge = i % 3 == 2 ? 0 : 19.99 * i;
        line.lineCredit = i % 3 == 0 ? 12.345 * i : 0;
    }
    statement.commentLine = "Please pay last amount in 'Balance' column.";
    return statement;
}

inline quentaro::SetupRecord letterheadSetup() {
    quentaro::SetupRecord setup;
    setup.colorScheme = "1";
    setup.companyName = "ACME SUPPLY CO.";
    setup.companyStreet = "12 MAIN STREET";
    setup.companyCity = "SPRINGFIELD, IL 62701";
    setup.companyPhone = "(217) 555-0100";
    setup.letterheadFlag = "Y";
    setup.escBeforeExpandStart = setup.escBeforeExpandStop = "Y";
    setup.escBeforeCondenseStart = setup.escBeforeCondenseStop = "Y";
    setup.expandStartCode = 14;
    setup.expandStopCode = 20;
    setup.condenseStartCode = 15;
    setup.condenseStopCode = 18;
    setup.disclaimer1 = "All accounts are due within 30 days.";
    setup.disclaimer2 = "A charge of 1.5% a month is made on overdue balances.";
    setup.disclaimer3 = "Questions? Call us at the number above.";
    setup.disclaimer4 = "Thank you.";
    return setup;
}

}  // namespace quentaro::bench
