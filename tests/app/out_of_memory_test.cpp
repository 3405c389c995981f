// A command that runs out of memory ends like any failing command, with error 7: the error
// screen once the trap is armed, the fatal message before; the statement stays as it was.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "app/program.h"
#include "devices/storage/files_fixture.h"
#include "devices/storage/injected_faults.h"
#include "model/balance.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

// A printer whose destination cannot get the memory for another byte.
class OutOfMemoryPrinter : public PrinterPort {
  public:
    void write(std::string_view) override { throw std::bad_alloc(); }
};

struct OutOfMemory : ::testing::Test {
    OutOfMemory() {
        Statement& s = app.statement;
        s.customerName = "Harbour Hardware";
        s.listMode = "L";
        s.maxLines = kMaxLines;
        s.lineCount = 2;
        s.balanceForward = s.savedBalanceForward = 100;
        s.lines[1] = {"03/01/89", "7", "Nails", 25.5, 0, 0};
        s.lines[2] = {"03/05/89", "", "Payment", 0, 40, 0};
        computeRunningBalances(s);
        applyColorScheme(app, "3");
    }
    void run(Screen first) {
        try {
            runScreens(app, first);
        } catch (const KeysExhausted&) {
        }
    }

    TempDir dir;
    FakeClock clock;
    FakeTerminal terminal{&clock};
    OutOfMemoryPrinter printer;
    App app{terminal, clock, printer, dir.path()};
};

TEST_F(OutOfMemory, APrintThatRunsOutOfMemoryShowsError7AndKeepsTheStatement) {
    const std::string before = testing::statementDump(app.statement);
    app.errorTrapArmed = true;
    terminal.type("2\r");
    run(Screen::Print);
    EXPECT_EQ(app.errorNumber, 7);
    EXPECT_EQ(app.screen.rowUtf8(25), "Error No. 7 has occured. [ENTER] for menu: ?");
    EXPECT_EQ(testing::statementDump(app.statement), before);

    terminal.type("\r");
    run(Screen::ErrorScreen);
    EXPECT_EQ(app.screen.rowUtf8(1).substr(37, 4), "MENU");
    EXPECT_EQ(app.exitStatus, 0);
}

TEST_F(OutOfMemory, BeforeTheTrapIsArmedItIsTheFatalMessage) {
    app.errorTrapArmed = false;
    terminal.type("1\r");
    EXPECT_EQ(runScreens(app, Screen::Print), 1);
    EXPECT_EQ(app.fatalMessage, "Error 7  at pgm-ctr: 10 ");
}

}  // namespace
}  // namespace quentaro
