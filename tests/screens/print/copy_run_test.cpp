// The copies of a print run share what repeats in them (CopyRun): byte for byte what making
// every copy afresh gives (a CopyRun of its own for each copy, which shares nothing with the
// copies before it), wherever the channel stands when a copy starts, whatever the copy
// number's width, wherever a key stops the run or the printer fails, and also when the channel
// collects lines for a port that takes many at once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "devices/storage/injected_faults.h"
#include "print/statement_print.h"
#include "print_fixture.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

// A port that takes many lines in one write, as the file destination does.
class CollectingPrinter : public MemoryPrinter {
  public:
    bool takesManyLines() const override { return true; }
};

struct PrintRun {
    const char* name;
    SetupRecord setup = codedSetup();
    Statement statement = oneLineStatement();
    float copies = 3;
    int startColumn = 0;
    int keyAtPoll = 0;  // 0: no key while the rows print
    std::optional<std::size_t> failAfterBytes{};
    std::function<std::string(int copy)> date = [](int) { return "03-15-1989"; };
};

struct Printed {
    std::string bytes;
    int writes = 0;
    int column = 0;
    int copiesBegun = 0;
    CopyEnd end = CopyEnd::Printed;
    int error = 0;
    float printedLines = 0;
    double lastPrintedBalance = 0;
    std::string statement;
};

// The run as printStatement makes it, with the copies shared or each made afresh.
Printed print(const PrintRun& run, bool shared, MemoryPrinter& printer) {
    printer.failAfterBytes = run.failAfterBytes;
    Statement statement = run.statement;
    PrintState state;
    state.copiesRequested = run.copies;
    state.lastPrintedBalance = 555;  // left by an earlier run
    PrinterChannel channel(printer, run.startColumn);
    int polls = 0;
    std::function<bool()> keyPressed = [&] { return ++polls == run.keyAtPoll; };
    CopyRun copies(statement, run.setup);
    Printed out;
    try {
        for (state.copyNumber = 1; state.copyNumber <= state.copiesRequested;
             state.copyNumber += 1) {
            ++out.copiesBegun;
            const std::string date = run.date(static_cast<int>(state.copyNumber));
            out.end =
                shared ? copies.printCopy(channel, state, date, keyPressed)
                       : CopyRun(statement, run.setup).printCopy(channel, state, date, keyPressed);
            if (out.end != CopyEnd::Printed) {
                break;
            }
        }
        channel.flush();
    } catch (const RunError& error) {
        out.error = error.number;
        try {
            channel.flush();
        } catch (const RunError&) {
        }
    }
    out.bytes = printer.bytes;
    out.writes = printer.writes;
    out.column = channel.column();
    out.printedLines = state.printedLines;
    out.lastPrintedBalance = state.lastPrintedBalance;
    out.statement = testing::statementDump(statement);
    return out;
}

// Shared and afresh agree in every byte, in the writes (one per line) and in what the run
// leaves behind; through a port that takes many lines the bytes are the same too.
void expectSameAsAfresh(const PrintRun& run) {
    SCOPED_TRACE(run.name);
    MemoryPrinter afreshPrinter;
    MemoryPrinter sharedPrinter;
    const Printed afresh = print(run, false, afreshPrinter);
    const Printed shared = print(run, true, sharedPrinter);
    if (!run.failAfterBytes) {
        ASSERT_FALSE(afresh.bytes.empty());
    }
    EXPECT_EQ(shared.bytes, afresh.bytes);
    EXPECT_EQ(shared.writes, afresh.writes);
    EXPECT_EQ(shared.column, afresh.column);
    EXPECT_EQ(shared.copiesBegun, afresh.copiesBegun);
    EXPECT_EQ(shared.end, afresh.end);
    EXPECT_EQ(shared.error, afresh.error);
    EXPECT_EQ(shared.printedLines, afresh.printedLines);
    EXPECT_EQ(shared.lastPrintedBalance, afresh.lastPrintedBalance);
    EXPECT_EQ(shared.statement, afresh.statement);
    if (!run.failAfterBytes) {
        EXPECT_EQ(afresh.writes, count(afresh.bytes, '\r') + (afresh.column > 0 ? 1 : 0));
        CollectingPrinter collecting;
        const Printed collected = print(run, true, collecting);
        EXPECT_EQ(collected.bytes, afresh.bytes);
        EXPECT_EQ(collected.column, afresh.column);
        EXPECT_LT(collected.writes, 4 + afresh.writes / 30);
    }
}

// Every slot in use: charges, credits, both, neither, a negative amount, a description long
// enough to push the rest of its row onto a new line.
Statement fullStatement() {
    Statement s = oneLineStatement();
    s.lineCount = 36;
    for (int i = 1; i <= 36; ++i) {
        TransactionLine& line = s.lines[i];
        line.lineDate = "03/" + std::to_string(10 + i % 18) + "/89";
        line.lineInvoice = "A" + std::to_string(1000 + i);
        line.lineDescription = "WIDGETS, BOX OF " + std::to_string(i);
        line.lineCharge = i % 3 == 2 ? 0 : 19.99 * i;
        line.lineCredit = i % 3 == 0 ? 12.345 * i : 0;
        line.lineBalance = 0;
    }
    s.lines[7].lineCharge = -20;
    s.lines[8] = {"03/08/89", "", "", 0, 0, 0};
    s.lines[9].lineDescription = std::string(70, 'D');
    return s;
}

TEST(CopyRun, CopiesAreTheBytesOfCopiesMadeAfresh) {
    std::vector<PrintRun> runs;
    runs.push_back({.name = "one line, three copies"});
    runs.push_back({.name = "the copy number grows from 1 to 150 digits: 9 to 10 to 100",
                    .statement = fullStatement(),
                    .copies = 150});
    runs.push_back({.name = "a fractional count", .copies = 2.5});
    runs.push_back({.name = "an earlier run left the channel at column 50", .startColumn = 50});
    runs.push_back({.name = "at column 70 the title does not fit", .startColumn = 70});
    runs.push_back({.name = "at column 79", .startColumn = 79});
    PrintRun topInch{.name = "top inch from column 30", .startColumn = 30};
    topInch.setup.topInchFlag = 1;
    runs.push_back(topInch);
    PrintRun without{.name = "header without letterhead", .copies = 12};
    without.setup.letterheadFlag = "n";
    runs.push_back(without);
    PrintRun plain{.name = "plain letterhead", .copies = 11};
    for (std::string* flag :
         {&plain.setup.escBeforeExpandStart, &plain.setup.escBeforeExpandStop,
          &plain.setup.escBeforeCondenseStart, &plain.setup.escBeforeCondenseStop}) {
        flag->clear();
    }
    runs.push_back(plain);
    PrintRun flagsN{.name = "codes without escapes"};
    flagsN.setup.escBeforeExpandStart = flagsN.setup.escBeforeCondenseStop = "N";
    runs.push_back(flagsN);
    PrintRun longCompany{.name = "company lines too long for their line", .copies = 11};
    longCompany.setup.companyName = std::string(45, 'N');
    longCompany.setup.companyStreet = std::string(39, 'S');
    longCompany.setup.companyCity = std::string(40, 'C');
    longCompany.setup.companyPhone = std::string(42, 'P');
    runs.push_back(longCompany);
    PrintRun longCustomer{.name = "a customer name of 74 characters"};
    longCustomer.statement.customerName = std::string(74, 'N');
    runs.push_back(longCustomer);
    PrintRun noDisclaimer{.name = "an empty first disclaimer line", .statement = fullStatement()};
    noDisclaimer.setup.disclaimer1.clear();
    runs.push_back(noDisclaimer);
    PrintRun noRows{.name = "no lines in use", .copies = 2};
    noRows.statement.lineCount = 0;
    runs.push_back(noRows);
    PrintRun dates{.name = "the date changes between copies", .copies = 5};
    dates.date = [](int copy) { return copy == 3 || copy == 4 ? "03-16-1989" : "03-15-1989"; };
    runs.push_back(dates);
    for (const PrintRun& run : runs) {
        expectSameAsAfresh(run);
    }
}

TEST(CopyRun, AKeyStopsTheRunAfterTheRowItCameIn) {
    for (int copy : {1, 2, 3}) {
        for (int row : {1, 2, 20, 35, 36}) {
            PrintRun run{.name = "", .statement = fullStatement(), .copies = 3};
            run.keyAtPoll = (copy - 1) * kMaxLines + row;
            SCOPED_TRACE("copy " + std::to_string(copy) + ", row " + std::to_string(row));
            expectSameAsAfresh(run);
            MemoryPrinter printer;
            const Printed shared = print(run, true, printer);
            EXPECT_EQ(shared.end, CopyEnd::Stopped);
            EXPECT_EQ(shared.copiesBegun, copy);
            EXPECT_EQ(shared.printedLines, 12 + row);
            // Each copy is 4 header lines, 9 body lines, 36 rows (row 9 takes three lines) and
            // 11 lines after the rows.
            const int linesPerCopy = 4 + 9 + 38 + 11;
            const int rowLines = row + (row >= 9 ? 2 : 0);
            // The fill line's line feed is the one line feed of a whole copy outside a line end.
            EXPECT_EQ(count(shared.bytes, '\n') - count(shared.bytes, '\r'), copy - 1);
            EXPECT_EQ(count(shared.bytes, '\r'), (copy - 1) * linesPerCopy + 4 + 9 + rowLines);
        }
    }
}

TEST(CopyRun, APrinterFaultStopsAtTheSameByte) {
    MemoryPrinter whole;
    const PrintRun full{.name = "", .statement = fullStatement(), .copies = 3};
    const std::size_t total = print(full, false, whole).bytes.size();
    for (std::size_t after :
         {std::size_t{0}, std::size_t{10}, std::size_t{500}, total / 3 + 7, total / 2, total - 1}) {
        PrintRun run = full;
        run.failAfterBytes = after;
        run.name = "";
        SCOPED_TRACE("after " + std::to_string(after) + " bytes");
        expectSameAsAfresh(run);
        MemoryPrinter printer;
        const Printed shared = print(run, true, printer);
        EXPECT_EQ(shared.error, 27);
        EXPECT_EQ(shared.bytes.size(), after);
    }
}

TEST(CopyRun, ACodeOutsideAByteStopsAtThatByte) {
    PrintRun title{.name = "the expanded start code, in the title line"};
    title.setup.expandStartCode = 256;
    PrintRun copyLine{.name = "the condensed start code, first in the copy line",
                      .startColumn = 20};
    copyLine.setup.condenseStartCode = -1;
    PrintRun stop{.name = "the condensed stop code", .copies = 2};
    stop.setup.condenseStopCode = 300;
    for (const PrintRun& run : {title, copyLine, stop}) {
        expectSameAsAfresh(run);
        MemoryPrinter printer;
        EXPECT_EQ(print(run, true, printer).error, 5);
    }
}

TEST(CopyRun, MixedEscapeFlagsRefuseTheCopyBeforeAnyByte) {
    PrintRun run{.name = "mixed flags"};
    run.setup.escBeforeExpandStart = "Y";
    run.setup.escBeforeExpandStop = "";
    MemoryPrinter printer;
    const Printed shared = print(run, true, printer);
    EXPECT_EQ(shared.end, CopyEnd::Refused);
    EXPECT_EQ(shared.bytes, "");
}

}  // namespace
}  // namespace quentaro::test
