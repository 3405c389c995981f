#include "printers/pdf_printer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "console/run_error.h"
#include "devices/printers/pdf_reading.h"
#include "devices/printers/pdf_stream_fixture.h"
#include "testing/temp_dir.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::codedSetup;
using testing::filesIn;
using testing::find;
using testing::keepReviewPicture;
using testing::labelsStream;
using testing::layoutLines;
using testing::PdfInfo;
using testing::pdfInfo;
using testing::statementStream;
using testing::words;

// The bytes of a print command as the printer channel sends them, one write per line end,
// without the marks of the sheets (see pdf_layout_test.cpp for the print command itself).
void print(PrinterPort& printer, const SetupRecord& setup, const std::string& bytes) {
    printer.beginDocument(setup);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        end = end == std::string::npos ? bytes.size() : end + 2;
        printer.write(std::string_view(bytes).substr(start, end - start));
        start = end;
    }
    printer.endDocument();
}

class PdfPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir / "out"); }

    TempDir folder{"pdf"};
    const fs::path dir = folder.path();
    const fs::path destination = dir / "out" / "STATEMENTS.pdf";
};

TEST_F(PdfPrinterTest, OneCopyIsOneLetterPageWithEveryLineInItsColumn) {
    PdfPrinter printer(destination);
    print(printer, codedSetup(), statementStream(codedSetup(), 1));
    ASSERT_EQ(printer.writtenFiles(), std::vector<fs::path>{dir / "out" / "STATEMENTS-0001.pdf"});
    const fs::path file = printer.writtenFiles()[0];
    keepReviewPicture(file, "statement-one-copy");

    const PdfInfo info = pdfInfo(file);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.size, "612 x 792 pts (letter)");

    const std::string equals(79, '=');
    const std::vector<std::string> expected = {
        // The expanded name is twice as wide, so its words stand apart at ten per inch.
        "S T A T E M E N T                      ACME      SUPPLY        CO",
        "COPY 1 of 1                            12 Harbour Road",
        "STATEMENT DATE 03-15-1989              Portland, OR 97201",
        "                                       (503) 555-0147",
        "TO:    Harold Whitcombe",
        "       418 Elm Street",
        "       Salem, OR 97301",
        equals,
        "  DATE    INVOICE#       DESCRIPTION        CHARGES      CREDITS      BALANCE",
        equals,
        "                     BALANCE FORWARD                                  $100.00",
        "03-01-89  1001       Widgets                $125.00                   $225.00",
        "03-05-89  1002       Brackets                $40.50                   $265.50",
        "03-09-89             Payment                             $100.00      $165.50",
        "                                                                      $165.50",
        " Please pay last amount in 'Balance' column.",
        equals,
        "All accounts are due within 30 days.",
        "A charge of 1.5% a month is made on overdue balances.",
    };
    EXPECT_EQ(layoutLines(file, 1), expected);

    // Lines: six to the inch from the top edge of the sheet.
    const auto all = words(file);
    const struct {
        const char* text;
        std::vector<int> lines;
        double column;
    } placed[] = {
        {"S", {0}, 1},          {"COPY", {1}, 1},      {"TO:", {6}, 1},
        {"INVOICE#", {10}, 11}, {"FORWARD", {12}, 30}, {"$165.50", {15, 52}, 71},
        {"Please", {53}, 2},    {"All", {55}, 1},      {"balances.", {56}, 45},
    };
    for (const auto& p : placed) {
        SCOPED_TRACE(p.text);
        const auto found = find(all, p.text);
        ASSERT_EQ(found.size(), p.lines.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].page, 1);
            EXPECT_EQ(found[i].line, p.lines[i]);
            EXPECT_NEAR(found[i].column, p.column, 0.01);
        }
    }
    // Expanded: 5 per inch; condensed: about 17 per inch; both from column 40.
    const auto acme = find(all, "ACME");
    ASSERT_EQ(acme.size(), 1u);
    EXPECT_NEAR(acme[0].column, 40, 0.01);
    EXPECT_NEAR(acme[0].width, 8, 0.01);
    const auto harbour = find(all, "Harbour");
    ASSERT_EQ(harbour.size(), 1u);
    EXPECT_NEAR(harbour[0].column, 40 + 3 * 7.0 / 12, 0.01);
    EXPECT_NEAR(harbour[0].width, 7 * 7.0 / 12, 0.01);
}

// Without the marks of the sheets, the pages are counted by the line advances alone, as on
// continuous paper.
TEST_F(PdfPrinterTest, WithoutSheetsTwoCopiesRunOnToTheSecondPage) {
    PdfPrinter printer(destination);
    print(printer, codedSetup(), statementStream(codedSetup(), 2));
    ASSERT_EQ(printer.writtenFiles().size(), 1u);
    const fs::path file = printer.writtenFiles()[0];
    keepReviewPicture(file, "statement-two-copies");
    const PdfInfo info = pdfInfo(file);
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.size, "612 x 792 pts (letter)");

    const auto all = words(file);
    const auto copy = find(all, "COPY");
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].page, 1);
    EXPECT_EQ(copy[0].line, 1);
    EXPECT_EQ(copy[1].page, 1);
    EXPECT_EQ(copy[1].line, 62);
    const auto to = find(all, "TO:");
    ASSERT_EQ(to.size(), 2u);
    EXPECT_EQ(to[1].page, 2);
    EXPECT_EQ(to[1].line, 1);

    const auto page2 = layoutLines(file, 2);
    ASSERT_FALSE(page2.empty());
    EXPECT_EQ(page2.front(), "TO:    Harold Whitcombe");
    EXPECT_EQ(page2.back(), "A charge of 1.5% a month is made on overdue balances.");
    const auto page1 = layoutLines(file, 1);
    ASSERT_GE(page1.size(), 4u);
    EXPECT_EQ(page1[page1.size() - 3], "COPY 2 of 2                            12 Harbour Road");
}

TEST_F(PdfPrinterTest, LabelsSheetIsOnePage) {
    PdfPrinter printer(destination);
    print(printer, codedSetup(), labelsStream(codedSetup()));
    ASSERT_EQ(printer.writtenFiles().size(), 1u);
    const fs::path file = printer.writtenFiles()[0];
    keepReviewPicture(file, "labels-sheet");
    EXPECT_EQ(pdfInfo(file).pages, 1);

    const std::string dashes(79, '-');
    std::vector<std::string> label = {
        "TO:",   "Harold Whitcombe", "418 Elm Street",  "Salem, OR 97301",
        "FROM:", "ACME SUPPLY CO",   "12 Harbour Road", "Portland, OR 97201"};
    std::vector<std::string> expected = label;
    expected.insert(expected.end(), label.begin(), label.end());
    for (const std::string& line :
         std::vector<std::string>{dashes, std::string(29, ' ') + "# 10 WINDOW ENVELOPE INSERT",
                                  "          Harold Whitcombe", "          418 Elm Street",
                                  "          Salem, OR 97301", dashes}) {
        expected.push_back(line);
    }
    EXPECT_EQ(layoutLines(file, 1), expected);

    const auto all = words(file);
    const auto name = find(all, "Harold");
    ASSERT_EQ(name.size(), 3u);
    EXPECT_EQ(name[0].line, 7);
    EXPECT_EQ(name[1].line, 19);
    EXPECT_EQ(name[2].line, 47);
    EXPECT_NEAR(name[2].column, 11, 0.01);
    const auto insert = find(all, "WINDOW");
    ASSERT_EQ(insert.size(), 1u);
    EXPECT_EQ(insert[0].line, 31);
    EXPECT_NEAR(insert[0].column, 35, 0.01);
}

TEST_F(PdfPrinterTest, DocumentsWithNothingPrintedWriteNoFile) {
    PdfPrinter printer(destination);
    print(printer, codedSetup(), testing::formFeedStream());
    printer.beginDocument(codedSetup());
    printer.endDocument();
    print(printer, codedSetup(), "   \r\n\x1b\x0e  \x1b\x14\r\n");
    EXPECT_TRUE(printer.writtenFiles().empty());
    EXPECT_TRUE(filesIn(dir / "out").empty());
}

TEST_F(PdfPrinterTest, NumbersContinueAfterTheHighestAndNeverOverwrite) {
    for (const char* name : {"STATEMENTS-0001.pdf", "STATEMENTS-0003.pdf", "STATEMENTS-x.pdf",
                             "STATEMENTS-0009.txt", "OTHER-0012.pdf", "STATEMENTS.pdf"}) {
        std::ofstream(dir / "out" / name) << name;
    }
    PdfPrinter printer(destination);
    print(printer, codedSetup(), statementStream(codedSetup(), 1));
    print(printer, codedSetup(), labelsStream(codedSetup()));
    const std::vector<fs::path> expected = {dir / "out" / "STATEMENTS-0004.pdf",
                                            dir / "out" / "STATEMENTS-0005.pdf"};
    EXPECT_EQ(printer.writtenFiles(), expected);
    // The files that were there are untouched, and no temporary file is left.
    EXPECT_EQ(
        filesIn(dir / "out"),
        (std::set<std::string>{"STATEMENTS-0001.pdf", "STATEMENTS-0003.pdf", "STATEMENTS-0004.pdf",
                               "STATEMENTS-0005.pdf", "STATEMENTS-x.pdf", "STATEMENTS-0009.txt",
                               "OTHER-0012.pdf", "STATEMENTS.pdf"}));
    std::ifstream old(dir / "out" / "STATEMENTS-0003.pdf");
    std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "STATEMENTS-0003.pdf");
    EXPECT_EQ(pdfInfo(expected[1]).pages, 1);
}

TEST(DocumentNames, NumbersBesideTheDestination) {
    const TempDir folder("pdf-names");
    const fs::path& dir = folder.path();
    for (const char* name : {"BIG-9999.PDF", "SMITH-2026-03-15.pdf", "SMITH-2026-03-15-0002.pdf"}) {
        std::ofstream(dir / name) << name;
    }
    struct Case {
        std::string stem;
        std::string extension;
        bool plainFirst;
        std::string name;
    };
    const Case cases[] = {
        {"STATEMENTS", ".pdf", false, "STATEMENTS-0001.pdf"},
        {"BIG", ".PDF", false, "BIG-10000.PDF"},
        {"BIG", ".pdf", false, "BIG-0001.pdf"},  // another extension, another series
        // The plain name is taken; the day of the date is no number of the series.
        {"SMITH-2026-03-15", ".pdf", true, "SMITH-2026-03-15-0003.pdf"},
        {"JONES-2026-03-15", ".pdf", true, "JONES-2026-03-15.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentNames names(dir, c.extension);
        SafeFileWrite temp(dir);
        temp.write("new");
        EXPECT_EQ(names.claim(temp, c.stem, c.plainFirst), dir / c.name);
        EXPECT_FALSE(fs::exists(temp.temporaryPath()));
        std::ifstream in(dir / c.name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    }
    // The files that were there are untouched.
    std::ifstream old(dir / "SMITH-2026-03-15.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "SMITH-2026-03-15.pdf");
    DocumentNames missing(dir / "missing", ".pdf");
    try {
        SafeFileWrite temp(dir);
        missing.claim(temp, "X", false);
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 57);
    }
}

TEST(IsPdfDestination, EndsInPdf) {
    struct Case {
        const char* destination;
        bool pdf;
    };
    const Case cases[] = {
        {"out/STATEMENTS.pdf", true}, {"X.PDF", true},         {"a.Pdf", true},
        {"PRINTER.PRN", false},       {"pdf", false},          {".pdf", true},
        {"|lp -o raw", false},        {"|cat > x.pdf", false}, {"/dev/usb/lp0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPdfDestination(c.destination), c.pdf) << c.destination;
    }
}

TEST_F(PdfPrinterTest, RunStoppedEarlyKeepsThePagesPrintedSoFar) {
    const std::string bytes = statementStream(codedSetup(), 2);
    // Copy 2 stopped after its "TO:" line (a copy has 60 line ends and one lone line feed), the
    // first line of the second page.
    std::size_t cut = 0;
    for (int i = 0; i < 60 + 7; ++i) {
        cut = bytes.find("\r\n", cut) + 2;
    }
    PdfPrinter printer(destination);
    print(printer, codedSetup(), bytes.substr(0, cut));
    ASSERT_EQ(printer.writtenFiles().size(), 1u);
    const fs::path file = printer.writtenFiles()[0];
    EXPECT_EQ(pdfInfo(file).pages, 2);
    EXPECT_EQ(layoutLines(file, 2), std::vector<std::string>{"TO:    Harold Whitcombe"});
}

TEST_F(PdfPrinterTest, OpenDocumentIsWrittenWhenThePrinterCloses) {
    {
        auto printer = openPdfPrinter(destination, Paper::Letter);
        printer->beginDocument(codedSetup());
        printer->write("HELLO\r\n");
    }
    EXPECT_EQ(filesIn(dir / "out"), std::set<std::string>{"STATEMENTS-0001.pdf"});
    EXPECT_EQ(layoutLines(dir / "out" / "STATEMENTS-0001.pdf", 1),
              std::vector<std::string>{"HELLO"});
}

// At 95 % and centred, the 66 lines and 8 inches keep a quarter inch free on every side of a
// Letter and an A4 sheet, ink of the first and the last line included.
TEST_F(PdfPrinterTest, PagesKeepAQuarterInchFreeOnEverySide) {
    struct Case {
        Paper paper;
        const char* size;
    };
    const Case cases[] = {{Paper::Letter, "612 x 792 pts (letter)"},
                          {Paper::A4, "595.276 x 841.89 pts (A4)"}};
    // A copy, then text down to the last line of the page.
    const std::string bytes = statementStream(codedSetup(), 1) + "\n\n\n\nLAST gjpqy_\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        PdfPrinter printer(destination, c.paper);
        print(printer, codedSetup(), bytes);
        ASSERT_EQ(printer.writtenFiles().size(), 1u);
        const fs::path file = printer.writtenFiles()[0];
        keepReviewPicture(file, c.paper == Paper::A4 ? "statement-a4" : "statement-letter");
        const PdfInfo info = pdfInfo(file);
        EXPECT_EQ(info.pages, 1);
        EXPECT_EQ(info.size, c.size);

        const testing::PageFrame frame = testing::frameOf(c.paper);
        const auto all = words(file, c.paper);
        ASSERT_FALSE(all.empty());
        double left = 1e9, top = 1e9, right = 1e9, bottom = 1e9;
        for (const auto& w : all) {
            left = std::min(left, w.xMin);
            top = std::min(top, w.yMin);
            right = std::min(right, frame.sheetWidth - w.xMax);
            bottom = std::min(bottom, frame.sheetHeight - w.yMax);
        }
        EXPECT_GE(left, 18);
        EXPECT_GE(top, 18);
        EXPECT_GE(right, 18);
        EXPECT_GE(bottom, 18);
        // The 79 "=" of a rule stand centred: as far from the left edge as column 80 from the
        // right.
        const auto rules = find(all, std::string(79, '='));
        ASSERT_FALSE(rules.empty());
        EXPECT_NEAR(rules[0].xMin, frame.sheetWidth - (rules[0].xMax + frame.pitch), 0.05);
        const auto last = find(all, "LAST");
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].line, 65);
        EXPECT_NEAR(last[0].column, 1, 0.01);
        EXPECT_EQ(find(all, "S")[0].line, 0);
    }
}

TEST_F(PdfPrinterTest, FolderThatDoesNotExistIsAnIoError) {
    PdfPrinter printer(dir / "missing" / "STATEMENTS.pdf");
    printer.beginDocument(codedSetup());
    printer.write("HELLO\r\n");
    try {
        printer.endDocument();
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, 57);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // The failed document is gone: the next one starts afresh.
    printer.beginDocument(codedSetup());
    printer.endDocument();
    EXPECT_TRUE(printer.writtenFiles().empty());
}

TEST_F(PdfPrinterTest, CodePage437TextShowsItsCharacters) {
    PdfPrinter printer(destination);
    // 130 e acute, 164 n tilde, 156 pound sign, 205 double rule, 196 single rule.
    print(printer, SetupRecord{},
          "Caf\x82 Espa\xa4"
          "a \x9c"
          "5 \xcd\xcd \xc4\xc4\r\n");
    ASSERT_EQ(printer.writtenFiles().size(), 1u);
    EXPECT_EQ(layoutLines(printer.writtenFiles()[0], 1),
              std::vector<std::string>{"Café España £5 == --"});
}

TEST_F(PdfPrinterTest, BytesOutsideADocumentMakeOneOfTheirOwn) {
    PdfPrinter printer(destination);
    printer.write("LOOSE\r\n");
    print(printer, codedSetup(), "NEXT\r\n");
    ASSERT_EQ(printer.writtenFiles().size(), 2u);
    EXPECT_EQ(layoutLines(printer.writtenFiles()[0], 1), std::vector<std::string>{"LOOSE"});
    EXPECT_EQ(layoutLines(printer.writtenFiles()[1], 1), std::vector<std::string>{"NEXT"});
}

}  // namespace
}  // namespace quentaro
