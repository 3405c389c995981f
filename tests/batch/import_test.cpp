// quentaro --import on the summary's folder: rows of a CSV become lines of the statements they
// name, checked as the entry checks typed lines; a statement with a refused row stays as it is.
#include <unistd.h>

#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "batch/summary_fixture.h"

namespace quentaro::testing {
namespace {

constexpr const char* kHeader = "File,Date,Invoice,Description,Charge,Credit\r\n";

class Import : public SummaryFolder {
  protected:
    int import(const std::string& csv, bool dryRun = false) {
        writeBytes(dir / "LINES.CSV", csv);
        out.str("");
        errors.str("");
        return runImport(ImportOptions{"LINES.CSV", dryRun}, dir.path(), out, errors);
    }

    Statement loaded(const std::string& file) {
        Statement s;
        readStatementFile(dir.path(), file, s);
        return s;
    }
};

// What --export writes, read back after the month is closed, gives every statement its lines
// again, texts that begin like a formula included.
TEST_F(Import, TheExportReadBackGivesTheLinesAgain) {
    save("GUARD.STA", statementOf("=1+1", 0,
                                  {{"03/01/89", 5, 0, "-7", "-5% DISCOUNT"},
                                   {"+03/02/8", 0, 2.5, "@A1", "=SUM(A1:A9)"},
                                   {"03/03/89", 1.25, 0, "'Q", "'TIS THE SEASON"}}));
    const std::vector<std::string> files{"ACME.STA", "COLE.STA", "FULL.STA", "GUARD.STA"};
    std::map<std::string, Statement> before;
    for (const std::string& file : files) {
        before[file] = loaded(file);
    }
    exportLines(files);
    const std::string csv = out.str();
    EXPECT_NE(csv.find("\"GUARD.STA\",\"'=1+1\",1,\"03/01/89\",\"'-7\",\"'-5% DISCOUNT\",5.00"),
              std::string::npos)
        << csv;
    CloseMonthOptions close;
    close.files = files;
    close.asOf = kAsOf;
    ASSERT_EQ(runCloseMonth(close, clock, dir.path(), out, errors), 0);

    EXPECT_EQ(import(csv), 0);
    EXPECT_EQ(errors.str(), "");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Statement after = loaded(file);
        const Statement& old = before[file];
        ASSERT_EQ(after.lineCount, old.lineCount);
        for (int i = 1; i <= old.lineCount; ++i) {
            EXPECT_EQ(after.lines[i].lineDate, old.lines[i].lineDate);
            EXPECT_EQ(after.lines[i].lineInvoice, old.lines[i].lineInvoice);
            EXPECT_EQ(after.lines[i].lineDescription, old.lines[i].lineDescription);
            EXPECT_EQ(after.lines[i].lineCharge, old.lines[i].lineCharge);
            EXPECT_EQ(after.lines[i].lineCredit, old.lines[i].lineCredit);
        }
        EXPECT_EQ(after.customerName, old.customerName);
    }
}

// The columns in any order and letter case, other columns left out; rows after the last line,
// in the order of the file; LF line ends and a byte order mark as a spreadsheet may write them.
TEST_F(Import, RowsAreAddedAfterTheLastLine) {
    const std::string csv =
        "\xEF\xBB\xBF"
        "credit,NOTE,file,Description,INVOICE,date,Charge\n"
        ",x,delta.sta,SEED,D7,04/01/89,120.50\n"
        "25,,ACME.STA,PAYMENT,,04/02/89,\n"
        "\" 0 \",,DELTA.STA,\"BAGS, JUTE\",D8,04/03/89,\" 7 \"\n"
        ",,,,,,\n";
    EXPECT_EQ(import(csv), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "Lines added from LINES.CSV\n"
              "\n"
              "delta.sta     DELTA FARMS                               2 lines added, 2 in all\n"
              "     1  04/01/89  D7       SEED                        $120.50         $0.00\n"
              "     2  04/03/89  D8       BAGS, JUTE                    $7.00         $0.00\n"
              "ACME.STA      ACME SUPPLY CO.                            1 line added, 6 in all\n"
              "     6  04/02/89           PAYMENT                       $0.00        $25.00\n"
              "-------------------------------------------------------------------------------\n"
              "TOTAL         3 lines added to 2 statements\n");
    const Statement delta = loaded("DELTA.STA");
    ASSERT_EQ(delta.lineCount, 2);
    EXPECT_EQ(delta.lines[2].lineDescription, "BAGS, JUTE");
    EXPECT_EQ(delta.lines[2].lineCharge, 7);
    EXPECT_EQ(delta.balanceForward, 25);
    const Statement acme = loaded("ACME.STA");
    EXPECT_EQ(acme.lineCount, 6);
    EXPECT_EQ(acme.lines[6].lineCredit, 25);
    EXPECT_EQ(acme.lines[5].lineDescription, "PAYMENT");
}

TEST_F(Import, DryRunShowsWhatWouldBeAddedAndWritesNothing) {
    const auto before = folderState(dir.path());
    writeBytes(dir / "LINES.CSV", std::string(kHeader) + "DELTA.STA,04/01/89,D7,SEED,120.5,0\r\n");
    const auto withCsv = folderState(dir.path());
    EXPECT_EQ(runImport(ImportOptions{"LINES.CSV", true}, dir.path(), out, errors), 0);
    EXPECT_EQ(out.str(),
              "Lines that --import of LINES.CSV would add (--dry-run: nothing is written)\n"
              "\n"
              "DELTA.STA     DELTA FARMS                               1 line to add, 1 in all\n"
              "     1  04/01/89  D7       SEED                        $120.50         $0.00\n"
              "-------------------------------------------------------------------------------\n"
              "TOTAL         1 line to add to 1 statement\n");
    EXPECT_EQ(folderState(dir.path()), withCsv);
    EXPECT_NE(before, withCsv);
}

// Each row is checked as the entry checks a typed line; a refused row is named with its line
// in the CSV, and its statement stays as it is while the others get their lines.
TEST_F(Import, RefusedRowsLeaveTheirStatementAsItWas) {
    struct Case {
        std::string row;  // File,Date,Invoice,Description,Charge,Credit of DELTA.STA
        std::string why;
    };
    const Case cases[] = {
        {"DELTA.STA,04/01/89,,SEED,$5.00,",
         "the charge \"$5.00\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,\"1,250\",",
         "the charge \"1,250\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,12abc,",
         "the charge \"12abc\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,,-5",
         "the credit \"-5\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,1E400,", "the charge \"1E400\" is out of range"},
        {"DELTA.STA,04/01/1989,,SEED,5,", "the date is 10 characters long; the entry takes 8"},
        {"DELTA.STA,04/01/89,INV12345,SEED,5,",
         "the invoice is 8 characters long; the entry takes 7"},
        {"DELTA.STA,04/01/89,,TWENTY CHARACTERS!!!,5,",
         "the description is 20 characters long; the entry takes 19"},
        {"DELTA.STA,04/01/89,,\"TWO\nLINES\",5,",
         "the description holds a control code (a line break, a tab, ...), which the entry "
         "does not take"},
        {"DELTA.STA,04/01/89,,\"SAY \"\"HI\"\"\",5,",
         "the description holds a double quote, which a statement file cannot hold"},
        {"DELTA.STA,04/01/89,,\"TAB\tTAB\",5,",
         "the description holds a control code (a line break, a tab, ...), which the entry "
         "does not take"},
        {"DELTA.STA,04/01/89,,5 \xe2\x82\xac,5,",
         "the description holds U+20AC, which the PC character set does not have"},
        {"DELTA.STA,04/01/89,,\xff\xfe,5,", "the description is not UTF-8 text"},
        {"DELTA.STA,04/01/89,,SEED", "the row has 4 fields; the header row has 6 or more"},
        {"DELTA.STA,04/01/89,,\"" + std::string(10 * 1024 * 1024, 'W') + "\",5,",
         "the description is 10485760 characters long; the entry takes 19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.substr(0, 60));
        const std::string delta = readBytes(dir / "DELTA.STA");
        const std::string csv = std::string(kHeader) + "COLE.STA,04/01/89,,PAINT,1,0\r\n" + c.row +
                                "\r\nDELTA.STA,04/02/89,,SEED,1,0\r\n";
        EXPECT_EQ(import(csv), 2);
        const std::string named = "quentaro: LINES.CSV:3: " + c.why + "\n";
        const bool shortRow = c.why.starts_with("the row has");
        EXPECT_EQ(errors.str(),
                  named + (shortRow ? ""
                                    : "quentaro: DELTA.STA: left as it is: LINES.CSV has 1 "
                                      "refused row for it\n"));
        if (!shortRow) {
            EXPECT_EQ(readBytes(dir / "DELTA.STA"), delta);
        } else {
            save("DELTA.STA", statementOf("DELTA FARMS", 25, {}));
        }
        EXPECT_EQ(loaded("COLE.STA").lineCount, 2);
        save("COLE.STA",
             statementOf("COLE, M\x9aLLER & CO.", 40, {{"03/01/89", 0, 100, "R9", "PAYMENT"}}));
    }
}

// Rows that name something other than a statement of the working folder.
TEST_F(Import, RowsThatNameNoStatement) {
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"../x.sta", "quentaro: LINES.CSV:2: ../x.sta lies outside the working folder\n"},
        {"OLD\\..\\..\\x.sta",
         "quentaro: LINES.CSV:2: OLD\\..\\..\\x.sta lies outside the working folder\n"},
        {"/etc/passwd", "quentaro: LINES.CSV:2: /etc/passwd lies outside the working folder\n"},
        {"stateset", "quentaro: LINES.CSV:2: stateset is the setup file, not a statement\n"},
        {"TOOLS.BAT", "quentaro: LINES.CSV:2: TOOLS.BAT is a protected name, not a statement\n"},
        {"", "quentaro: LINES.CSV:2: no statement file is named\n"},
        {"NOPE/A.STA", "quentaro: LINES.CSV:2: NOPE/A.STA: folder not found (error 76)\n"},
        // Import does not make customers.
        {"NEW.STA", "quentaro: NEW.STA: file not found (error 53)\n"},
        {"OLD", "quentaro: OLD: not a plain file (error 75)\n"},
        {"notes.txt", "quentaro: notes.txt: not a complete statement file (error 62)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto before = folderState(dir.path());
        EXPECT_EQ(import(std::string(kHeader) + "\"" + c.file + "\",04/01/89,,SEED,5,0\r\n"), 2);
        EXPECT_EQ(errors.str(), c.message);
        auto after = folderState(dir.path());
        EXPECT_EQ(after, folderState(dir.path()));
        after.erase("LINES.CSV");
        auto expected = before;
        expected.erase("LINES.CSV");
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(fs::exists(dir / "NEW.STA"));
    }
}

// Faults of the file as a whole: nothing is imported.
TEST_F(Import, FilesThatCannotBeImported) {
    struct Case {
        std::string csv;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {"",
         "quentaro: LINES.CSV: the file is empty; its first row must name the columns "
         "File, Date, Invoice, Description, Charge and Credit\n",
         2},
        {"\xEF\xBB\xBF\r\n\r\n",
         "quentaro: LINES.CSV: the file is empty; its first row must "
         "name the columns File, Date, Invoice, Description, Charge and "
         "Credit\n",
         2},
        {kHeader, "quentaro: LINES.CSV: no rows to import\n", 0},
        {"File,Date,Invoice,Description,Charge\r\nDELTA.STA,04/01/89,,SEED,5\r\n",
         "quentaro: LINES.CSV:1: the header row has no column Credit (it needs File, Date, "
         "Invoice, Description, Charge and Credit); nothing is imported\n",
         2},
        {"File,Date,Invoice,Description,Charge,Credit,DATE\r\n",
         "quentaro: LINES.CSV:1: the header row names the column Date twice; nothing is "
         "imported\n",
         2},
        {std::string(kHeader) + "DELTA.STA,04/01/89,,SEED,5,0\r\nACME.STA,\"04/02/89,,X,1,0\r\n",
         "quentaro: LINES.CSV:3: a field in double quotes is never closed; nothing is "
         "imported\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        const auto before = folderState(dir.path());
        EXPECT_EQ(import(c.csv), c.status);
        EXPECT_EQ(errors.str(), c.message);
        EXPECT_EQ(out.str(), "");
        auto after = folderState(dir.path());
        after.erase("LINES.CSV");
        auto expected = before;
        expected.erase("LINES.CSV");
        EXPECT_EQ(after, expected);
    }
    out.str("");
    errors.str("");
    EXPECT_EQ(runImport(ImportOptions{"MISSING.CSV", false}, dir.path(), out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: MISSING.CSV: file not found (error 53)\n");
    EXPECT_EQ(runImport(ImportOptions{"OLD", false}, dir.path(), out, errors), 2);
}

// Rows that would take a statement past its capacity: none of them is added.
TEST_F(Import, AStatementIsNeverFilledPastItsLines) {
    const std::string full = readBytes(dir / "FULL.STA");
    EXPECT_EQ(import(std::string(kHeader) + "FULL.STA,04/01/89,,BRUSH,5,0\r\n"
                                            "DELTA.STA,04/01/89,,SEED,5,0\r\n"),
              2);
    EXPECT_EQ(errors.str(),
              "quentaro: FULL.STA: left as it is: its 36 lines and the 1 line of LINES.CSV would "
              "pass its 36 lines\n");
    EXPECT_EQ(readBytes(dir / "FULL.STA"), full);
    EXPECT_EQ(loaded("DELTA.STA").lineCount, 1);
}

// One statement under two names, a symbolic link and a hard link: the rows for either name
// all go into the one file, those of the name it meets second after those of the first.
TEST_F(Import, RowsForOneFileUnderTwoNamesAreAllAdded) {
    ASSERT_EQ(::symlink("ACME.STA", (dir / "LINK.STA").c_str()), 0);
    ASSERT_EQ(::link((dir / "DELTA.STA").c_str(), (dir / "HARD.STA").c_str()), 0);
    EXPECT_EQ(import(std::string(kHeader) + "LINK.STA,04/01/89,L1,BY THE LINK,1,\r\n"
                                            "ACME.STA,04/02/89,A1,BY THE NAME,2,\r\n"
                                            "HARD.STA,04/03/89,H1,BY THE LINK,3,\r\n"
                                            "DELTA.STA,04/04/89,D1,BY THE NAME,4,\r\n"),
              0);
    EXPECT_EQ(errors.str(), "");
    const Statement acme = loaded("ACME.STA");
    ASSERT_EQ(acme.lineCount, 7);
    EXPECT_EQ(acme.lines[6].lineInvoice, "L1");
    EXPECT_EQ(acme.lines[7].lineInvoice, "A1");
    const Statement delta = loaded("DELTA.STA");
    ASSERT_EQ(delta.lineCount, 2);
    EXPECT_EQ(delta.lines[1].lineInvoice, "H1");
    EXPECT_EQ(delta.lines[2].lineInvoice, "D1");
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.STA"));
    EXPECT_EQ(readBytes(dir / "HARD.STA"), readBytes(dir / "DELTA.STA"));
    EXPECT_NE(out.str().find("1 line added, 7 in all"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("1 line added, 2 in all"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace quentaro::testing
