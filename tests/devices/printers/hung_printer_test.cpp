// Printers that hang: commands that hang, fail, read slowly or are stopped (the error numbers,
// and no process left behind), and signals while the program waits for a printer.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "printers/printer_device.h"
#include "printers/printer_pipe.h"
#include "process_fixture.h"
#include "screens/print/print_fixture.h"
#include "testing/error_of.h"

namespace quentaro::test {
namespace {

constexpr double kTimeout = 0.3;  // the commands' time-out in these tests

// A command that starts a child in its own process group, notes both ids and takes nothing.
constexpr const char* kHungCommand = "sleep 1000 & echo $$ >> PIDS; echo $! >> PIDS; wait";

// A killed process needs a moment to go: each gets up to 2 s.
void expectAllEnded(const std::vector<pid_t>& pids) {
    EXPECT_EQ(pids.size(), 2u);
    for (pid_t pid : pids) {
        auto start = std::chrono::steady_clock::now();
        while (processRuns(pid) && secondsSince(start) < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(processRuns(pid)) << pid;
    }
}

TEST(PipePrinter, AHungCommandIsTwentyFourAndItsWholeGroupIsEnded) {
    struct Case {
        const char* name;
        std::string command;
        std::size_t lines;  // what is written: a line, or more than a pipe holds
    };
    const Case cases[] = {
        {"reads nothing and never ends", kHungCommand, 1},
        {"fills the pipe", kHungCommand, 2000},
        {"closes its input and keeps running", std::string("exec 0<&-; ") + kHungCommand, 2000},
        {"ignores SIGTERM", std::string("trap '' TERM; ") + kHungCommand, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PipePrinter printer(c.command, dir.path(), kTimeout);
        auto start = std::chrono::steady_clock::now();
        int number = errorOf([&] {
            for (std::size_t i = 0; i < c.lines; ++i) {
                printer.write(std::string(78, 'x') + "\r\n");
            }
            printer.endJob();
        });
        EXPECT_EQ(number, 24);
        EXPECT_LT(secondsSince(start), kTimeout + kCommandGraceSeconds + 2);
        EXPECT_EQ(printer.commandsNotReaped(), 0u);
        expectAllEnded(waitForPids(dir.path() / "PIDS", 2));
    }
}

// A command that takes everything and ends well, but leaves a child running: its whole process
// group goes with it, at the job's end and when a stopped job's command is reaped.
TEST(PipePrinter, AChildLeftByACommandThatEndsWellIsEnded) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a stopped job" : "a job that ends");
        TempDir dir;
        PipePrinter printer("sleep 300 & echo $$ >> PIDS; echo $! >> PIDS; cat > /dev/null",
                            dir.path(), 10);
        printer.write("COPY 1\r\n");
        const std::vector<pid_t> pids = waitForPids(dir.path() / "PIDS", 2);
        if (stopped) {
            printer.stopJob();
            auto start = std::chrono::steady_clock::now();
            while (printer.commandsNotReaped() > 0 && secondsSince(start) < 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
        }
        EXPECT_EQ(printer.commandsNotReaped(), 0u);
        expectAllEnded(pids);  // while the printer still stands: its end would end them too
    }
}

TEST(PipePrinter, AFaultEndsTheJobAndLaterWritesOfItStartNoCommand) {
    TempDir dir;
    PipePrinter printer("echo started >> RUNS; exit 0", dir.path(), kTimeout);
    int number = errorOf([&] {
        for (int i = 0; i < 2000; ++i) {
            printer.write(std::string(78, 'x') + "\r\n");
        }
    });
    EXPECT_EQ(number, 57);
    EXPECT_EQ(errorOf([&] { printer.write("MORE\r\n"); }), 57);
    printer.abandonJob();
    EXPECT_EQ(printer.commandsNotReaped(), 0u);
    std::ifstream runs(dir.path() / "RUNS");
    std::string all((std::istreambuf_iterator<char>(runs)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "started\n");
}

TEST(PipePrinter, AbandoningAJobEndsItsCommandAtOnce) {
    TempDir dir;
    PipePrinter printer(kHungCommand, dir.path(), 10);
    printer.write("LINE\r\n");
    std::vector<pid_t> pids = waitForPids(dir.path() / "PIDS", 2);
    auto start = std::chrono::steady_clock::now();
    printer.abandonJob();
    EXPECT_LT(secondsSince(start), kCommandGraceSeconds + 2);
    EXPECT_EQ(printer.commandsNotReaped(), 0u);
    expectAllEnded(pids);
}

TEST(PipePrinter, AStoppedJobsCommandFinishesOnItsOwnAndItsEndDoesNotMatter) {
    TempDir dir;
    PipePrinter printer("sleep 0.3; cat > OUT.PRN; exit 3", dir.path(), 10);
    printer.write("COPY 1\r\n");
    auto start = std::chrono::steady_clock::now();
    printer.stopJob();  // no wait, and no error for the status 3
    EXPECT_LT(secondsSince(start), 0.2);
    EXPECT_EQ(printer.commandsNotReaped(), 1u);
    while (printer.commandsNotReaped() > 0 && secondsSince(start) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(printer.commandsNotReaped(), 0u);
    std::ifstream out(dir.path() / "OUT.PRN");
    std::string printed((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "COPY 1\r\n");
    // The next job runs the command again.
    printer.write("COPY 2\r\n");
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 57);
}

TEST(PipePrinter, NoCommandOutlivesThePrinter) {
    TempDir dir;
    std::vector<pid_t> pids;
    auto start = std::chrono::steady_clock::now();
    {
        PipePrinter printer(kHungCommand, dir.path(), 10);
        printer.write("LINE\r\n");
        pids = waitForPids(dir.path() / "PIDS", 2);
        printer.stopJob();  // left to finish; it never does
        EXPECT_EQ(printer.commandsNotReaped(), 1u);
        start = std::chrono::steady_clock::now();
    }
    EXPECT_LT(secondsSince(start), kCommandGraceSeconds + 2);
    expectAllEnded(pids);
}

TEST(PipePrinter, ACommandThatWritesMegabytesToItsErrorOutputPrints) {
    TempDir dir;
    PipePrinter printer("head -c 5000000 /dev/zero >&2; cat > OUT.PRN", dir.path(), 10);
    printer.write("LINE\r\n");
    EXPECT_EQ(errorOf([&] { printer.endJob(); }), 0);
    std::ifstream out(dir.path() / "OUT.PRN");
    std::string printed((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "LINE\r\n");
}

TEST(PipePrinter, ASignalCutsTheWaitForAHungCommandShort) {
    TempDir dir;
    std::vector<pid_t> pids;
    double waited = 0;
    {
        SignalHandlers handlers;
        PipePrinter printer(kHungCommand, dir.path(), 10);
        printer.write("LINE\r\n");
        pids = waitForPids(dir.path() / "PIDS", 2);
        std::thread signaller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), SIGTERM);
        });
        auto start = std::chrono::steady_clock::now();
        int signal = 0;
        try {
            printer.endJob();
        } catch (const TerminalSignal& caught) {
            signal = caught.signal;
        }
        waited = secondsSince(start);
        signaller.join();
        EXPECT_EQ(signal, SIGTERM);
    }
    EXPECT_LT(waited, 1.0);
    expectAllEnded(pids);
}

// A device that stays busy for good.
class BusyDeviceIo : public DeviceIo {
  public:
    int open(const std::string&) override { return 3; }
    long write(int, std::string_view) override { return -EAGAIN; }
    int setAbortOnError(int) override { return 0; }
    int readStatus(int, int&) override { return -ENOTTY; }
    bool waitWritable(int, double seconds, StopKeys*) override {
        clock += seconds;
        if (clock > 0.25 && !signalled) {
            signalled = true;
            ::raise(SIGINT);
        }
        return false;
    }
    double now() override { return clock; }
    void close(int) override {}

    double clock = 0;
    bool signalled = false;
};

TEST(DevicePrinter, ASignalCutsTheWaitForABusyDeviceShort) {
    SignalHandlers handlers;
    auto io = std::make_unique<BusyDeviceIo>();
    BusyDeviceIo& device = *io;
    DevicePrinter printer("/dev/usb/lp0", std::move(io));
    int signal = 0;
    try {
        printer.write("LINE\r\n");
    } catch (const TerminalSignal& caught) {
        signal = caught.signal;
    }
    EXPECT_EQ(signal, SIGINT);
    EXPECT_LT(device.clock, 0.5);  // not the 10 s of the time-out
}

}  // namespace
}  // namespace quentaro::test
