// The documents of a PDF destination: at most a thousand pages each, named per statement,
// numbered once per run, synced once each, never half written, and the destination checked at
// start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "console/run_error.h"
#include "devices/printers/pdf_reading.h"
#include "devices/printers/pdf_stream_fixture.h"
#include "devices/storage/injected_faults.h"
#include "printers/pdf_printer.h"
#include "storage/private_files.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::codedSetup;
using testing::filesIn;
using testing::pdfInfo;

class PdfDocuments : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("quentaro-pdfdocs-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
    }
    void TearDown() override { fs::remove_all(dir); }

    // One print command of the given sheets, each a line of text, for the customer.
    static void printSheets(PrinterPort& printer, int sheets,
                            const std::string& customer = "Harold Whitcombe",
                            const std::string& date = "03-15-1989") {
        printer.beginDocument(codedSetup());
        for (int i = 1; i <= sheets; ++i) {
            printer.beginSheet(customer, date);
            printer.write("SHEET " + std::to_string(i) + "\r\n");
        }
        printer.endDocument();
    }

    static std::string pageText(const fs::path& file, int page) {
        std::string text = testing::run("pdftotext -f " + std::to_string(page) + " -l " +
                                        std::to_string(page) + " " + testing::quoted(file) + " -");
        text.erase(text.find_last_not_of("\n\f") + 1);
        return text;
    }

    fs::path dir;
};

// 1,001 sheets: the first thousand pages are one document, handed on as soon as it is full;
// the last page goes on in the next number.
TEST_F(PdfDocuments, ADocumentHoldsAtMostAThousandPages) {
    PdfPrinter printer(dir / "out" / "RUN.pdf");
    std::vector<fs::path> madeBeforeTheEnd;
    printer.beginDocument(codedSetup());
    for (int i = 1; i <= 1001; ++i) {
        printer.beginSheet("Harold Whitcombe", "03-15-1989");
        printer.write("SHEET " + std::to_string(i) + "\r\n");
    }
    madeBeforeTheEnd = printer.writtenFiles();
    printer.endDocument();
    EXPECT_EQ(madeBeforeTheEnd, std::vector<fs::path>{dir / "out" / "RUN-0001.pdf"});
    const std::vector<fs::path> expected = {dir / "out" / "RUN-0001.pdf",
                                            dir / "out" / "RUN-0002.pdf"};
    ASSERT_EQ(printer.writtenFiles(), expected);
    EXPECT_EQ(pdfInfo(expected[0]).pages, 1000);
    EXPECT_EQ(pdfInfo(expected[1]).pages, 1);
    EXPECT_EQ(pageText(expected[0], 1000), "SHEET 1000");
    EXPECT_EQ(pageText(expected[1], 1), "SHEET 1001");
    EXPECT_EQ(pdfInfo(expected[1]).title, "Harold Whitcombe, 03-15-1989");
    EXPECT_EQ(filesIn(dir / "out"), (std::set<std::string>{"RUN-0001.pdf", "RUN-0002.pdf"}));
}

TEST_F(PdfDocuments, NamedAfterTheStatementWithANumberWhenTaken) {
    std::ofstream(dir / "out" / "Harold-Whitcombe-1989-03-15-0004.pdf") << "old";
    PdfPrinter printer(dir / "out" / "{customer}-{date}.pdf");
    printSheets(printer, 2);
    printSheets(printer, 1);
    printSheets(printer, 1, "SMITH & SONS SUPPLY", "03-16-1989");
    const std::vector<fs::path> expected = {
        dir / "out" / "Harold-Whitcombe-1989-03-15.pdf",
        dir / "out" / "Harold-Whitcombe-1989-03-15-0005.pdf",
        dir / "out" / "SMITH-SONS-SUPPLY-1989-03-16.pdf",
    };
    EXPECT_EQ(printer.writtenFiles(), expected);
    EXPECT_EQ(pdfInfo(expected[0]).pages, 2);
    const testing::PdfInfo info = pdfInfo(expected[2]);
    EXPECT_EQ(info.title, "SMITH & SONS SUPPLY, 03-16-1989");
    EXPECT_EQ(info.author, "ACME SUPPLY CO");
    std::ifstream old(dir / "out" / "Harold-Whitcombe-1989-03-15-0004.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");

    // Only the date, and a name beside them.
    PdfPrinter dated(dir / "out" / "MARCH-{date}.pdf");
    printSheets(dated, 1);
    EXPECT_EQ(dated.writtenFiles(), std::vector<fs::path>{dir / "out" / "MARCH-1989-03-15.pdf"});
}

TEST(PdfFileNames, CustomerAndDateMadeSafe) {
    struct Case {
        std::string text;
        std::string name;
    };
    const Case customers[] = {
        {"Harold Whitcombe", "Harold-Whitcombe"},
        {"SMITH & SONS SUPPLY", "SMITH-SONS-SUPPLY"},
        {"  O'Brien, Ltd. ", "O-Brien-Ltd"},
        {"Smith-Jones", "Smith-Jones"},
        {"../../etc/passwd", "etc-passwd"},
        {"Caf\x82 Espa\xa4"
         "a",
         "Cafe-Espana"},
        {"Stra\xe1"
         "e \x8e"
         "rger \x91",
         "Strasse-Arger-ae"},
        {"\xc9\xcd\xbb \x9c\x9d", "STATEMENT"},
        {"", "STATEMENT"},
        {std::string(59, 'A') + " B", std::string(59, 'A')},
        {std::string(70, 'A'), std::string(60, 'A')},
    };
    for (const Case& c : customers) {
        EXPECT_EQ(fileNameOfCustomer(c.text), c.name) << c.text;
    }
    const Case dates[] = {
        {"03-15-1989", "1989-03-15"},
        {"12-31-2026", "2026-12-31"},
        {"3/15/89", "3-15-89"},
        {"", "UNDATED"},
    };
    for (const Case& c : dates) {
        EXPECT_EQ(fileNameOfDate(c.text), c.name) << c.text;
    }
}

// The folder is read for the first number only: a file another program puts far ahead is not
// seen, one it puts at the next number is stepped over, and nothing is ever replaced.
TEST_F(PdfDocuments, TheNumberIsFoundOncePerRunAndKept) {
    std::ofstream(dir / "out" / "STATEMENTS-0004.pdf") << "old";
    PdfPrinter printer(dir / "out" / "STATEMENTS.pdf");
    printSheets(printer, 1);
    std::ofstream(dir / "out" / "STATEMENTS-0006.pdf") << "other";
    std::ofstream(dir / "out" / "STATEMENTS-0042.pdf") << "other";
    printSheets(printer, 1);
    printSheets(printer, 1);
    const std::vector<fs::path> expected = {dir / "out" / "STATEMENTS-0005.pdf",
                                            dir / "out" / "STATEMENTS-0007.pdf",
                                            dir / "out" / "STATEMENTS-0008.pdf"};
    EXPECT_EQ(printer.writtenFiles(), expected);
    std::ifstream other(dir / "out" / "STATEMENTS-0006.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "other");
}

int countOf(const std::vector<const char*>& calls, const std::string& name) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// One sync for each document; one of the folder for each print command, or for a whole run.
TEST_F(PdfDocuments, SyncsOncePerDocumentAndOncePerCommandOrRun) {
    {
        testing::InjectedFaults faults({});
        PdfPrinter printer(dir / "out" / "ONE.pdf");
        printSheets(printer, 1);
        printSheets(printer, 1001);  // two documents
        EXPECT_EQ(printer.writtenFiles().size(), 3u);
        EXPECT_EQ(countOf(faults.calls(), "fsync"), 3 + 2);
    }
    {
        testing::InjectedFaults faults({});
        PdfPrinter printer(dir / "out" / "RUN.pdf");
        std::vector<fs::path> heard;
        printer.beginRun([&heard](const fs::path& made) { heard.push_back(made); });
        for (int i = 0; i < 3; ++i) {
            printSheets(printer, 1);
        }
        EXPECT_EQ(countOf(faults.calls(), "fsync"), 3);
        printer.endRun();
        EXPECT_EQ(countOf(faults.calls(), "fsync"), 3 + 1);
        EXPECT_EQ(heard, printer.writtenFiles());
        EXPECT_EQ(heard.size(), 3u);
        // A run that made nothing syncs nothing.
        printer.beginRun({});
        printer.endRun();
        EXPECT_EQ(countOf(faults.calls(), "fsync"), 3 + 1);
    }
}

// A full disk, or any other failure, at every call of writing a document: 61 or 57, no file
// under any name, no temporary file, and the next document is written whole. A failure while
// syncing the folder, after the name is given, cannot undo the document: it stands, and the
// failure is told all the same (the name may not survive a power cut).
TEST_F(PdfDocuments, AFailedWriteLeavesNoHalfDocument) {
    std::vector<const char*> calls;
    {
        testing::InjectedFaults counting({0, 0, 300});
        PdfPrinter printer(dir / "out" / "X.pdf");
        printSheets(printer, 3);
        calls = counting.calls();
    }
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    ASSERT_GE(countOf(calls, "write"), 3);
    // Open, fsync and close of the folder, after the name is given; a failing close of the
    // folder's descriptor, once it is synced, loses nothing.
    const int folderCalls = 3;
    ASSERT_EQ(std::string(calls[calls.size() - 3]), "open");
    ASSERT_EQ(std::string(calls[calls.size() - 2]), "fsync");
    ASSERT_EQ(std::string(calls[calls.size() - 1]), "close");
    struct ErrnoCase {
        int error;
        int number;
        const char* name;
    };
    const ErrnoCase errnos[] = {
        {ENOSPC, 61, "ENOSPC"}, {EDQUOT, 61, "EDQUOT"}, {EIO, 57, "EIO"}, {EROFS, 57, "EROFS"}};
    for (int n = 1; n <= int(calls.size()); ++n) {
        for (const ErrnoCase& e : testing::casesAtCall(errnos, calls, n)) {
            SCOPED_TRACE(std::to_string(n) + " " + calls[std::size_t(n - 1)] + " " + e.name);
            const bool afterTheName = n > int(calls.size()) - folderCalls;
            const bool told = n < int(calls.size());
            PdfPrinter printer(dir / "out" / "X.pdf");
            {
                testing::InjectedFaults faults({n, e.error, 300});
                try {
                    printSheets(printer, 3);
                    EXPECT_FALSE(told) << "no error";
                } catch (const RunError& error) {
                    EXPECT_TRUE(told);
                    EXPECT_EQ(error.number, e.number);
                }
                EXPECT_TRUE(faults.injected());
            }
            if (afterTheName) {
                EXPECT_EQ(filesIn(dir / "out"), std::set<std::string>{"X-0001.pdf"});
                EXPECT_EQ(pdfInfo(dir / "out" / "X-0001.pdf").pages, 3);
            } else {
                EXPECT_TRUE(filesIn(dir / "out").empty());
                printSheets(printer, 3);
                EXPECT_EQ(filesIn(dir / "out"), std::set<std::string>{"X-0001.pdf"});
                EXPECT_EQ(pdfInfo(dir / "out" / "X-0001.pdf").pages, 3);
            }
            fs::remove_all(dir / "out");
            fs::create_directories(dir / "out");
        }
    }
}

// Told through the printer port which statements it prints, a PDF destination writes each
// document with no permission they lack: under umask 022 a private statement gives a private
// document, a run's one document of several statements what all of them allow; untold, a
// document is as any new file (644).
TEST_F(PdfDocuments, ADocumentIsNoLessPrivateThanItsStatements) {
    struct Umask022 {
        mode_t old = ::umask(022);
        ~Umask022() { ::umask(old); }
    } umask;
    const auto statement = [&](const std::string& name, mode_t mode) {
        const fs::path path = dir / name;
        std::ofstream(path) << "\"A STATEMENT\"\r\n";
        ::chmod(path.c_str(), mode);
        struct stat st {};
        ::stat(path.c_str(), &st);
        return accessLimitOf(path, st);
    };
    const auto modeOf = [](const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    PdfPrinter pdf(dir / "out" / "X.pdf");
    PrinterPort& printer = pdf;
    printSheets(printer, 1);
    printer.limitAccess(statement("PRIVATE.STA", 0600));
    printSheets(printer, 1);
    printer.limitAccess(AccessLimit{});
    printSheets(printer, 1);
    ASSERT_EQ(pdf.writtenFiles().size(), 3u);
    EXPECT_EQ(modeOf(pdf.writtenFiles()[0]), 0644u);
    EXPECT_EQ(modeOf(pdf.writtenFiles()[1]), 0600u);
    EXPECT_EQ(modeOf(pdf.writtenFiles()[2]), 0644u);

    PdfPrinter run(dir / "out" / "RUN.pdf");
    run.beginRun({}, true);
    AccessLimit statements;
    for (const auto& [name, mode] : {std::pair{"GROUP.STA", mode_t(0640)}, {"OTHERS.STA", 0604}}) {
        statements.add(statement(name, mode));
        run.limitAccess(statements);
        printSheets(run, 1, name);
    }
    run.endRun();
    ASSERT_EQ(run.writtenFiles().size(), 1u);
    EXPECT_EQ(modeOf(run.writtenFiles()[0]), 0600u);
}

// A document is written under a temporary name first; a program killed meanwhile leaves it, and
// the next program that prints to the folder removes it. A running program's file stays.
TEST_F(PdfDocuments, OpeningTheDestinationRemovesWhatAnEndedProgramLeft) {
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const std::string left = ".QUENTARO-" + std::to_string(ended) + "-1.TMP";
    const std::string running = ".QUENTARO-1-2.TMP";
    std::ofstream(dir / "out" / left) << "half";
    std::ofstream(dir / "out" / running) << "half";
    const std::unique_ptr<PrinterPort> printer = openPdfPrinter(dir / "out" / "X.pdf", Paper::A4);
    EXPECT_FALSE(fs::exists(dir / "out" / left));
    EXPECT_TRUE(fs::exists(dir / "out" / running));
}

}  // namespace
}  // namespace quentaro
