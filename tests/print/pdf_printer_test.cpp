#include "print/pdf_printer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "console/run_error.h"
#include "print/pdf_stream_fixture.h"
#include "testing/temp_dir.h"

namespace quentaro {
namespace {

namespace fs = std::filesystem;
using testing::codedSetup;
using testing::labelsStream;
using testing::statementStream;

std::string quoted(const fs::path& p) {
    std::string q = "'";
    for (char c : p.string()) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Standard output of a shell command; the test fails when the command does.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
    return out;
}

struct PdfInfo {
    int pages = 0;
    std::string size;
};

PdfInfo pdfInfo(const fs::path& file) {
    PdfInfo info;
    std::istringstream in(run("pdfinfo " + quoted(file)));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Pages:", 0) == 0) {
            info.pages = std::stoi(line.substr(6));
        } else if (line.rfind("Page size:", 0) == 0) {
            info.size = line.substr(line.find_first_not_of(' ', 10));
        }
    }
    return info;
}

// The printed lines of a page as pdftotext lays them out at 10 characters per inch, counted
// from the left margin (a quarter inch); empty lines left out.
std::vector<std::string> layoutLines(const fs::path& file, int page) {
    const std::string text =
        run("pdftotext -layout -fixed 7.2 -x 18 -y 0 -W 594 -H 792 -f " + std::to_string(page) +
            " -l " + std::to_string(page) + " " + quoted(file) + " -");
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto end = line.find_last_not_of(" \f");
        if (end != std::string::npos) {
            lines.push_back(line.substr(0, end + 1));
        }
    }
    return lines;
}

// A word where pdftotext finds it: page, printer line (0 at the top), column (1 at the left
// margin, at 10 per inch) and width in columns.
struct Word {
    int page;
    int line;
    double column;
    double width;
    std::string text;
};

std::vector<Word> words(const fs::path& file) {
    const std::string html = run("pdftotext -bbox " + quoted(file) + " -");
    std::vector<Word> result;
    const std::regex page("<page ");
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
        "([^<]*)</word>");
    int pageNumber = 0;
    std::istringstream in(html);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, page)) {
            ++pageNumber;
        } else if (std::regex_search(line, m, word)) {
            const double xMin = std::stod(m[1]);
            const double yMin = std::stod(m[2]);
            const double xMax = std::stod(m[3]);
            result.push_back(
                {pageNumber, int(yMin / 12), (xMin - 18) / 7.2 + 1, (xMax - xMin) / 7.2, m[5]});
        }
    }
    return result;
}

std::vector<Word> find(const std::vector<Word>& all, const std::string& text) {
    std::vector<Word> found;
    for (const Word& w : all) {
        if (w.text == text) {
            found.push_back(w);
        }
    }
    return found;
}

// Page 1 as a picture beside the test program, for a reviewer's eyes; never compared.
void keepReviewPicture(const fs::path& file, const std::string& name) {
    const fs::path folder = fs::current_path() / "pdf_review";
    fs::create_directories(folder);
    run("pdftoppm -png -r 100 -singlefile -f 1 -l 1 " + quoted(file) + " " + quoted(folder / name));
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The print command as the printer channel sends it: one write per line end.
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
    PdfPrinter printer(destination, false);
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

TEST_F(PdfPrinterTest, TwoCopiesRunOnToTheSecondPage) {
    PdfPrinter printer(destination, false);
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
    PdfPrinter printer(destination, false);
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
    PdfPrinter printer(destination, false);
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
    PdfPrinter printer(destination, false);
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

TEST(NextNumberedPath, NamesBesideTheDestination) {
    const TempDir folder("pdf-names");
    const fs::path& dir = folder.path();
    std::ofstream(dir / "BIG-9999.PDF") << "x";
    struct Case {
        fs::path base;
        fs::path next;
    };
    const Case cases[] = {
        {dir / "STATEMENTS.pdf", dir / "STATEMENTS-0001.pdf"},
        {dir / "BIG.PDF", dir / "BIG-10000.PDF"},
        {dir / "BIG.pdf", dir / "BIG-0001.pdf"},  // another extension, another series
        {dir / "missing" / "X.pdf", dir / "missing" / "X-0001.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextNumberedPath(c.base), c.next);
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
    PdfPrinter printer(destination, false);
    print(printer, codedSetup(), bytes.substr(0, cut));
    ASSERT_EQ(printer.writtenFiles().size(), 1u);
    const fs::path file = printer.writtenFiles()[0];
    EXPECT_EQ(pdfInfo(file).pages, 2);
    EXPECT_EQ(layoutLines(file, 2), std::vector<std::string>{"TO:    Harold Whitcombe"});
}

TEST_F(PdfPrinterTest, OpenDocumentIsWrittenWhenThePrinterCloses) {
    {
        auto printer = openPdfPrinter(destination, false);
        printer->beginDocument(codedSetup());
        printer->write("HELLO\r\n");
    }
    EXPECT_EQ(filesIn(dir / "out"), std::set<std::string>{"STATEMENTS-0001.pdf"});
    EXPECT_EQ(layoutLines(dir / "out" / "STATEMENTS-0001.pdf", 1),
              std::vector<std::string>{"HELLO"});
}

TEST_F(PdfPrinterTest, FitScalesThePageAboutItsCentre) {
    PdfPrinter plain(dir / "out" / "PLAIN.pdf", false);
    PdfPrinter fit(dir / "out" / "FIT.pdf", true);
    const std::string bytes = statementStream(codedSetup(), 1);
    print(plain, codedSetup(), bytes);
    print(fit, codedSetup(), bytes);
    ASSERT_EQ(fit.writtenFiles().size(), 1u);
    keepReviewPicture(fit.writtenFiles()[0], "statement-fit");
    EXPECT_EQ(pdfInfo(fit.writtenFiles()[0]).size, "612 x 792 pts (letter)");

    const auto before = words(plain.writtenFiles()[0]);
    const auto after = words(fit.writtenFiles()[0]);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const double x = (before[i].column - 1) * 7.2 + 18;
        const double scaledX = (after[i].column - 1) * 7.2 + 18;
        EXPECT_NEAR(scaledX, 0.95 * x + 612 * 0.025, 0.01) << before[i].text;
        EXPECT_NEAR(after[i].width, 0.95 * before[i].width, 0.01) << before[i].text;
    }
}

TEST_F(PdfPrinterTest, FolderThatDoesNotExistIsAnIoError) {
    PdfPrinter printer(dir / "missing" / "STATEMENTS.pdf", false);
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
    PdfPrinter printer(destination, false);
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
    PdfPrinter printer(destination, false);
    printer.write("LOOSE\r\n");
    print(printer, codedSetup(), "NEXT\r\n");
    ASSERT_EQ(printer.writtenFiles().size(), 2u);
    EXPECT_EQ(layoutLines(printer.writtenFiles()[0], 1), std::vector<std::string>{"LOOSE"});
    EXPECT_EQ(layoutLines(printer.writtenFiles()[1], 1), std::vector<std::string>{"NEXT"});
}

}  // namespace
}  // namespace quentaro
