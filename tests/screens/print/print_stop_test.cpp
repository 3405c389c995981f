// A key stops a print run after the row being printed, whatever the printer, and is taken.
#include <chrono>

#include "console/run_error.h"
#include "print/print_screens.h"
#include "print_fixture.h"
#include "printers/printer_pipe.h"
#include "testing/fake_terminal.h"

namespace quentaro::test {
namespace {

class PrintStop : public ::testing::Test {
  protected:
    PrintStop() {
        app.statement = oneLineStatement();
        app.setup = codedSetup();
        applyColorScheme(app, "1");
    }

    TempDir dir;
    FakeClock clock;
    FakeTerminal terminal{&clock};
    MemoryPrinter printer;
    App app{terminal, clock, printer, dir.path()};
};

TEST_F(PrintStop, AKeyAlreadyWaitingStopsTheRunAfterTheFirstRowAndIsTaken) {
    // Typed in one burst with the count: the poll after the first row finds it.
    terminal.type("2\rx");
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    std::vector<std::string> lines = codedHeader("COPY 1 of 2 ");
    for (const std::string& line : oneLineBody()) {
        lines.push_back(line);
    }
    lines.push_back("03/01/89  A1001      WIDGETS" + blanks(12) + "     $25.50" + blanks(15) +
                    "    $125.50");
    EXPECT_EQ(printer.bytes, joinLines(lines));
    EXPECT_EQ(terminal.keysLeft(), 0);  // taken: no later question gets it
    EXPECT_EQ(printer.jobsStopped, 1);
    EXPECT_EQ(printer.jobsEnded, 1);
    EXPECT_EQ(printer.documentsEnded, 1);
    EXPECT_EQ(app.screen.rowUtf8(16), "Press any key to stop printing");
    EXPECT_EQ(app.screen.rowUtf8(17), "");
}

TEST_F(PrintStop, AFaultAbandonsTheJob) {
    printer.failAfterBytes = 300;
    terminal.type("1\r");
    EXPECT_THROW(printCommand(app), RunError);
    EXPECT_EQ(printer.jobsAbandoned, 1);
    EXPECT_EQ(printer.jobsStopped, 0);
    EXPECT_EQ(printer.documentsEnded, 1);
}

TEST_F(PrintStop, AStoppedRunDoesNotWaitForAPrinterCommand) {
    PipePrinter command("sleep 5; cat > /dev/null", dir.path(), 10);
    App commandApp(terminal, clock, command, dir.path());
    commandApp.statement = app.statement;
    commandApp.setup = app.setup;
    terminal.type("200\rx");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(printCommand(commandApp), Screen::MainMenu);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2);
    EXPECT_EQ(terminal.keysLeft(), 0);
    EXPECT_EQ(command.commandsNotReaped(), 1u);  // left to finish; ended with the printer
}

}  // namespace
}  // namespace quentaro::test
