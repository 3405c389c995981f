// Printing to a file: the channel hands the file destination large pieces, and the file holds
// exactly the bytes a printer written line by line gets, a key that stops the run included.
#include <climits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "devices/storage/files_fixture.h"
#include "print/print_screens.h"
#include "print_fixture.h"
#include "printers/printer_destination.h"

namespace quentaro::test {
namespace {

// Every slot in use, so that a copy is nearly 3,000 bytes.
Statement fullStatement() {
    Statement s = oneLineStatement();
    s.lineCount = 36;
    for (int i = 1; i <= 36; ++i) {
        s.lines[i] = {"03/01/89", "A" + std::to_string(1000 + i), "WIDGETS", 1.25 * i, 0, 0};
    }
    return s;
}

// The print command from the copies prompt, on a memory printer and on a file.
struct Printed {
    std::string memory;
    std::string file;
};

Printed printBoth(const std::string& typed, int keyAtRowPoll) {
    TempDir dir;
    Printed out;
    auto file = openPrinterDestination("OUT.PRN", dir.path());
    MemoryPrinter memory;
    for (PrinterPort* port : {static_cast<PrinterPort*>(&memory), file.get()}) {
        FakeClock clock;
        PrintTerminal terminal{&clock};
        terminal.keyAtRowPoll = keyAtRowPoll;
        App app{terminal, clock, *port, dir.path()};
        app.statement = fullStatement();
        app.setup = codedSetup();
        terminal.type(typed);
        try {
            printCommand(app);
        } catch (const KeysExhausted&) {
        }
    }
    out.memory = memory.bytes;
    out.file = readFile(dir.path() / "OUT.PRN");
    return out;
}

TEST(FilePrinting, TheFileHoldsWhatALineByLinePrinterGets) {
    struct Case {
        const char* name;
        std::string typed;
        int keyAtRowPoll;
        std::size_t atLeast;
    };
    const Case cases[] = {
        {"one copy and the labels sheet", "1\rY ", 0, 3000},
        {"400 copies, more than one piece of the channel, and the labels", "400\rY ", 0,
         PrinterChannel::kCollectedBytes + 1},
        {"a key at row 20 of copy 380", "400\r", 379 * kMaxLines + 20,
         PrinterChannel::kCollectedBytes + 1},
        {"a key at the last row of copy 3", "5\r", 3 * kMaxLines, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed printed = printBoth(c.typed, c.keyAtRowPoll);
        EXPECT_GE(printed.memory.size(), c.atLeast);
        EXPECT_EQ(printed.file, printed.memory);
    }
}

TEST(FilePrinting, ALargePieceFollowsWhatWasCollectedBeforeIt) {
    TempDir dir;
    auto port = openPrinterDestination("OUT.PRN", dir.path());
    const std::string piece(300 * 1024, 'p');
    port->write("FIRST\r\n");
    port->write(piece);
    port->write("LAST\r\n");
    port->endJob();
    EXPECT_EQ(readFile(dir.path() / "OUT.PRN"), "FIRST\r\n" + piece + "LAST\r\n");
}

// Parts of a gathered write: more than one call of writev takes, each part where it lies.
struct Gathered {
    std::vector<std::string> parts;
    std::vector<std::string_view> views;
    std::string joined;
};

Gathered gathered(std::size_t count, std::size_t partSize) {
    Gathered out;
    for (std::size_t i = 0; i < count; ++i) {
        out.parts.push_back(std::string(partSize, char('a' + i % 26)) + "\r\n");
        out.joined += out.parts.back();
    }
    out.parts.insert(out.parts.begin() + 7, std::string());  // an empty part is skipped
    for (const std::string& part : out.parts) {
        out.views.push_back(part);
    }
    return out;
}

TEST(FilePrinting, AGatheredWriteOfManyPartsArrivesWhole) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t partSize;
    };
    const Case cases[] = {
        {"small: collected with the rest", 20, 30},
        {"more parts than one writev takes", 3 * IOV_MAX + 5, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto port = openPrinterDestination("OUT.PRN", dir.path());
        const Gathered pieces = gathered(c.count, c.partSize);
        port->write("FIRST\r\n");
        port->writeGathered(pieces.views);
        port->write("LAST\r\n");
        port->endJob();
        EXPECT_EQ(readFile(dir.path() / "OUT.PRN"), "FIRST\r\n" + pieces.joined + "LAST\r\n");
    }
}

// A gathered write that fills the disk: error 61, and what fitted is in the file.
TEST(FilePrinting, AGatheredWriteToAFullDiskKeepsWhatFitted) {
    TempDir dir;
    const Gathered pieces = gathered(2000, 200);
    const int status = testing::inChild(
        [&] { return testing::mountSmallDisk(dir.path(), "128k"); },
        [&] {
            auto port = openPrinterDestination("OUT.PRN", dir.path());
            const int number = testing::errorOf([&] { port->writeGathered(pieces.views); });
            const std::string file = readFile(dir.path() / "OUT.PRN");
            const bool kept =
                file.size() >= 64 * 1024 && file == pieces.joined.substr(0, file.size());
            return kept ? number : 200;
        });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    EXPECT_EQ(status, 61);
}

}  // namespace
}  // namespace quentaro::test
