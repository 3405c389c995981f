// Print commands as documents of the printer port, and the PDF destination behind --printer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>

#include "devices/printers/pdf_reading.h"
#include "entry/entry_screens.h"
#include "files/file_screens.h"
#include "print/print_screens.h"
#include "print_fixture.h"
#include "printers/pdf_printer.h"
#include "printers/printer_destination.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

namespace fs = std::filesystem;

using PrintCommands = PrintTest;
using testing::quoted;
using testing::run;

// However a print command ends, its document is begun once and ended once; the copies and
// the labels sheet are separate jobs.
TEST_F(PrintCommands, DocumentEndsOnEveryWayOut) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int keyAtRowPoll;
        int begun;
        int jobs;
        bool keysRunOut;
    };
    const Case cases[] = {
        {"Escape at the copies prompt", {keys::kEscape}, 0, 0, 0, false},
        {"no labels", {"1", "\r", "N"}, 0, 1, 1, false},
        {"labels", {"1", "\r", "Y", " "}, 0, 1, 2, false},
        {"Escape at ready paper", {"1", "\r", "y", keys::kEscape}, 0, 1, 1, false},
        {"key while the rows print", {"2", "\r"}, 7, 1, 1, false},
        {"no answer to the labels question", {"1", "\r"}, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock caseClock;
        PrintTerminal caseTerminal(&caseClock);
        caseTerminal.keyAtRowPoll = c.keyAtRowPoll;
        MemoryPrinter port;
        App caseApp(caseTerminal, caseClock, port, dir.path());
        caseApp.statement = app.statement;
        caseApp.setup = app.setup;
        for (const std::string& key : c.keys) {
            caseTerminal.press(key);
        }
        try {
            runScreens(caseApp, Screen::Print);
        } catch (const KeysExhausted&) {
        }
        EXPECT_EQ(port.documentsBegun, c.begun);
        EXPECT_EQ(port.documentsEnded, c.begun);
        EXPECT_EQ(port.jobsEnded, c.jobs);
        if (c.keysRunOut) {
            EXPECT_EQ(caseApp.screen.rowUtf8(17),
                      "Print cut-and-paste labels and envelope insert? (Y/N)");
        }
    }
}

std::string pdfInfoLine(const fs::path& file, const std::string& field) {
    const std::string info = run("pdfinfo " + quoted(file));
    const std::size_t at = info.find("\n" + field + ":");
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = info.find_first_not_of(' ', at + field.size() + 2);
    return info.substr(start, info.find('\n', start) - start);
}

// Where pdftotext finds the first word of page 1, in points from the left edge.
double firstWordLeft(const fs::path& file) {
    const std::string html = run("pdftotext -f 1 -l 1 -bbox " + quoted(file) + " -");
    const std::string key = "<word xMin=\"";
    const std::size_t at = html.find(key);
    return at == std::string::npos ? -1 : std::stod(html.substr(at + key.size()));
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A PDF document printed on the screens gets no permission the statement file they loaded or
// saved last lacks: under umask 022 a statement of mode 600 makes a document of 600. A statement
// typed and never saved has none: 0666 less the umask. Saved under a name of its own, the new
// file's (644); cleared entirely, none again.
TEST_F(PrintCommands, APdfIsNoMoreOpenThanTheStatementFile) {
    const mode_t umaskBefore = ::umask(022);
    writeStatementFile(dir.path(), "PRIV.STA", app.statement);
    fs::permissions(dir.path() / "PRIV.STA", fs::perms(0600));
    PdfPrinter pdf(dir.path() / "OUT.pdf");
    App screens(terminal, clock, pdf, dir.path());
    screens.setup = app.setup;
    screens.statement = app.statement;
    const auto print = [&] {
        terminal.type("1\r");
        terminal.press("N");
        EXPECT_EQ(printCommand(screens), Screen::MainMenu);
        const fs::path made = pdf.writtenFiles().back();
        return fs::status(made).permissions() & fs::perms::all;
    };
    EXPECT_EQ(print(), fs::perms(0644)) << "typed, never saved";
    terminal.type("PRIV.STA\r");
    EXPECT_EQ(loadCommand(screens), Screen::Review);
    EXPECT_EQ(print(), fs::perms(0600)) << "loaded";
    terminal.type("COPY.STA\r");
    EXPECT_EQ(saveCommand(screens), Screen::MainMenu);
    ASSERT_EQ(fs::status(dir.path() / "COPY.STA").permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(print(), fs::perms(0644)) << "saved under a name of its own";
    terminal.type("PRIV.STA\r");
    EXPECT_EQ(loadCommand(screens), Screen::Review);
    terminal.press("1");
    EXPECT_EQ(clearDataScreen(screens).screen, Screen::Initialise);
    screens.setup = app.setup;
    screens.statement = app.statement;
    EXPECT_EQ(print(), fs::perms(0644)) << "cleared entirely";
    ::umask(umaskBefore);
}

TEST(PdfDestination, ChosenByTheNameEndingInPdf) {
    TempDir dir;
    struct Case {
        std::string destination;
        bool pdf;
    };
    const Case cases[] = {
        {"out.pdf", true},
        {"OUT.PDF", true},
        {"/tmp/x/Statements.Pdf", true},
        {"|lp -o raw out.pdf", false},
        {"out.pdf.prn", false},
        {"PRINTER.PRN", false},
    };
    for (const Case& c : cases) {
        auto port = openPrinterDestination(c.destination, dir.path());
        EXPECT_EQ(dynamic_cast<PdfPrinter*>(port.get()) != nullptr, c.pdf) << c.destination;
    }
}

TEST_F(PrintCommands, PdfDestinationWritesEachPrintCommandAsANumberedDocument) {
    fs::create_directory(dir.path() / "out");
    std::unique_ptr<PrinterPort> port = openPrinterDestination("out/STATEMENTS.pdf", dir.path());
    App pdfApp(terminal, clock, *port, dir.path());
    pdfApp.statement = app.statement;
    pdfApp.setup = app.setup;

    // Two copies and the labels sheet: a page each.
    terminal.type("2\rY ");
    EXPECT_EQ(printCommand(pdfApp), Screen::MainMenu);
    EXPECT_EQ(formFeedCommand(pdfApp), Screen::MainMenu);  // writes nothing
    terminal.type("1\rN");
    EXPECT_EQ(printCommand(pdfApp), Screen::MainMenu);

    EXPECT_EQ(filesIn(dir.path() / "out"),
              (std::set<std::string>{"STATEMENTS-0001.pdf", "STATEMENTS-0002.pdf"}));
    EXPECT_EQ(pdfInfoLine(dir.path() / "out/STATEMENTS-0001.pdf", "Pages"), "3");
    EXPECT_EQ(pdfInfoLine(dir.path() / "out/STATEMENTS-0002.pdf", "Pages"), "1");
    EXPECT_EQ(pdfInfoLine(dir.path() / "out/STATEMENTS-0001.pdf", "Page size"),
              "612 x 792 pts (letter)");
    EXPECT_FALSE(fs::exists(dir.path() / "PRINTER.PRN"));
}

TEST_F(PrintCommands, PaperReachesThePdfDestination) {
    struct Case {
        Paper paper;
        const char* file;
        const char* size;
        double left;  // the first word, in points from the left edge
    };
    // The 8-inch line at 95 % (547.2 points), centred on the sheet.
    const Case cases[] = {{Paper::Letter, "PAPER-0001.pdf", "612 x 792 pts (letter)", 32.4},
                          {Paper::A4, "PAPER-0002.pdf", "595.276 x 841.89 pts (A4)", 24.04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::unique_ptr<PrinterPort> port =
            openPrinterDestination("PAPER.pdf", dir.path(), c.paper);
        App pdfApp(terminal, clock, *port, dir.path());
        pdfApp.statement = app.statement;
        pdfApp.setup = app.setup;
        terminal.type("1\rN");
        printCommand(pdfApp);
        EXPECT_EQ(pdfInfoLine(dir.path() / c.file, "Page size"), c.size);
        EXPECT_NEAR(firstWordLeft(dir.path() / c.file), c.left, 0.05);
    }
}

// The print code marks where each copy and the labels sheet begin; the bytes around the marks
// are those of the copies and the sheet, unchanged.
TEST_F(PrintCommands, SheetsBeginAtEveryCopyAndAtTheLabelsSheet) {
    terminal.type("3\rY ");
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    const std::size_t copy = oneLinePage("COPY 1 of 3 ").size();
    using Sheet = MemoryPrinter::Sheet;
    const std::vector<Sheet> expected = {
        {0, "JOHN Q. PUBLIC", "03-15-1989"},
        {copy, "JOHN Q. PUBLIC", "03-15-1989"},
        {2 * copy, "JOHN Q. PUBLIC", "03-15-1989"},
        {3 * copy, "JOHN Q. PUBLIC", ""},
    };
    EXPECT_EQ(printer.sheets, expected);
    EXPECT_EQ(
        printer.bytes.substr(0, 3 * copy),
        oneLinePage("COPY 1 of 3 ") + oneLinePage("COPY 2 of 3 ") + oneLinePage("COPY 3 of 3 "));
    EXPECT_EQ(count(printer.bytes.substr(3 * copy), '\n'), 66);
}

}  // namespace
}  // namespace quentaro::test
