// The whole program driven by arbitrary keys through a scripted terminal, in a private working
// folder with a setup and a few statement files, printing into memory. Each time the main menu
// stands: lineCount lies within 0..36, balanceForward equals savedBalanceForward, no file is
// open and the line editor's column limit is 77. At the end no file is open and no temporary
// file is left.
//
// Input bytes are keys: 0 and the next byte make an extended key (0 and 59 is F1); 255 and a
// next byte from 128 are 181 seconds without a key (twice per input at most), 255 and a lower
// byte half a second; "/" and "\" are left out, so that every name
// typed stays inside the working folder.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/program.h"
#include "fuzz_support.h"
#include "model/app.h"
#include "storage/file_calls.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

int descriptorsAtStart = 0;

SetupRecord richSetup() {
    SetupRecord s;
    s.colorScheme = "3";
    s.companyName = "HARBOUR HARDWARE";
    s.companyStreet = "12 HARBOUR ROAD";
    s.companyCity = "PORTSMOUTH, NH 03801";
    s.companyPhone = "(603) 555-0100";
    s.letterheadFlag = "Y";
    s.escBeforeExpandStart = "Y";
    s.escBeforeExpandStop = "Y";
    s.escBeforeCondenseStart = "Y";
    s.escBeforeCondenseStop = "Y";
    s.expandStartCode = 14;
    s.expandStopCode = 20;
    s.condenseStartCode = 15;
    s.condenseStopCode = 18;
    s.topInchFlag = 1;
    s.disclaimer1 = "All accounts are due within 30 days.";
    s.disclaimer2 = "A charge of 1.5% a month is made on overdue balances.";
    return s;
}

Statement storedStatement(int lines) {
    Statement s;
    s.customerName = "JOHN Q. PUBLIC";
    s.customerStreet = "44 ELM ROAD";
    s.customerCity = "DECATUR, IL 62521";
    s.balanceForward = 100;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = lines;
    for (int i = 1; i <= lines; ++i) {
        s.lines[i] = {"03/01/89", std::to_string(1000 + i), "WIDGETS",
                      2.5 * i,    i % 3 == 0 ? 4.0 : 0.0,   0};
    }
    return s;
}

void prepareFolder(const fs::path& folder) {
    static const std::string setup = setupFileBytes(richSetup(), "Thank you for your business");
    static const std::string full = statementFileBytes(storedStatement(kMaxLines));
    static const std::string two = statementFileBytes(storedStatement(2));
    emptyFolder(folder);
    writeFile(folder / "STATESET", setup);
    writeFile(folder / "ACME.STA", full);
    writeFile(folder / "SHORT.STA", two);
    writeFile(folder / "CUT.STA", full.substr(0, full.size() / 2));
    fs::create_directory(folder / "SUB");
}

void atMainMenu(App& app, std::optional<StartEntry>) {
    const Statement& s = app.statement;
    check(s.lineCount >= 0 && s.lineCount <= kMaxLines, "lineCount outside 0..36 at the menu");
    check(sameDouble(s.balanceForward, s.savedBalanceForward),
          "balanceForward differs from savedBalanceForward at the menu");
    check(openDescriptors() == descriptorsAtStart, "a file is open at the menu");
    check(app.inputMaxColumn == kUsualInputMaxColumn, "the column limit is not 77 at the menu");
}

void scriptKeys(FakeTerminal& terminal, const std::uint8_t* data, std::size_t size) {
    int longIdles = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if ((b == 0 || b == 255) && i + 1 < size) {
            const std::uint8_t next = data[++i];
            if (b == 0) {
                terminal.press(keys::extended(next));
            } else if (next >= 128 && longIdles < 2) {
                // Past the main menu's three minutes: the idle screen. Each idle second costs
                // twenty empty polls, so an input gets two of these.
                terminal.idle(181);
                ++longIdles;
            } else {
                terminal.idle(0.5);
            }
        } else if (b != '/' && b != '\\') {
            terminal.press(std::string(1, char(b)));
        }
    }
}

// The temporary files of the saves are the files opened with O_EXCL; the names typed may look
// like them, so the calls tell which are which.
std::set<std::string> temporaryFiles;
std::set<std::string> renamedTo;

int watchedOpen(const char* path, int flags, mode_t mode) {
    const int fd = systemFileCalls().open(path, flags, mode);
    if (fd >= 0 && (flags & O_EXCL) != 0) {
        temporaryFiles.insert(path);
    }
    return fd;
}

int watchedRename(const char* from, const char* to) {
    const int result = systemFileCalls().rename(from, to);
    if (result == 0) {
        renamedTo.insert(to);
    }
    return result;
}

bool temporaryFileLeft() {
    for (const std::string& path : temporaryFiles) {
        if (!renamedTo.contains(path) && fs::exists(fs::symlink_status(path))) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = workFolder();
    prepareFolder(folder);
    FakeClock clock;
    FakeTerminal terminal(&clock);
    // A print of millions of copies runs until a key stops it, and a scripted quiet stretch
    // holds no key for the print loop's polls: the paper runs out after 1 MiB instead.
    MemoryPrinter printer;
    printer.failAfterBytes = std::size_t{1} << 20;
    printer.failNumber = 27;
    App app(terminal, clock, printer, folder);
    app.mainMenuReached = atMainMenu;
    scriptKeys(terminal, data, size);
    temporaryFiles.clear();
    renamedTo.clear();
    fileCalls().open = watchedOpen;
    fileCalls().rename = watchedRename;
    descriptorsAtStart = openDescriptors();
    try {
        runProgram(app);
    } catch (const KeysExhausted&) {
    }
    check(openDescriptors() == descriptorsAtStart, "a file is open at the end");
    check(!temporaryFileLeft(), "a temporary file was left behind");
    return 0;
}
