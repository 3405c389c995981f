// A print run to a printer device failed at every write it makes, with each errno a device
// write can give: the run ends at once with the printer's number on the error screen, nothing
// goes out after the fault, the device is closed, the statement stays as it was, and the next
// run prints everything.
#include <errno.h>
#include <gtest/gtest.h>
#include <linux/lp.h>

#include <algorithm>
#include <memory>
#include <string>

#include "devices/storage/injected_faults.h"
#include "model/balance.h"
#include "printers/printer_device.h"
#include "screens/print/print_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::test {
namespace {

// A healthy parallel printer that takes a few bytes per write and fails one chosen write.
struct FaultyDevice {
    std::string bytes;
    int writes = 0;
    int failAt = 0;
    int error = 0;
    int opens = 0;
    int closes = 0;
};

class FaultyDeviceIo : public DeviceIo {
  public:
    explicit FaultyDeviceIo(FaultyDevice& device) : d_(device) {}
    int open(const std::string&) override {
        ++d_.opens;
        return 7;
    }
    long write(int, std::string_view bytes) override {
        if (++d_.writes == d_.failAt) {
            return -d_.error;
        }
        const std::size_t n = std::min<std::size_t>(bytes.size(), 8);
        d_.bytes.append(bytes.substr(0, n));
        return long(n);
    }
    int setAbortOnError(int) override { return 0; }
    int readStatus(int, int& status) override {
        status = LP_PERRORP | LP_PSELECD;
        return 0;
    }
    bool waitWritable(int, double, StopKeys*) override { return false; }
    double now() override { return 0; }
    void close(int) override { ++d_.closes; }

  private:
    FaultyDevice& d_;
};

struct ErrnoCase {
    int error;
    int number;
    const char* name;
};

// With LPABORT the driver reports paper out as ENOSPC; every other failed write is an I/O error.
constexpr ErrnoCase kErrnos[] = {
    {ENOSPC, 27, "ENOSPC"},
    {EIO, 57, "EIO"},
    {EROFS, 57, "EROFS"},
    {EACCES, 57, "EACCES"},
};

class InjectedPrinterFaults : public ::testing::Test {
  protected:
    InjectedPrinterFaults() {
        app.statement = fullStatement();
        app.setup = codedSetup();
        app.errorTrapArmed = true;
        applyColorScheme(app, "1");
    }
    static Statement fullStatement() {
        Statement s = oneLineStatement();
        s.lineCount = kMaxLines;
        for (int i = 1; i <= kMaxLines; ++i) {
            s.lines[i] = {"03/01/89", "A" + std::to_string(1000 + i), "WIDGETS",
                          2.5 * i,    i % 4 == 0 ? 1.0 : 0.0,         0};
        }
        computeRunningBalances(s);
        return s;
    }
    // Two copies, then the labels sheet: every kind of print job of the command. From the
    // error screen: Enter, then "P" at the main menu.
    void printTwoCopiesAndLabels(Screen first = Screen::Print) {
        terminal.type(first == Screen::ErrorScreen ? "\rP2\rY " : "2\rY ");
        try {
            runScreens(app, first);
        } catch (const KeysExhausted&) {
        }
    }

    TempDir dir;
    FakeClock clock;
    PrintTerminal terminal{&clock};
    FaultyDevice device;
    DevicePrinter printer{"/dev/usb/lp0", std::make_unique<FaultyDeviceIo>(device)};
    App app{terminal, clock, printer, dir.path()};
};

TEST_F(InjectedPrinterFaults, APrintRunFailedAtEveryWriteStopsThere) {
    const Statement before = app.statement;
    printTwoCopiesAndLabels();
    const std::string allBytes = device.bytes;
    const int total = device.writes;
    ASSERT_EQ(app.errorNumber, 0);
    ASSERT_GT(total, 1000);
    ASSERT_EQ(device.opens, 2);
    ASSERT_EQ(device.closes, 2);

    int rounds = 0;
    for (int n = 1; n <= total; ++n) {
        // The errno cases take turns: every write takes the same path.
        const ErrnoCase& e = kErrnos[std::size_t(n) % std::size(kErrnos)];
        SCOPED_TRACE(std::string(e.name) + " at write " + std::to_string(n));
        device = FaultyDevice{};
        device.failAt = n;
        device.error = e.error;
        app.print.printerColumn = 0;
        app.print.lastPrintedBalance = 0;
        printTwoCopiesAndLabels();
        ASSERT_EQ(app.errorNumber, e.number);
        // Keys typed ahead for the labels question land in the error screen's line.
        ASSERT_TRUE(app.screen.rowUtf8(25).starts_with("Error No. " + std::to_string(e.number) +
                                                       " has occured. [ENTER] for menu: ?"))
            << app.screen.rowUtf8(25);
        ASSERT_EQ(terminal.keysLeft(), 0);
        // Every byte before the failed write went out, and nothing after it.
        ASSERT_EQ(device.bytes, allBytes.substr(0, device.bytes.size()));
        ASSERT_EQ(device.writes, n);
        ASSERT_EQ(device.opens, device.closes);
        ASSERT_EQ(testing::statementDump(app.statement), testing::statementDump(before));

        // Enter at the error screen, then the whole command again from the main menu.
        device = FaultyDevice{};
        app.print.printerColumn = 0;
        app.print.lastPrintedBalance = 0;
        printTwoCopiesAndLabels(Screen::ErrorScreen);
        ASSERT_EQ(app.errorNumber, 0);
        ASSERT_EQ(device.bytes, allBytes);
        ++rounds;
    }
    RecordProperty("rounds", rounds);
    std::printf("print run: %d injected faults over %d writes\n", rounds, total);
}

}  // namespace
}  // namespace quentaro::test
