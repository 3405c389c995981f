#include <fcntl.h>
#include <linux/lp.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "console/run_error.h"
#include "devices/storage/files_fixture.h"
#include "printers/printer_destination.h"
#include "printers/printer_device.h"
#include "screens/print/print_fixture.h"
#include "testing/error_of.h"

namespace quentaro::test {
namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void printJob(PrinterPort& port, const std::vector<std::string>& lines) {
    port.beginDocument(SetupRecord{});
    for (const std::string& line : lines) {
        port.write(line);
    }
    port.endJob();
    port.endDocument();
}

TEST(FileDestination, BytesAreAppendedToTheFileInTheWorkingFolder) {
    struct Case {
        std::string destination;
        std::string file;
    };
    TempDir dir;
    const Case cases[] = {
        {"", "PRINTER.PRN"},
        {"OUT.PRN", "OUT.PRN"},
        {(dir.path() / "ABS.PRN").string(), "ABS.PRN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        writeFile(dir.path() / c.file, "OLD\r\n");
        auto port = openPrinterDestination(c.destination, dir.path());
        printJob(*port, {"LINE 1\r\n", "LINE 2\r\n"});
        printJob(*port, {"\n\n\r\n"});
        EXPECT_EQ(readFile(dir.path() / c.file), "OLD\r\nLINE 1\r\nLINE 2\r\n\n\n\r\n");
    }
}

TEST(FileDestination, LongJobArrivesWhole) {
    TempDir dir;
    auto port = openPrinterDestination("", dir.path());
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(std::to_string(i) + std::string(70, '.') + "\r\n");
        expected += lines.back();
    }
    printJob(*port, lines);
    EXPECT_EQ(readFile(dir.path() / "PRINTER.PRN"), expected);
}

TEST(FileDestination, NoFileIsMadeUntilSomethingIsPrinted) {
    TempDir dir;
    auto port = openPrinterDestination("", dir.path());
    port->endJob();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "PRINTER.PRN"));
}

TEST(FileDestination, FileFaultsGiveTheFileErrorNumbers) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "FOLDER");
    writeFile(dir.path() / "PLAIN.TXT", "");
    struct Case {
        std::string destination;
        int number;
    };
    // The numbers of the one table of every file; the printer file is created when missing, so
    // a name that is not there means a missing folder.
    const Case cases[] = {
        {"FOLDER", 75},
        {"MISSING/OUT.PRN", 76},
        {"PLAIN.TXT/OUT.PRN", 76},
        {std::string(300, 'X'), 64},
    };
    for (const Case& c : cases) {
        auto port = openPrinterDestination(c.destination, dir.path());
        EXPECT_EQ(errorOf([&] { port->write("X\r\n"); }), c.number) << c.destination;
    }
}

TEST(PipeDestination, CommandGetsTheBytesOfEachJob) {
    TempDir dir;
    auto port = openPrinterDestination("|cat >> OUT.PRN", dir.path());
    printJob(*port, {"COPY 1\r\n", std::string(70000, 'x') + "\r\n"});
    EXPECT_EQ(readFile(dir.path() / "OUT.PRN"), "COPY 1\r\n" + std::string(70000, 'x') + "\r\n");
    printJob(*port, {"SHEET\r\n"});
    EXPECT_TRUE(readFile(dir.path() / "OUT.PRN").ends_with("\r\nSHEET\r\n"));
}

TEST(PipeDestination, FailingCommandIsErrorFiftySeven) {
    struct Case {
        std::string command;
        int number;
    };
    const Case cases[] = {
        {"|false", 57},                    // ends with a non-zero status
        {"|true", 57},                     // ends without reading the bytes
        {"|head -c 3 > /dev/null", 57},    // reads part of them
        {"|cat > /dev/null; exit 3", 57},  // reads everything, then fails
        {"|no-such-command-here", 57},
        {"|cat > /dev/null", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto port = openPrinterDestination(c.command, dir.path());
        port->beginDocument(SetupRecord{});
        int number = errorOf([&] {
            port->write("LINE 1\r\n");
            port->write("LINE 2\r\n");
        });
        if (number == 0) {
            number = errorOf([&] { port->endJob(); });
        }
        EXPECT_EQ(number, c.number);
    }
}

TEST(PipeDestination, CommandThatStopsReadingFailsTheWriteItself) {
    TempDir dir;
    auto port = openPrinterDestination("|exit 0", dir.path());
    // More than a pipe holds: the write finds the command gone.
    int number = errorOf([&] {
        for (int i = 0; i < 2000; ++i) {
            port->write(std::string(78, 'x') + "\r\n");
        }
    });
    EXPECT_EQ(number, 57);
    EXPECT_EQ(errorOf([&] { port->endJob(); }), 57);  // it left bytes unread
}

TEST(PipeDestination, CommandOutputNeverReachesTheTerminal) {
    TempDir dir;
    const std::filesystem::path captured = dir.path() / "captured";
    // Stand-ins for the terminal: this process's own output and error output.
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = ::dup(STDOUT_FILENO);
    int savedErr = ::dup(STDERR_FILENO);
    int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDOUT_FILENO);
    ::dup2(capture, STDERR_FILENO);
    int number = -1;
    {
        // Without a controlling terminal even /dev/tty is out of its reach.
        auto port = openPrinterDestination(
            "|echo noise; echo trouble >&2; (echo tty > /dev/tty); cat > OUT.PRN", dir.path());
        number = errorOf([&] { printJob(*port, {"LINE\r\n"}); });
    }
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    ::close(capture);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(readFile(captured), "");
    EXPECT_EQ(readFile(dir.path() / "OUT.PRN"), "LINE\r\n");
}

// A character device the tests control: its status byte, a busy stretch, failing writes.
struct FakeDevice {
    std::string bytes;
    int status = LP_PERRORP | LP_PSELECD | LP_PBUSY;
    int statusAnswer = 0;  // or -ENOTTY, -EIO
    int openAnswer = 3;
    int writeError = 0;
    std::size_t acceptAtMost = 1 << 20;
    double clock = 0;
    double busyUntil = 0;
    int opens = 0;
    int closes = 0;
    int aborts = 0;
    int statusReads = 0;
    int writes = 0;
};

class FakeDeviceIo : public DeviceIo {
  public:
    explicit FakeDeviceIo(FakeDevice& device) : d_(device) {}
    int open(const std::string&) override {
        ++d_.opens;
        return d_.openAnswer;
    }
    long write(int, std::string_view bytes) override {
        ++d_.writes;
        if (d_.writeError != 0) {
            return -d_.writeError;
        }
        if (d_.clock < d_.busyUntil) {
            return -EAGAIN;
        }
        std::size_t n = std::min(bytes.size(), d_.acceptAtMost);
        d_.bytes.append(bytes.substr(0, n));
        return long(n);
    }
    int setAbortOnError(int) override {
        ++d_.aborts;
        return 0;
    }
    int readStatus(int, int& status) override {
        ++d_.statusReads;
        status = d_.status;
        return d_.statusAnswer;
    }
    bool waitWritable(int, double seconds, StopKeys* keys) override {
        d_.clock += seconds;
        return keys != nullptr && keys->waitForKey(nullptr, 0, 0);
    }
    double now() override { return d_.clock; }
    void close(int) override { ++d_.closes; }

  private:
    FakeDevice& d_;
};

TEST(DeviceDestination, StatusAndWritesMapToTheErrorNumbers) {
    struct Case {
        const char* name;
        FakeDevice device;
        int number;
        std::string bytesThrough;
    };
    auto device = [](auto change) {
        FakeDevice d;
        change(d);
        return d;
    };
    const Case cases[] = {
        {"ready printer", FakeDevice{}, 0, "LINE\r\n"},
        {"out of paper", device([](FakeDevice& d) { d.status |= LP_POUTPA; }), 27, "LINE\r\n"},
        {"error line", device([](FakeDevice& d) { d.status &= ~LP_PERRORP; }), 57, "LINE\r\n"},
        {"off line", device([](FakeDevice& d) { d.status &= ~LP_PSELECD; }), 57, "LINE\r\n"},
        {"status read fails", device([](FakeDevice& d) { d.statusAnswer = -EIO; }), 57, "LINE\r\n"},
        {"no status request: written without status", device([](FakeDevice& d) {
             d.statusAnswer = -ENOTTY;
             d.status = 0;
         }),
         0, "LINE\r\n"},
        {"write I/O error", device([](FakeDevice& d) { d.writeError = EIO; }), 57, ""},
        {"write finds no paper", device([](FakeDevice& d) { d.writeError = ENOSPC; }), 27, ""},
        {"busy for a while", device([](FakeDevice& d) { d.busyUntil = 9.5; }), 0, "LINE\r\n"},
        {"busy for good", device([](FakeDevice& d) { d.busyUntil = 1e9; }), 24, ""},
        {"busy and out of paper", device([](FakeDevice& d) {
             d.busyUntil = 1e9;
             d.status |= LP_POUTPA;
         }),
         27, ""},
        {"takes a few bytes at a time", device([](FakeDevice& d) { d.acceptAtMost = 2; }), 0,
         "LINE\r\n"},
        {"open refused", device([](FakeDevice& d) { d.openAnswer = -EACCES; }), 75, ""},
        {"open busy", device([](FakeDevice& d) { d.openAnswer = -EBUSY; }), 24, ""},
        {"no such device", device([](FakeDevice& d) { d.openAnswer = -ENODEV; }), 57, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice d = c.device;
        DevicePrinter printer("/dev/usb/lp0", std::make_unique<FakeDeviceIo>(d));
        EXPECT_EQ(errorOf([&] { printer.write("LINE\r\n"); }), c.number);
        EXPECT_EQ(d.bytes, c.bytesThrough);
        EXPECT_LE(d.clock, kDeviceTimeoutSeconds + 0.1);
        if (c.number == 24) {
            EXPECT_GE(d.clock, kDeviceTimeoutSeconds);
        }
    }
}

// A key at the first wait for the printer.
class KeyAtFirstWait : public StopKeys {
  public:
    bool waitForKey(pollfd*, int, int) override {
        ++waits;
        return true;
    }
    int waits = 0;
};

TEST(DeviceDestination, AKeyWhileTheDeviceIsBusyStopsTheRunInsteadOfTheTimeOut) {
    struct Case {
        const char* name;
        FakeDevice device;
    };
    FakeDevice busy;
    busy.busyUntil = 1e9;
    FakeDevice held;
    held.openAnswer = -EBUSY;
    const Case cases[] = {{"busy for good", busy}, {"held open by another program", held}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice d = c.device;
        DevicePrinter printer("/dev/usb/lp0", std::make_unique<FakeDeviceIo>(d));
        KeyAtFirstWait keys;
        printer.watchStopKeys(&keys);
        EXPECT_THROW(printer.write("LINE\r\n"), PrintStopped);
        EXPECT_EQ(keys.waits, 1);
        EXPECT_LT(d.clock, 1);
        EXPECT_EQ(d.bytes, "");
    }
}

TEST(DeviceDestination, OpenedWithAbortForEachJobAndClosedAfterIt) {
    FakeDevice d;
    DevicePrinter printer("/dev/usb/lp0", std::make_unique<FakeDeviceIo>(d));
    printJob(printer, {"A\r\n", "B\r\n"});
    EXPECT_EQ(d.opens, 1);
    EXPECT_EQ(d.aborts, 1);
    EXPECT_EQ(d.closes, 1);
    EXPECT_EQ(d.statusReads, 2);  // after each write
    printJob(printer, {"C\r\n"});
    EXPECT_EQ(d.opens, 2);
    EXPECT_EQ(d.closes, 2);
    EXPECT_EQ(d.bytes, "A\r\nB\r\nC\r\n");
}

TEST(DeviceDestination, DeviceWithoutStatusIsNotAskedAgain) {
    FakeDevice d;
    d.statusAnswer = -ENOTTY;
    DevicePrinter printer("/dev/usb/lp0", std::make_unique<FakeDeviceIo>(d));
    printJob(printer, {"A\r\n", "B\r\n", "C\r\n"});
    EXPECT_EQ(d.statusReads, 1);
}

TEST(DeviceDestination, RealCharacterDeviceWithoutStatus) {
    TempDir dir;
    auto port = openPrinterDestination("/dev/null", dir.path());
    EXPECT_NE(dynamic_cast<DevicePrinter*>(port.get()), nullptr);
    EXPECT_EQ(errorOf([&] { printJob(*port, {"LINE\r\n"}); }), 0);
}

TEST(DeviceDestination, MissingDeviceIsNeverMadeAFile) {
    TempDir dir;
    auto port = openPrinterDestination("/dev/quentaro-no-such-printer", dir.path());
    EXPECT_EQ(errorOf([&] { port->write("LINE\r\n"); }), 57);
    EXPECT_FALSE(std::filesystem::exists("/dev/quentaro-no-such-printer"));
}

// The check at start-up, as the user who runs the program: the folder must hold a new file,
// or the file there must open for appending. What the check wrote, for each destination.
std::string checked(const std::string& destination, const std::filesystem::path& dir) {
    std::ostringstream errors;
    const bool fine = checkPrinterDestination(destination, dir, errors);
    EXPECT_EQ(fine, errors.str().empty()) << destination;
    return fine ? "fine" : errors.str();
}

TEST(Destination, IsCheckedAtStartUp) {
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    writeFile(dir / "afile", "x");
    writeFile(dir / "OLD.PRN", "old");
    struct Case {
        std::string destination;
        std::string result;
    };
    const Case cases[] = {
        {"out/X.pdf", "fine"},
        {"X.PDF", "fine"},
        {(dir / "out" / "{customer}-{date}.pdf").string(), "fine"},
        {"PRINTER.PRN", "fine"},
        {"OLD.PRN", "fine"},
        {"out/NEW.PRN", "fine"},
        {(dir / "out" / "ABS.PRN").string(), "fine"},
        {"|lp", "fine"},
        {"|exit 1", "fine"},
        {"/dev/null", "fine"},
        {"/dev/quentaro-no-such-printer", "fine"},
        {"nodir/X.pdf", "quentaro: cannot print to nodir/X.pdf: the folder nodir does not exist\n"},
        {"out/{customer}/X.pdf",
         "quentaro: cannot print to out/{customer}/X.pdf: the folder out/{customer} does not "
         "exist\n"},
        {"afile/X.pdf", "quentaro: cannot print to afile/X.pdf: afile is not a folder\n"},
        {"nodir/X.TXT", "quentaro: cannot print to nodir/X.TXT: the folder nodir does not exist\n"},
        {"/no/such/PRN.TXT",
         "quentaro: cannot print to /no/such/PRN.TXT: the folder /no/such does not exist\n"},
        {"afile/X.TXT", "quentaro: cannot print to afile/X.TXT: afile is not a folder\n"},
        {"out", "quentaro: cannot print to out: Is a directory\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checked(c.destination, dir.path()), c.result) << c.destination;
    }
    // Nothing was made by the check.
    EXPECT_FALSE(std::filesystem::exists(dir / "PRINTER.PRN"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "NEW.PRN"));
}

// Permissions, as a user who is not root (root may write everywhere): a child process.
TEST(Destination, ThatCannotBeWrittenIsRefusedAtStartUp) {
    TempDir dir;
    std::filesystem::create_directory(dir / "locked");
    writeFile(dir / "locked" / "OPEN.PRN", "");
    writeFile(dir / "READONLY.PRN", "");
    std::filesystem::permissions(dir / "locked" / "OPEN.PRN", std::filesystem::perms::all);
    std::filesystem::permissions(dir / "READONLY.PRN", std::filesystem::perms(0444));
    std::filesystem::permissions(dir / "locked", std::filesystem::perms(0555));
    const std::pair<std::string, std::string> cases[] = {
        {"locked/X.pdf",
         "quentaro: cannot print to locked/X.pdf: the folder locked cannot be written\n"},
        {"locked/NEW.PRN",
         "quentaro: cannot print to locked/NEW.PRN: the folder locked cannot be written\n"},
        {"locked/OPEN.PRN", "fine"},
        {"READONLY.PRN", "quentaro: cannot print to READONLY.PRN: Permission denied\n"},
    };
    // The child writes what each check said, a line each, where the test can read it.
    const std::filesystem::path said = dir / "said";
    const int status = testing::inChild(testing::becomeUnprivileged, [&] {
        std::ofstream out(said);
        for (const auto& [destination, result] : cases) {
            std::ostringstream errors;
            out << (checkPrinterDestination(destination, dir.path(), errors) ? "fine\n"
                                                                             : errors.str());
        }
        return out ? 0 : 1;
    });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no unprivileged user to be refused the folder";
    }
    ASSERT_EQ(status, 0);
    std::string expected;
    for (const auto& [destination, result] : cases) {
        expected += result == "fine" ? "fine\n" : result;
    }
    EXPECT_EQ(readFile(said), expected);
}

}  // namespace
}  // namespace quentaro::test
