// Printer faults end the run at once with their error number; the statement stays as it was.
#include <gtest/gtest.h>

#include "console/run_error.h"
#include "model/balance.h"
#include "print/print_screens.h"
#include "print_fixture.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

using PrinterFaults = PrintTest;

bool sameStatement(const Statement& a, const Statement& b) {
    bool same = a.customerName == b.customerName && a.customerStreet == b.customerStreet &&
                a.customerCity == b.customerCity && a.balanceForward == b.balanceForward &&
                a.savedBalanceForward == b.savedBalanceForward && a.lineCount == b.lineCount &&
                a.maxLines == b.maxLines && a.commentLine == b.commentLine &&
                a.ownComment == b.ownComment && a.listMode == b.listMode;
    for (int i = 0; i <= kMaxLines; ++i) {
        const TransactionLine& x = a.lines[i];
        const TransactionLine& y = b.lines[i];
        same = same && x.lineDate == y.lineDate && x.lineInvoice == y.lineInvoice &&
               x.lineDescription == y.lineDescription && x.lineCharge == y.lineCharge &&
               x.lineCredit == y.lineCredit && x.lineBalance == y.lineBalance;
    }
    return same;
}

TEST_F(PrinterFaults, EachFaultEndsTheRunAtOnceWithItsNumber) {
    struct Case {
        const char* name;
        int number;
        std::size_t failAfter;
    };
    const Case cases[] = {
        {"out of paper in the header", 27, 100},
        {"I/O error in the rows", 57, 700},
        {"time-out in the second copy", 24, 2000},
    };
    computeRunningBalances(app.statement);
    const Statement before = app.statement;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock caseClock;
        PrintTerminal caseTerminal(&caseClock);
        MemoryPrinter failing;
        failing.failAfterBytes = c.failAfter;
        failing.failNumber = c.number;
        App faultApp(caseTerminal, caseClock, failing, dir.path());
        faultApp.statement = before;
        faultApp.setup = app.setup;
        faultApp.errorTrapArmed = true;
        caseTerminal.type("3\r");
        try {
            runScreens(faultApp, Screen::Print);
        } catch (const KeysExhausted&) {
        }
        EXPECT_EQ(faultApp.errorNumber, c.number);
        // Nothing went out after the fault, and nothing was tried again.
        EXPECT_EQ(failing.bytes.size(), c.failAfter);
        EXPECT_EQ(failing.writes, count(failing.bytes, '\r') + 1);
        EXPECT_EQ(failing.jobsEnded, 1);
        EXPECT_EQ(failing.documentsEnded, 1);
        EXPECT_TRUE(sameStatement(faultApp.statement, before));
    }
}

TEST_F(PrinterFaults, FaultInTheLabelsSheetStopsItThere) {
    const std::size_t page = oneLinePage("COPY 1 of 1 ").size();
    printer.failAfterBytes = page + 50;
    printer.failNumber = 24;
    terminal.type("1\rY ");
    try {
        printCommand(app);
        FAIL() << "no RunError";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number, 24);
    }
    EXPECT_EQ(printer.bytes.size(), page + 50);
    EXPECT_EQ(printer.jobsEnded, 2);
    EXPECT_EQ(printer.documentsEnded, 1);
}

}  // namespace
}  // namespace quentaro::test
