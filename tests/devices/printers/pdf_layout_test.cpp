// Statements printed to PDF by the print command, read back as a business mailing them would
// see them: a page for each copy and for the labels sheet, no blank page, margins, the
// company name and every line searchable, the document's title and author, its name.
#include <gtest/gtest.h>

#include <memory>

#include "devices/printers/pdf_reading.h"
#include "print/print_screens.h"
#include "printers/pdf_printer.h"
#include "screens/print/print_fixture.h"

namespace quentaro::test {
namespace {

namespace fs = std::filesystem;
using quentaro::testing::find;
using quentaro::testing::layoutLines;
using quentaro::testing::pdfInfo;
using quentaro::testing::words;

class PdfLayout : public PrintTest {
  protected:
    PdfLayout() { fs::create_directories(dir.path() / "out"); }

    // The print command with the keys typed ("3\rY " : three copies and the labels sheet)
    // to the destination; the documents it made.
    std::vector<fs::path> printToPdf(const std::string& keys,
                                     const std::string& destination = "out/STATEMENTS.pdf",
                                     Paper paper = Paper::Letter) {
        PdfPrinter pdf(dir.path() / destination, paper);
        App pdfApp(terminal, clock, pdf, dir.path());
        pdfApp.statement = app.statement;
        pdfApp.setup = app.setup;
        terminal.type(keys);
        EXPECT_EQ(printCommand(pdfApp), Screen::MainMenu);
        return pdf.writtenFiles();
    }

    // Every page holds printed text, all of it a quarter inch or more inside the sheet.
    static void expectMarginsAndNoBlankPage(const fs::path& file, int pages,
                                            Paper paper = Paper::Letter) {
        const auto frame = quentaro::testing::frameOf(paper);
        std::vector<int> wordsOnPage(std::size_t(pages) + 1, 0);
        for (const auto& w : words(file, paper)) {
            ASSERT_GE(w.page, 1);
            ASSERT_LE(w.page, pages);
            ++wordsOnPage[std::size_t(w.page)];
            EXPECT_GE(w.xMin, 18) << w.text;
            EXPECT_GE(w.yMin, 18) << w.text;
            EXPECT_LE(w.xMax, frame.sheetWidth - 18) << w.text;
            EXPECT_LE(w.yMax, frame.sheetHeight - 18) << w.text;
        }
        for (int page = 1; page <= pages; ++page) {
            EXPECT_GT(wordsOnPage[std::size_t(page)], 0) << "page " << page << " is blank";
        }
    }
};

std::vector<std::string> labelsSheetLines() {
    const std::vector<std::string> label = {
        "TO:",   "JOHN Q. PUBLIC",  "44 ELM ROAD",    "DECATUR, IL 62521",
        "FROM:", "ACME SUPPLY CO.", "12 MAIN STREET", "SPRINGFIELD, IL 62701"};
    std::vector<std::string> lines = label;
    lines.insert(lines.end(), label.begin(), label.end());
    for (const std::string& line : std::vector<std::string>{
             std::string(79, '-'), std::string(29, ' ') + "# 10 WINDOW ENVELOPE INSERT",
             "          JOHN Q. PUBLIC", "          44 ELM ROAD", "          DECATUR, IL 62521",
             std::string(79, '-')}) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(PdfLayout, ThreeCopiesWithLabelsAreFourPages) {
    const auto files = printToPdf("3\rY ");
    ASSERT_EQ(files, std::vector<fs::path>{dir.path() / "out" / "STATEMENTS-0001.pdf"});
    const fs::path file = files[0];
    quentaro::testing::keepReviewPicture(file, "three-copies-page-1");
    const auto info = pdfInfo(file);
    EXPECT_EQ(info.pages, 4);
    EXPECT_EQ(info.size, "612 x 792 pts (letter)");
    EXPECT_EQ(info.title, "JOHN Q. PUBLIC, 03-15-1989");
    EXPECT_EQ(info.author, "ACME SUPPLY CO.");
    for (int copy = 1; copy <= 3; ++copy) {
        SCOPED_TRACE(copy);
        const auto lines = layoutLines(file, copy);
        ASSERT_GE(lines.size(), 2u);
        // In fixed columns of ten to the inch the expanded name stands spread out.
        EXPECT_EQ(lines[0], "S T A T E M E N T                      ACME      SUPPLY        CO.");
        EXPECT_EQ(lines[1],
                  "COPY " + std::to_string(copy) + " of 3" + blanks(28) + "12 MAIN STREET");
        EXPECT_EQ(lines.back(), "Thank you.");
    }
    EXPECT_EQ(layoutLines(file, 4), labelsSheetLines());
    const auto all = words(file);
    for (const auto& title : find(all, "S")) {
        EXPECT_EQ(title.line, 0);
        EXPECT_NEAR(title.column, 1, 0.01);
    }
    EXPECT_EQ(find(all, "S").size(), 3u);
    expectMarginsAndNoBlankPage(file, 4);

    // A reader of the text finds the company name and each line as printed.
    const std::string text =
        quentaro::testing::run("pdftotext " + quentaro::testing::quoted(file) + " -");
    const std::string layout =
        quentaro::testing::run("pdftotext -layout " + quentaro::testing::quoted(file) + " -");
    for (const char* words : {"ACME SUPPLY CO.", "12 MAIN STREET", "SPRINGFIELD, IL 62701",
                              "(217) 555-0100", "JOHN Q. PUBLIC"}) {
        EXPECT_NE(text.find(words), std::string::npos) << words;
    }
    for (const char* words :
         {"ACME SUPPLY CO.", "TO:    JOHN Q. PUBLIC", "All accounts are due within 30 days."}) {
        EXPECT_NE(layout.find(words), std::string::npos) << words;
    }
}

// The pages of a print command as the top inch, the disclaimer and a long company name make
// the copies: one page each, except a copy longer than a page, which runs on to the next.
TEST_F(PdfLayout, PagesOfEachCopy) {
    struct Case {
        const char* name;
        bool topInch;
        int disclaimerLines;
        std::size_t companyLength;
        const char* keys;
        int pages;
        int titles;  // the copies' titles, each on the first line of a page
    };
    const Case cases[] = {
        {"one copy with the top inch", true, 4, 15, "1\rN", 1, 1},
        {"two copies and labels with the top inch", true, 4, 15, "2\rY ", 3, 2},
        {"thirteen copies without the top inch", false, 4, 15, "13\rN", 13, 13},
        {"no disclaimer", false, 0, 15, "2\rN", 2, 2},
        {"a name of 50 that wraps", false, 4, 50, "2\rY ", 3, 2},
        {"a name of 50 and the top inch: each copy runs on", true, 4, 50, "2\rN", 4, 2},
        {"a name of 50 and the top inch, no fourth line", true, 3, 50, "2\rN", 2, 2},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.setup = codedSetup();
        app.setup.topInchFlag = c.topInch ? 1 : 0;
        std::string* lines[] = {&app.setup.disclaimer1, &app.setup.disclaimer2,
                                &app.setup.disclaimer3, &app.setup.disclaimer4};
        for (int i = c.disclaimerLines; i < 4; ++i) {
            lines[i]->clear();
        }
        if (c.disclaimerLines == 3) {
            app.setup.disclaimer3 = "Third line.";
        }
        app.setup.companyName = "ACME SUPPLY CO.";
        if (c.companyLength > app.setup.companyName.size()) {
            app.setup.companyName +=
                " " + std::string(c.companyLength - app.setup.companyName.size() - 1, 'X');
        }
        const auto files = printToPdf(c.keys);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), "STATEMENTS-000" + std::to_string(++number) + ".pdf");
        EXPECT_EQ(pdfInfo(files[0]).pages, c.pages);
        const auto titles = find(words(files[0]), "S");
        EXPECT_EQ(int(titles.size()), c.titles);
        for (const auto& title : titles) {
            EXPECT_EQ(title.line, c.topInch ? 6 : 0);
        }
        expectMarginsAndNoBlankPage(files[0], c.pages);
    }
}

TEST_F(PdfLayout, A4KeepsTheLinesInProportionCentred) {
    const auto files = printToPdf("1\rN", "out/A4.pdf", Paper::A4);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pdfInfo(files[0]).size, "595.276 x 841.89 pts (A4)");
    const auto lines = layoutLines(files[0], 1, Paper::A4);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "S T A T E M E N T                      ACME      SUPPLY        CO.");
    expectMarginsAndNoBlankPage(files[0], 1, Paper::A4);
    const auto thanks = find(words(files[0], Paper::A4), "Thank");
    ASSERT_EQ(thanks.size(), 1u);
    EXPECT_EQ(thanks[0].line, 58);
}

TEST_F(PdfLayout, NamedAfterTheCustomerAndTheDate) {
    EXPECT_EQ(printToPdf("1\rN", "out/{customer}-{date}.pdf"),
              std::vector<fs::path>{dir.path() / "out" / "JOHN-Q-PUBLIC-1989-03-15.pdf"});
    EXPECT_EQ(printToPdf("2\rY ", "out/{customer}-{date}.pdf"),
              std::vector<fs::path>{dir.path() / "out" / "JOHN-Q-PUBLIC-1989-03-15-0001.pdf"});
    EXPECT_EQ(pdfInfo(dir.path() / "out" / "JOHN-Q-PUBLIC-1989-03-15.pdf").pages, 1);
    EXPECT_EQ(pdfInfo(dir.path() / "out" / "JOHN-Q-PUBLIC-1989-03-15-0001.pdf").pages, 3);
}

// Every character of the code page in the customer's fields is drawn: as itself where Courier
// has it, else as a visible stand-in; none is lost.
TEST_F(PdfLayout, EveryCodePageCharacterIsDrawn) {
    std::string high;
    for (int c = 128; c < 256; ++c) {
        high.push_back(static_cast<char>(c));
    }
    app.statement.customerName = high.substr(0, 48);
    app.statement.customerStreet = high.substr(48, 48);
    app.statement.customerCity = high.substr(96);
    const auto files = printToPdf("1\rN");
    ASSERT_EQ(files.size(), 1u);
    const auto lines = layoutLines(files[0], 1);
    ASSERT_GE(lines.size(), 7u);
    // Each line as pdftotext gives it, in UTF-8: one character for each byte.
    const auto characters = [](const std::string& utf8) {
        int n = 0;
        for (char c : utf8) {
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        return n;
    };
    EXPECT_EQ(lines[4].substr(0, 7), "TO:    ");
    EXPECT_EQ(characters(lines[4].substr(7)), 48);
    EXPECT_EQ(characters(lines[5]), 7 + 48);
    // The last, 255, is the no-break space: a blank at the end of the line.
    EXPECT_EQ(characters(lines[6]), 7 + 31);
    const std::string all = lines[4] + lines[5] + lines[6];
    for (const char* shown : {"Ç", "é", "ñ", "£", "¥", "ƒ", "½", "«", "ß", "µ",
                              "±", "÷", "°", "·", "²", "+", "|", "=", "#", "?"}) {
        EXPECT_NE(all.find(shown), std::string::npos) << shown;
    }
}

// A key while copy 2 prints its rows stops the run: the document holds what was printed,
// copy 2 on a page of its own down to the row the key came after.
TEST_F(PdfLayout, ARunStoppedWithAKeyKeepsItsPages) {
    terminal.keyAtRowPoll = 36 + 20;
    const auto files = printToPdf("3\r");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pdfInfo(files[0]).pages, 2);
    const auto lines = layoutLines(files[0], 2);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[1], "COPY 2 of 3" + blanks(28) + "12 MAIN STREET");
    const auto rows = find(words(files[0]), "WIDGETS");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].page, 2);
    EXPECT_EQ(rows[1].line, 13);
}

// A thousand copies and the labels sheet: a document of a thousand pages, then one more.
TEST_F(PdfLayout, AThousandCopiesAndTheLabels) {
    const auto files = printToPdf("1000\rY ");
    const std::vector<fs::path> expected = {dir.path() / "out" / "STATEMENTS-0001.pdf",
                                            dir.path() / "out" / "STATEMENTS-0002.pdf"};
    ASSERT_EQ(files, expected);
    EXPECT_EQ(pdfInfo(files[0]).pages, 1000);
    EXPECT_EQ(pdfInfo(files[1]).pages, 1);
    const auto last = layoutLines(files[0], 1000);
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[1], "COPY 1000 of 1000" + blanks(22) + "12 MAIN STREET");
    EXPECT_EQ(layoutLines(files[1], 1), labelsSheetLines());
}

}  // namespace
}  // namespace quentaro::test
