// Batch printing with the program's own file and print operations, against the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "app/options.h"
#include "batch/batch_print.h"
#include "devices/printers/pdf_reading.h"
#include "devices/storage/injected_faults.h"
#include "printers/pdf_printer.h"
#include "screens/print/print_fixture.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro::test {
namespace {

namespace fs = std::filesystem;

Statement threeLineStatement() {
    Statement s = oneLineStatement();
    s.lineCount = 3;
    s.lines[2] = TransactionLine{"03/08/89", "A1002", "PAYMENT", 0, 50, 0};
    s.lines[3] = TransactionLine{"03/12/89", "A1003", "BOLTS", 12.75, 2.5, 0};
    return s;
}

// A credit larger than the balance and a comment of the operator's own.
Statement ownCommentStatement() {
    Statement s = oneLineStatement();
    s.customerName = "MARY SMITH";
    s.balanceForward = s.savedBalanceForward = 10;
    s.lineCount = 2;
    s.lines[2] = TransactionLine{"03/09/89", "R7", "RETURNED GOODS", 0, 80, 0};
    s.ownCommentFlag = 1;
    s.ownComment = "We look forward to your next order";
    return s;
}

// Twenty lines: the review shows them on two pages.
Statement twentyLineStatement() {
    Statement s = oneLineStatement();
    s.customerName = "CONSOLIDATED FREIGHT";
    s.balanceForward = s.savedBalanceForward = 0;
    s.lineCount = 20;
    for (int i = 1; i <= 20; ++i) {
        s.lines[i] = TransactionLine{"03/" + std::to_string(10 + i) + "/89",
                                     "B" + std::to_string(i),
                                     "HAULAGE",
                                     10.0 * i,
                                     i % 3 == 0 ? 15.0 : 0.0,
                                     0};
    }
    return s;
}

class BatchFiles : public ::testing::Test {
  protected:
    BatchFiles() {
        std::ofstream(dir.path() / kSetupFileName, std::ios::binary)
            << setupFileBytes(codedSetup(), "");
        writeStatementFile(dir.path(), "A.STA", threeLineStatement());
        writeStatementFile(dir.path(), "B.STA", ownCommentStatement());
        writeStatementFile(dir.path(), "C.STA", twentyLineStatement());
    }

    // Each file loaded with "L", its review pages left with "M", then printed with "P" in the
    // given copies without labels.
    std::string printFromScreen(const std::vector<std::pair<std::string, int>>& files,
                                const std::string& copies) {
        FakeClock clock;
        PrintTerminal terminal(&clock);
        MemoryPrinter printer;
        App app(terminal, clock, printer, dir.path());
        for (const auto& [name, pages] : files) {
            terminal.type("L" + name + "\r" + std::string(static_cast<std::size_t>(pages), 'M'));
            terminal.type("P" + copies + "\rN");
        }
        EXPECT_THROW(runScreens(app, Screen::Initialise), KeysExhausted);
        EXPECT_EQ(terminal.keysLeft(), 0);
        EXPECT_EQ(terminal.beeps(), 0);
        EXPECT_EQ(printer.documentsBegun, static_cast<int>(files.size()));
        return printer.bytes;
    }

    int printBatch(const std::vector<std::string>& args) {
        errors.str("");
        batchPrinter = MemoryPrinter{};
        std::vector<std::string> words{"--print"};
        words.insert(words.end(), args.begin(), args.end());
        const std::optional<Options> options = parseOptions(words, errors);
        if (!options) {
            return kUsageError;
        }
        return runBatchPrint(options->files, options->copies, batchPrinter, batchClock, dir.path(),
                             errors);
    }

    TempDir dir;
    FakeClock batchClock;
    MemoryPrinter batchPrinter;
    std::ostringstream errors;
};

TEST_F(BatchFiles, GivesTheBytesOfPrintingEachFileFromTheScreen) {
    const std::string screen = printFromScreen({{"A.STA", 1}, {"B.STA", 1}, {"C.STA", 2}}, "2");
    EXPECT_EQ(count(screen, '\n'), 3 * 2 * 61);
    EXPECT_NE(screen.find("We look forward to your next order"), std::string::npos);

    EXPECT_EQ(printBatch({"A.STA", "B.STA", "C.STA", "--copies", "2"}), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(batchPrinter.bytes, screen);
    // Each file is a print command of its own: one PDF document each.
    EXPECT_EQ(batchPrinter.documentsBegun, 3);
    EXPECT_EQ(batchPrinter.documentsEnded, 3);
    EXPECT_EQ(batchPrinter.jobsEnded, 3);
}

// A file that does not load is named with the reason and skipped; the files around it print
// as the screen prints them.
TEST_F(BatchFiles, FileThatDoesNotLoadIsNamedAndSkipped) {
    std::ofstream(dir.path() / "BAD.STA", std::ios::binary) << "\"X\",\"\",\"\",0,\"L\",40\r\n";
    fs::create_directory(dir.path() / "OLD");
    const std::string printed = printFromScreen({{"A.STA", 1}, {"C.STA", 2}}, "1");
    struct Case {
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"MISSING.STA", "quentaro: MISSING.STA: file not found (error 53)\n"},
        {"NOPE/A.STA", "quentaro: NOPE/A.STA: folder not found (error 76)\n"},
        {"BAD.STA", "quentaro: BAD.STA: a number out of range (error 6)\n"},
        {"OLD", "quentaro: OLD: not a plain file (error 75)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(printBatch({"A.STA", c.file, "C.STA"}), kBatchFailed);
        EXPECT_EQ(errors.str(), c.error);
        EXPECT_EQ(batchPrinter.bytes, printed);
    }
}

TEST_F(BatchFiles, MissingSetupFilePrintsNothing) {
    fs::remove(dir.path() / kSetupFileName);
    EXPECT_EQ(printBatch({"A.STA"}), kBatchFailed);
    // The number, then how to create the file in that folder (not the current one).
    const std::string folder = dir.path().string();
    EXPECT_EQ(errors.str(),
              "quentaro: STATESET: file not found (error 53)\nquentaro: there is no STATESET in " +
                  folder + "; create the default one with: quentaro --init --dir " + folder + "\n");
    EXPECT_EQ(batchPrinter.bytes, "");
}

// The print command beeps and prints nothing when the escape flags are half answered.
TEST_F(BatchFiles, MixedEscapeFlagsAreRefusedWithAReason) {
    SetupRecord setup = codedSetup();
    setup.escBeforeCondenseStop = "";
    std::ofstream(dir.path() / kSetupFileName, std::ios::binary) << setupFileBytes(setup, "");
    EXPECT_EQ(printBatch({"A.STA", "B.STA"}), kBatchFailed);
    EXPECT_EQ(errors.str(),
              "quentaro: A.STA: not printed: the printer code flags of the letterhead setup are "
              "incomplete\n"
              "quentaro: the run stopped at A.STA; the files after it were not read\n");
    EXPECT_EQ(batchPrinter.bytes, "");
    EXPECT_EQ(batchPrinter.documentsBegun, 0);
}

// The last file: no later file goes unread, and the run does not say one did.
TEST_F(BatchFiles, PrinterFaultNamesTheFileAndKeepsWhatWentOut) {
    const std::string first = printFromScreen({{"A.STA", 1}}, "1");
    errors.str("");
    MemoryPrinter failing;
    failing.failAfterBytes = first.size() + 100;
    failing.failNumber = 27;
    EXPECT_EQ(runBatchPrint({"A.STA", "B.STA"}, 1, failing, batchClock, dir.path(), errors),
              kBatchFailed);
    EXPECT_EQ(errors.str(), "quentaro: B.STA: printer out of paper (error 27)\n");
    EXPECT_EQ(failing.bytes.size(), first.size() + 100);
    EXPECT_EQ(failing.documentsEnded, 2);
}

// To a PDF destination each file is a document, listed on standard output as soon as it is
// made, by the name it was given (inside the working folder, relative to it); one sync for
// each document and one of the folder for the whole run.
TEST_F(BatchFiles, PdfDocumentsAreListedOnePerLine) {
    fs::create_directories(dir.path() / "out");
    struct Case {
        fs::path destination;
        std::string listed;
    };
    const Case cases[] = {
        {"out/{customer}-{date}.pdf",
         "out/JOHN-Q-PUBLIC-1989-03-15.pdf\nout/MARY-SMITH-1989-03-15.pdf\n"
         "out/JOHN-Q-PUBLIC-1989-03-15-0001.pdf\n"},
        {"out/MARCH.pdf", "out/MARCH-0001.pdf\nout/MARCH-0002.pdf\nout/MARCH-0003.pdf\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        testing::InjectedFaults faults({});
        PdfPrinter printer(dir.path() / c.destination);
        std::ostringstream documents;
        errors.str("");
        EXPECT_EQ(runBatchPrint({"A.STA", "B.STA", "A.STA"}, 2, printer, batchClock, dir.path(),
                                errors, programBatchOperations(), documents),
                  0);
        EXPECT_EQ(errors.str(), "");
        EXPECT_EQ(documents.str(), c.listed);
        EXPECT_EQ(printer.writtenFiles().size(), 3u);
        EXPECT_EQ(std::count(faults.calls().begin(), faults.calls().end(), std::string("fsync")),
                  3 + 1);
    }
    // A destination outside the working folder is listed by its whole name; a failure lists
    // the documents made before it.
    const fs::path outside =
        fs::temp_directory_path() / ("quentaro-batch-" + std::to_string(getpid()));
    fs::create_directories(outside);
    PdfPrinter printer(outside / "X.pdf");
    std::ostringstream documents;
    errors.str("");
    EXPECT_EQ(runBatchPrint({"A.STA", "MISSING.STA"}, 1, printer, batchClock, dir.path(), errors,
                            programBatchOperations(), documents),
              kBatchFailed);
    EXPECT_EQ(errors.str(), "quentaro: MISSING.STA: file not found (error 53)\n");
    EXPECT_EQ(documents.str(), (outside / "X-0001.pdf").string() + "\n");
    fs::remove_all(outside);
}

// The list of the documents made cannot be written (standard output a full disk): the
// documents are made, and the run ends with status 1 as the other batch commands do.
TEST_F(BatchFiles, AListOfDocumentsThatCannotBeWrittenIsAFailure) {
    fs::create_directories(dir.path() / "out");
    PdfPrinter printer(dir.path() / "out" / "MARCH.pdf");
    std::ostream documents(nullptr);  // every write fails
    errors.str("");
    EXPECT_EQ(runBatchPrint({"A.STA"}, 1, printer, batchClock, dir.path(), errors,
                            programBatchOperations(), documents),
              1);
    EXPECT_EQ(errors.str(), "quentaro: the output could not be written\n");
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "MARCH-0001.pdf"));
}

// --one-pdf: the whole run one document, each statement from a new page, the statements that
// cannot be printed left out; past the page limit it goes on in the next numbered document.
TEST_F(BatchFiles, OnePdfHoldsTheWholeRun) {
    fs::create_directories(dir.path() / "out");
    Statement empty = oneLineStatement();
    empty.lineCount = 0;
    writeStatementFile(dir.path(), "EMPTY.STA", empty);
    PdfPrinter printer(dir.path() / "out" / "MARCH.pdf");
    std::ostringstream documents;
    EXPECT_EQ(runBatchPrint({"A.STA", "EMPTY.STA", "B.STA", "C.STA"}, 2, printer, batchClock,
                            dir.path(), errors, programBatchOperations(), documents, true),
              kBatchFailed);
    EXPECT_EQ(errors.str(), "quentaro: EMPTY.STA: no lines to print\n");
    EXPECT_EQ(documents.str(), "out/MARCH-0001.pdf\n");
    const fs::path made = dir.path() / "out" / "MARCH-0001.pdf";
    const testing::PdfInfo info = testing::pdfInfo(made);
    EXPECT_EQ(info.pages, 6);
    EXPECT_EQ(info.title, "Statements, 03-15-1989");
    const char* customers[] = {"JOHN Q. PUBLIC", "JOHN Q. PUBLIC",       "MARY SMITH",
                               "MARY SMITH",     "CONSOLIDATED FREIGHT", "CONSOLIDATED FREIGHT"};
    for (int page = 1; page <= 6; ++page) {
        const std::string text =
            testing::run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                         " " + testing::quoted(made) + " -");
        EXPECT_NE(text.find(customers[page - 1]), std::string::npos) << page;
        EXPECT_NE(text.find("COPY " + std::to_string(2 - page % 2) + " of 2"), std::string::npos)
            << page;
    }

    // 3 statements of 400 copies: 1,000 pages, then the other 200 in the next document.
    std::ostringstream more;
    PdfPrinter big(dir.path() / "out" / "YEAR.pdf");
    EXPECT_EQ(runBatchPrint({"A.STA", "B.STA", "C.STA"}, 400, big, batchClock, dir.path(), errors,
                            programBatchOperations(), more, true),
              0);
    EXPECT_EQ(more.str(), "out/YEAR-0001.pdf\nout/YEAR-0002.pdf\n");
    EXPECT_EQ(testing::pdfInfo(dir.path() / "out" / "YEAR-0001.pdf").pages, 1000);
    EXPECT_EQ(testing::pdfInfo(dir.path() / "out" / "YEAR-0002.pdf").pages, 200);
}

// --one-pdf whose one document cannot be written at the end (its sync fails: a full disk): the
// run has printed nothing, and ends with status 1 as a failure that loses the run's work, not
// with the 2 of a statement left out. No document and no temporary file stay.
TEST_F(BatchFiles, OnePdfThatCannotBeWrittenIsTheRunsFailure) {
    fs::create_directories(dir.path() / "out");
    const fs::path destination = dir.path() / "out" / "MARCH.pdf";
    int documentSync = 0;
    {
        testing::InjectedFaults counting({});
        PdfPrinter printer(destination);
        std::ostringstream documents;
        ASSERT_EQ(runBatchPrint({"A.STA", "B.STA"}, 1, printer, batchClock, dir.path(), errors,
                                programBatchOperations(), documents, true),
                  0);
        for (std::size_t i = 0; i < counting.calls().size() && documentSync == 0; ++i) {
            if (std::string(counting.calls()[i]) == "fsync") {
                documentSync = int(i) + 1;  // the document's, before the folder's
            }
        }
    }
    ASSERT_GT(documentSync, 0);
    fs::remove_all(dir.path() / "out");
    fs::create_directories(dir.path() / "out");
    testing::InjectedFaults faults({documentSync, ENOSPC});
    PdfPrinter printer(destination);
    std::ostringstream documents;
    errors.str("");
    EXPECT_EQ(runBatchPrint({"A.STA", "B.STA"}, 1, printer, batchClock, dir.path(), errors,
                            programBatchOperations(), documents, true),
              kRunFailed);
    EXPECT_TRUE(faults.injected());
    EXPECT_EQ(errors.str(), "quentaro: out/MARCH.pdf: disk full (error 61)\n");
    EXPECT_EQ(documents.str(), "");
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

}  // namespace
}  // namespace quentaro::test
