// Printers that take their bytes slowly, or not at all, while a run prints: a key pressed while
// the program waits for the printer stops the run at once, a command that reads steadily is
// never taken for a hung one, at most the pipe's 16 KiB reach a command after a stop, a new job
// never runs beside a stopped one's command, and signals end the wait. Real commands through a
// real pipe; the keyboard is the scripted one, with the key pressed while the printer waits.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "print/print_screens.h"
#include "printers/printer_device.h"
#include "printers/printer_pipe.h"
#include "process_fixture.h"
#include "screens/print/print_fixture.h"
#include "storage/statement_file.h"
#include "testing/error_of.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

// The file's content once it is the expected one, or after 2 s: a command writes it when it
// gets to it.
std::string contentOnceThere(const std::filesystem::path& file, const std::string& expected) {
    auto start = std::chrono::steady_clock::now();
    std::string content = readFile(file);
    while (content != expected && secondsSince(start) < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        content = readFile(file);
    }
    return content;
}

// Commands that make a print run wait: each notes its process group in PIDS first.
struct SlowCommand {
    const char* name;
    const char* command;
};
const SlowCommand kSlowCommands[] = {
    {"reads a line a second", "while read l; do sleep 1; done"},
    {"reads ten lines a second", "while read l; do sleep 0.1; done"},
    {"reads nothing", "sleep 1000"},
    {"closes its input and keeps running", "exec 0<&-; sleep 1000"},
    {"ignores SIGTERM and reads nothing", "trap '' TERM; sleep 1000"},
    {"writes megabytes to its error output and reads slowly",
     "head -c 5000000 /dev/zero >&2; while read l; do sleep 0.1; done"},
};

std::string noted(const char* command) {
    return std::string("echo $$ >> PIDS; ") + command;
}

// An App printing the one-line statement under the coded letterhead to a printer command. The
// polls after the rows find no key; the scripted keys answer the questions.
class SlowPrinter : public ::testing::Test {
  protected:
    void useCommand(const std::string& command, double timeoutSeconds) {
        printer = std::make_unique<PipePrinter>(command, dir.path(), timeoutSeconds);
        app = std::make_unique<App>(terminal, clock, *printer, dir.path());
        app->statement = oneLineStatement();
        app->setup = codedSetup();
        applyColorScheme(*app, "1");
    }

    // The bytes of `copies` copies, as the print command sends them to any printer.
    std::string printedBytes(int copies) {
        FakeTerminal noKeys;
        noKeys.emptyPollsAllowed = 1 << 30;
        MemoryPrinter memory;
        App reference(noKeys, clock, memory, dir.path());
        reference.statement = oneLineStatement();
        reference.setup = codedSetup();
        reference.print.copiesRequested = float(copies);
        EXPECT_EQ(printCopiesCommand(reference), RunEnd::Finished);
        return memory.bytes;
    }

    TempDir dir;
    FakeClock clock;
    PrintTerminal terminal{&clock};
    std::unique_ptr<PipePrinter> printer;
    std::unique_ptr<App> app;
};

TEST_F(SlowPrinter, AKeyWhileTheCommandHoldsTheBytesBackStopsTheRunAtOnce) {
    for (const SlowCommand& c : kSlowCommands) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.path() / "PIDS");
        // A time-out far longer than the run may take: the key stops it, not error 24.
        useCommand(noted(c.command), 30);
        const std::string statementBefore = statementFileBytes(app->statement);
        terminal.type("200\r");
        terminal.pressWhilePrinterWaits("x");
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(printCommand(*app), Screen::MainMenu);  // no labels question, no error
        EXPECT_LT(secondsSince(start), 10);
        EXPECT_EQ(terminal.keysLeft(), 0);  // the key is taken
        EXPECT_GE(terminal.printerWaits(), 1);
        EXPECT_EQ(terminal.row16AtPrinterWait, kStopPrintingText);
        EXPECT_EQ(statementFileBytes(app->statement), statementBefore);
        // The command is left to finish; none outlives the printer.
        std::vector<pid_t> groups = waitForPids(dir.path() / "PIDS", 1);
        app.reset();
        printer.reset();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_TRUE(groupEnded(groups[0]));
    }
}

TEST_F(SlowPrinter, ASignalWhileTheCommandHoldsTheBytesBackEndsTheWait) {
    for (const SlowCommand& c : kSlowCommands) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.path() / "PIDS");
        std::vector<pid_t> groups;
        double waited = 0;
        int signal = 0;
        {
            SignalHandlers handlers;
            useCommand(noted(c.command), 30);
            terminal.type("200\r");
            std::thread signaller([&] {
                groups = waitForPids(dir.path() / "PIDS", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::kill(::getpid(), SIGTERM);
            });
            auto start = std::chrono::steady_clock::now();
            try {
                printCommand(*app);
            } catch (const TerminalSignal& caught) {
                signal = caught.signal;
            }
            waited = secondsSince(start);
            signaller.join();
        }
        EXPECT_EQ(signal, SIGTERM);
        EXPECT_LT(waited, 1.0 + 0.1);  // the 100 ms before the signal, and next to nothing
        auto ending = std::chrono::steady_clock::now();
        app.reset();
        printer.reset();
        EXPECT_LT(secondsSince(ending), 1.0);  // its group ended within the grace
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_TRUE(groupEnded(groups[0]));
    }
}

TEST_F(SlowPrinter, ACommandThatEndsAfterOneLineIsFiftySeven) {
    useCommand(noted("head -n 1 > /dev/null"), 30);
    terminal.type("200\r");
    auto start = std::chrono::steady_clock::now();
    int number = errorOf([&] { printCommand(*app); });
    EXPECT_EQ(number, 57);
    EXPECT_LT(secondsSince(start), 10);  // at once, not after the time-out
    std::vector<pid_t> groups = waitForPids(dir.path() / "PIDS", 1);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groupEnded(groups[0]));
    EXPECT_EQ(printer->commandsNotReaped(), 0u);
}

TEST_F(SlowPrinter, ACommandThatReadsSteadilyButSlowlyIsNoTimeOut) {
    // For four seconds 1,000 bytes every 150 ms, then at full speed: while it is slow, a 4 KiB
    // page of the full pipe is free again only after 0.6 s, more than the time-out, both while
    // the run writes (70 copies are more than the pipe holds) and once its input has ended.
    useCommand(
        "perl -MTime::HiRes=time -e 'open(my $out, \">\", \"OUT.PRN\") or die; "
        "my $slow = time + 4; while (sysread(STDIN, $b, 1000)) { syswrite($out, $b); "
        "select(undef, undef, undef, 0.15) if time < $slow }'",
        0.4);
    terminal.type("70\r");
    terminal.type("n");  // the labels question
    EXPECT_EQ(printCommand(*app), Screen::MainMenu);
    const std::string expected = printedBytes(70);
    EXPECT_GT(expected.size(), std::size_t{64 * 1024} + 8192);  // more than a pipe holds
    EXPECT_TRUE(readFile(dir.path() / "OUT.PRN") == expected);
    // It waited in poll() for the command, never in a loop of its own.
    EXPECT_GE(terminal.printerWaits(), 1);
    EXPECT_LT(terminal.printerWaits(), 100);
}

TEST_F(SlowPrinter, AfterAStopAtMostWhatThePipeHoldsReachesTheCommand) {
    // The command takes nothing until the key has stopped the run, then everything it can.
    useCommand("sleep 0.5; cat > OUT.PRN", 30);
    terminal.type("200\r");
    terminal.pressWhilePrinterWaits("x");
    EXPECT_EQ(printCommand(*app), Screen::MainMenu);
    auto start = std::chrono::steady_clock::now();
    while (printer->commandsNotReaped() > 0 && secondsSince(start) < 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(printer->commandsNotReaped(), 0u);
    const std::string received = readFile(dir.path() / "OUT.PRN");
    EXPECT_GT(received.size(), 0u);
    EXPECT_LE(received.size(), kStoppedJobBytes);
    EXPECT_TRUE(received.ends_with("\r\n"));
    EXPECT_TRUE(received == printedBytes(200).substr(0, received.size()));
}

// A key while a command that reads slowly holds the bytes back, with the pipe ending part-way
// through a row: after the stop the command reads at most 16 KiB more, and what it has read in
// all ends after a CR LF, wherever it stood in its reading. The rows' length is no divisor of
// 16 KiB, and the command reads whole rows at a time: 16 KiB more would end inside a row.
TEST(PipePrinterStop, AfterAStopTheCommandReadsAtMost16KiBMoreToTheEndOfARow) {
    struct Case {
        std::size_t rowLength;  // with its CR LF
        std::size_t chunk;      // what the command reads at a time, every 5 ms
    };
    const Case cases[] = {{39, 390}, {100, 1000}, {1000, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("rows of " + std::to_string(c.rowLength) + " bytes");
        TempDir dir;
        const std::string command =
            "echo $$ > PID; exec perl -e 'open(my $out, \">>\", \"OUT.PRN\") or die; "
            "while (sysread(STDIN, $b, " +
            std::to_string(c.chunk) +
            ")) { syswrite($out, $b); select(undef, undef, undef, 0.005) }'";
        PipePrinter printer(command, dir.path(), 30);
        std::string rows;
        for (int i = 0; rows.size() < 256 * 1024; ++i) {
            std::string row = "ROW " + std::to_string(i) + " ";
            row += std::string(c.rowLength - 2 - row.size(), char('a' + i % 26));
            rows += row + "\r\n";
        }
        // The key comes at the first wait for the command, once it has read something; the
        // command is held still from there until the stop is done, so that what it had read
        // when the key came is known.
        struct KeyOnceRead : StopKeys {
            std::filesystem::path dir;
            pid_t reader = 0;
            std::size_t readAtKey = 0;
            bool waitForKey(pollfd*, int, int) override {
                while (readFile(dir / "OUT.PRN").empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                reader = waitForPids(dir / "PID", 1).at(0);
                ::kill(reader, SIGSTOP);
                char state = 0;
                pid_t group = 0;
                while (processState("/proc/" + std::to_string(reader), state, group) &&
                       state != 'T') {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                readAtKey = readFile(dir / "OUT.PRN").size();
                return true;
            }
        } keys;
        keys.dir = dir.path();
        printer.watchStopKeys(&keys);
        bool stopped = false;
        try {
            printer.write(rows);
        } catch (const PrintStopped&) {
            stopped = true;
        }
        printer.watchStopKeys(nullptr);
        ASSERT_TRUE(stopped);
        printer.stopJob();
        ::kill(keys.reader, SIGCONT);
        auto start = std::chrono::steady_clock::now();
        while (printer.commandsNotReaped() > 0 && secondsSince(start) < 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(printer.commandsNotReaped(), 0u);
        const std::string received = readFile(dir.path() / "OUT.PRN");
        EXPECT_TRUE(received == rows.substr(0, received.size()));
        EXPECT_TRUE(received.ends_with("\r\n")) << received.size() << " bytes";
        // What it had read when the key came (and one read not yet written out), then 16 KiB
        // at most, cut to the end of a row.
        EXPECT_LE(received.size(), keys.readAtKey + c.chunk + kStoppedJobBytes);
        EXPECT_GT(received.size(), keys.readAtKey + kStoppedJobBytes - c.rowLength);
    }
}

// Fewer bytes than 16 KiB left unread, ending inside a row: the command gets them to the end of
// the last whole row, and a row it has not begun is not sent at all.
TEST(PipePrinterStop, AStoppedJobEndsAtTheLastWholeRow) {
    const struct {
        const char* sent;
        const char* received;
    } cases[] = {
        {"COPY 1\r\nCOPY 2\r\nCOPY", "COPY 1\r\nCOPY 2\r\n"},
        {"COPY 1\r\nCOPY 2\r", "COPY 1\r\n"},
        {"COPY 1\r\n", "COPY 1\r\n"},
        {"COPY", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        TempDir dir;
        // The command reads nothing until the stop is done.
        PipePrinter printer("while [ ! -e GO ]; do sleep 0.01; done; cat > OUT.PRN", dir.path(),
                            10);
        printer.write(c.sent);
        printer.stopJob();
        std::ofstream(dir.path() / "GO").close();
        auto start = std::chrono::steady_clock::now();
        while (printer.commandsNotReaped() > 0 && secondsSince(start) < 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(readFile(dir.path() / "OUT.PRN"), c.received);
    }
}

TEST_F(SlowPrinter, ACommandGetsTheSameBytesAsAFileInLargePieces) {
    useCommand("cat > OUT.PRN", 10);
    terminal.type("100\r");
    terminal.type("n");
    EXPECT_EQ(printCommand(*app), Screen::MainMenu);
    EXPECT_TRUE(readFile(dir.path() / "OUT.PRN") == printedBytes(100));
    EXPECT_TRUE(printer->takesManyLines());
}

// A parallel printer that takes 8 bytes a write and is busy once it has taken `busyAfter` bytes;
// while the run waits for it the key comes. After the stop it takes bytes again, or stays busy.
struct RowDevice {
    std::string bytes;
    std::size_t busyAfter = 0;
    bool busyForGood = false;
    bool stopped = false;
    double clock = 0;
    double clockAtKey = 0;
    int opens = 0;
    int closes = 0;
};

class RowDeviceIo : public DeviceIo {
  public:
    explicit RowDeviceIo(RowDevice& device) : d_(device) {}
    int open(const std::string&) override {
        ++d_.opens;
        return 7;
    }
    long write(int, std::string_view bytes) override {
        if (d_.bytes.size() >= d_.busyAfter && (!d_.stopped || d_.busyForGood)) {
            return -EAGAIN;
        }
        std::size_t n = std::min<std::size_t>(bytes.size(), 8);
        if (!d_.stopped) {
            n = std::min(n, d_.busyAfter - d_.bytes.size());
        }
        d_.bytes.append(bytes.substr(0, n));
        return long(n);
    }
    int setAbortOnError(int) override { return 0; }
    int readStatus(int, int&) override { return -ENOTTY; }
    bool waitWritable(int, double seconds, StopKeys* keys) override {
        d_.clock += seconds;
        if (keys != nullptr && keys->waitForKey(nullptr, 0, 0)) {
            d_.stopped = true;
            d_.clockAtKey = d_.clock;
            return true;
        }
        return false;
    }
    double now() override { return d_.clock; }
    void close(int) override { ++d_.closes; }

  private:
    RowDevice& d_;
};

// A key while a printer device holds back a row it has begun: the rest of that row goes to it
// before the device is closed, and nothing after it; a key between rows sends nothing more. A
// device that stays busy gets kStoppedRowSeconds for the rest of the row.
TEST(DevicePrinterStop, AKeyInsideARowFinishesThatRowAndNoMore) {
    FakeClock clock;
    TempDir dir;
    std::string full;
    {
        FakeTerminal noKeys;
        noKeys.emptyPollsAllowed = 1 << 30;
        MemoryPrinter memory;
        App reference(noKeys, clock, memory, dir.path());
        reference.statement = oneLineStatement();
        reference.setup = codedSetup();
        reference.print.copiesRequested = 3;
        ASSERT_EQ(printCopiesCommand(reference), RunEnd::Finished);
        full = memory.bytes;
    }
    for (const bool busyForGood : {false, true}) {
        // Every byte of the run but the last row's: each row, its codes, line feeds and blanks.
        for (std::size_t busyAfter = 1; busyAfter < full.rfind("\r\n", full.size() - 3);
             ++busyAfter) {
            SCOPED_TRACE("busy after " + std::to_string(busyAfter) + " bytes" +
                         (busyForGood ? ", for good" : ""));
            RowDevice device;
            device.busyAfter = busyAfter;
            device.busyForGood = busyForGood;
            DevicePrinter printer("/dev/usb/lp0", std::make_unique<RowDeviceIo>(device));
            PrintTerminal terminal{&clock};
            App app(terminal, clock, printer, dir.path());
            app.statement = oneLineStatement();
            app.setup = codedSetup();
            applyColorScheme(app, "1");
            terminal.type("3\r");
            terminal.pressWhilePrinterWaits("x");
            ASSERT_EQ(printCommand(app), Screen::MainMenu);
            ASSERT_TRUE(device.stopped);
            ASSERT_EQ(device.opens, device.closes);
            const bool betweenRows = busyAfter >= 2 && full.compare(busyAfter - 2, 2, "\r\n") == 0;
            const std::size_t rowEnd =
                betweenRows ? busyAfter : full.find("\r\n", busyAfter - 1) + 2;
            if (busyForGood) {
                ASSERT_EQ(device.bytes, full.substr(0, busyAfter));
                ASSERT_LE(device.clock - device.clockAtKey, kStoppedRowSeconds + 0.2);
            } else {
                ASSERT_EQ(device.bytes, full.substr(0, rowEnd));
            }
        }
    }
}

// The keyboard as a test sets it: a key at the first wait, or never.
class ScriptedStopKeys : public StopKeys {
  public:
    explicit ScriptedStopKeys(bool keyAtFirstWait) : key_(keyAtFirstWait) {}
    bool waitForKey(pollfd* fds, int count, int timeoutMs) override {
        ++waits;
        if (key_) {
            return true;
        }
        pollWatchingSignals(fds, count, timeoutMs);
        return false;
    }
    int waits = 0;

  private:
    bool key_;
};

TEST(PipePrinterJobs, ANewJobNeverRunsBesideTheCommandOfAStoppedOne) {
    enum class Keys { NotWatched, NoKey, Key };  // while the new job waits for the old command
    struct Case {
        const char* name;
        const char* command;
        Keys keys;
        int endNumber;     // how the new job ends (-1: it was stopped before its command)
        const char* runs;  // what the commands noted in RUNS
    };
    const Case cases[] = {
        {"the old command ends on its own: the new one starts after it",
         "echo start >> RUNS; sleep 0.3; cat > /dev/null; echo end >> RUNS", Keys::NoKey, 0,
         "start\nend\nstart\nend\n"},
        {"the old command never ends: it is ended after the time-out",
         "echo start >> RUNS; trap '' TERM; sleep 1000; echo end >> RUNS", Keys::NoKey, 24,
         "start\nstart\n"},
        {"a key while the new job waits stops it before its command starts",
         "echo start >> RUNS; sleep 1000; echo end >> RUNS", Keys::Key, -1, "start\n"},
        {"a job that no key stops (a form feed) ends the old command at once",
         "echo start >> RUNS; sleep 0.3; cat > /dev/null; echo end >> RUNS", Keys::NotWatched, 0,
         "start\nstart\nend\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PipePrinter printer(c.command, dir.path(), 0.5);
        printer.write("COPY 1\r\n");
        EXPECT_EQ(contentOnceThere(dir.path() / "RUNS", "start\n"), "start\n");
        printer.stopJob();
        ScriptedStopKeys keys(c.keys == Keys::Key);
        if (c.keys != Keys::NotWatched) {
            printer.watchStopKeys(&keys);
        }
        int number = -1;
        try {
            printer.write("COPY 2\r\n");
            printer.watchStopKeys(nullptr);
            number = errorOf([&] { printer.endJob(); });
        } catch (const PrintStopped&) {
            printer.watchStopKeys(nullptr);
            printer.stopJob();
        }
        EXPECT_EQ(number, c.endNumber);
        EXPECT_EQ(keys.waits >= 1, c.keys != Keys::NotWatched);  // it waited for the old one
        EXPECT_EQ(contentOnceThere(dir.path() / "RUNS", c.runs), c.runs);
        EXPECT_EQ(printer.commandsNotReaped(), c.keys == Keys::Key ? 1u : 0u);
    }
}

}  // namespace
}  // namespace quentaro::test
