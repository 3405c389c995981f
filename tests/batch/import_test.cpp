// quentaro --import on the summary's folder: rows of a CSV become lines of the statements they
// name, checked as the entry checks typed lines; a statement with a refused row stays as it is.
#include <unistd.h>

#include <algorithm>

#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "batch/summary_fixture.h"
#include "batch/text_table.h"
#include "storage/file_calls.h"
#include "testing/temp_dir.h"

namespace quentaro::testing {
namespace {

constexpr const char* kHeader = "File,Date,Invoice,Description,Charge,Credit\r\n";

class Import : public SummaryFolder {
  protected:
    int import(const std::string& csv, bool dryRun = false) {
        writeBytes(dir / "LINES.CSV", csv);
        out.str("");
        errors.str("");
        return runImport(ImportOptions{"LINES.CSV", dryRun}, clock, dir.path(), out, errors);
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
    EXPECT_EQ(runImport(ImportOptions{"LINES.CSV", true}, clock, dir.path(), out, errors), 0);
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
        {"DELTA.STA,04/01/89,,SEED,$-5,",
         "the charge \"$-5\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,\"1,25,000\",",
         "the charge \"1,25,000\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,\"12,50\",",
         "the charge \"12,50\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,12abc,",
         "the charge \"12abc\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,,-5",
         "the credit \"-5\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,,-$5",
         "the credit \"-$5\" is not a plain amount of 0 or more (such as 1250.00)"},
        {"DELTA.STA,04/01/89,,SEED,1E400,", "the charge \"1E400\" is out of range"},
        {"DELTA.STA,2026-02-29,,SEED,5,", "the date \"2026-02-29\" names no day of the calendar"},
        {"DELTA.STA,13/45/26,,SEED,5,", "the date \"13/45/26\" names no day of the calendar"},
        {"DELTA.STA,1/5/2080,,SEED,5,",
         "the date \"1/5/2080\" has a year outside 1980 to 2079, the years of a statement's "
         "MM/DD/YY dates"},
        {"DELTA.STA,2026-12-05 10:30,,SEED,5,",
         "the date \"2026-12-05 10:30\" has a time of day, which a statement line does not keep"},
        {"DELTA.STA,APRIL 1ST,,SEED,5,", "the date is 9 characters long; the entry takes 8"},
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
        {"NOPE/A.STA", "quentaro: LINES.CSV:2: no statement NOPE/A.STA in the working folder\n"},
        // Import does not make customers.
        {"NEW.STA", "quentaro: LINES.CSV:2: no statement NEW.STA in the working folder\n"},
        {"OLD", "quentaro: LINES.CSV:2: OLD: not a plain file (error 75)\n"},
        {"notes.txt", "quentaro: notes.txt: not a complete statement file (error 62)\n"},
        // By identity: a link out of the folder, onto a protected file, a hard link of the setup.
        {"OUTSIDE.STA", "quentaro: LINES.CSV:2: OUTSIDE.STA leads outside the working folder\n"},
        {"OLD/UP.STA", "quentaro: LINES.CSV:2: OLD/UP.STA leads outside the working folder\n"},
        {"TOOLS.STA",
         "quentaro: LINES.CSV:2: TOOLS.STA stands for a protected file (the setup file, the "
         "mail's or the import's files, the program), not a statement\n"},
        {"SETUP.STA",
         "quentaro: LINES.CSV:2: SETUP.STA stands for a protected file (the setup file, the "
         "mail's or the import's files, the program), not a statement\n"},
    };
    const TempDir elsewhere;
    writeStatementFile(elsewhere.path(), "OUT.STA", statementOf("ELSEWHERE", 5, {}));
    ASSERT_EQ(::symlink((elsewhere.path() / "OUT.STA").c_str(), (dir / "OUTSIDE.STA").c_str()), 0);
    ASSERT_EQ(::symlink("../../OUT.STA", (dir / "OLD" / "UP.STA").c_str()), 0);
    fs::copy_file(elsewhere.path() / "OUT.STA", dir.path().parent_path() / "OUT.STA",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(::symlink("TOOLS.BAT", (dir / "TOOLS.STA").c_str()), 0);
    ASSERT_EQ(::link((dir / "STATESET").c_str(), (dir / "SETUP.STA").c_str()), 0);
    const std::string outside = readBytes(elsewhere.path() / "OUT.STA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto before = folderState(dir.path());
        EXPECT_EQ(import(std::string(kHeader) + "\"" + c.file + "\",04/01/89,,SEED,5,0\r\n"), 2);
        EXPECT_EQ(errors.str(), c.message);
        auto after = folderState(dir.path());
        EXPECT_EQ(after, folderState(dir.path()));
        after.erase("LINES.CSV");
        if (after.erase("IMPORT.LOG") > 0) {
            EXPECT_EQ(readBytes(dir / "IMPORT.LOG"), "");
        }
        auto expected = before;
        expected.erase("LINES.CSV");
        expected.erase("IMPORT.LOG");
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(fs::exists(dir / "NEW.STA"));
        EXPECT_EQ(readBytes(elsewhere.path() / "OUT.STA"), outside);
    }
    fs::remove(dir.path().parent_path() / "OUT.STA");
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
    EXPECT_EQ(runImport(ImportOptions{"MISSING.CSV", false}, clock, dir.path(), out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: MISSING.CSV: file not found (error 53)\n");
    EXPECT_EQ(runImport(ImportOptions{"OLD", false}, clock, dir.path(), out, errors), 2);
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
// are the rows of the one file, in the order of the CSV, listed under the name of the first.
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
    EXPECT_NE(
        out.str().find("LINK.STA      ACME SUPPLY CO.                           2 lines added, "
                       "7 in all"),
        std::string::npos)
        << out.str();
    EXPECT_NE(
        out.str().find("HARD.STA      DELTA FARMS                               2 lines added, "
                       "2 in all"),
        std::string::npos)
        << out.str();
}

// Dates and amounts as spreadsheets write them, each stored as the statement keeps it: a date
// of any of its forms as MM/DD/YY, any other text as typed; an amount with "$", groups of three
// or binary noise as the number of cents it stands for, and what the amount prompts take as
// they take it.
TEST_F(Import, DatesAndAmountsAsSpreadsheetsWriteThem) {
    struct Case {
        std::string date;  // the Date field of the row
        std::string charge;
        std::string storedDate;
        double storedCharge;
    };
    const Case cases[] = {
        {"04/01/89", "5", "04/01/89", 5},
        {"4/1/89", "1250", "04/01/89", 1250},
        {"4/1/1989", "$5.00", "04/01/89", 5},
        {"04/01/1989", "\"1,250.00\"", "04/01/89", 1250},
        {"1989-04-01", "\"$1,250.00\"", "04/01/89", 1250},
        {"1989/4/1", "\"$1,234,567.5\"", "04/01/89", 1234567.5},
        {"2026/12/05", "61.380000000000000001", "12/05/26", 61.38},
        {"2026-12-05 00:00", "0.30000000000000004", "12/05/26", 0.3},
        {"12/5/2026 0:00:00", "2.999999999", "12/05/26", 3},
        {"2/29/2000", "1e3", "02/29/00", 1000},
        {"12/31/2079", "&H10", "12/31/79", 16},
        {"1/1/1980", "0.125", "01/01/80", 0.125},
        {"Payment", ".5", "Payment", 0.5},
        {"Jan 5", "+5", "Jan 5", 5},
        {"", "", "", 0},
        {"1/2/3", " 7 ", "1/2/3", 7},
        {"12-05-26", "0", "12-05-26", 0},
    };
    save("SHEET.STA", statementOf("SPREADSHEET CO.", 0, {}));
    std::string csv = kHeader;
    for (const Case& c : cases) {
        csv += "SHEET.STA," + c.date + ",,ROW," + c.charge + ",\r\n";
    }
    EXPECT_EQ(import(csv), 0);
    EXPECT_EQ(errors.str(), "");
    const Statement sheet = loaded("SHEET.STA");
    ASSERT_EQ(sheet.lineCount, static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].date + " " + cases[i].charge);
        EXPECT_EQ(sheet.lines[i + 1].lineDate, cases[i].storedDate);
        EXPECT_EQ(sheet.lines[i + 1].lineCharge, cases[i].storedCharge);
    }
}

// Two charges that each the entry takes but whose running balance no command could print: the
// row that breaks it is named, its statement stays as it was, the others get their rows.
TEST_F(Import, ARowThatTakesTheBalanceOutOfRangeIsNamed) {
    const std::string acme = readBytes(dir / "ACME.STA");
    EXPECT_EQ(import(std::string(kHeader) + "ACME.STA,04/01/89,,BIG,9.5E307,\r\n"
                                            "DELTA.STA,04/01/89,,SEED,5,\r\n"
                                            "ACME.STA,04/02/89,,BIGGER,9.5E307,\r\n"
                                            "ACME.STA,04/03/89,,SMALL,1,\r\n"),
              2);
    EXPECT_EQ(errors.str(),
              "quentaro: LINES.CSV:4: with this row the running balance of the statement would be "
              "out of range\n"
              "quentaro: ACME.STA: left as it is: LINES.CSV has 1 refused row for it\n");
    EXPECT_EQ(readBytes(dir / "ACME.STA"), acme);
    EXPECT_EQ(loaded("DELTA.STA").lineCount, 1);
    // What every other command reads back: the summary of the folder names no error of ACME.
    EXPECT_EQ(summary({}), 2);
    EXPECT_EQ(errors.str().find("ACME"), std::string::npos) << errors.str();
}

// The faults of the CSV named with its line, or with the file where it is the whole file.
TEST_F(Import, MessagesNameTheLine) {
    const std::string delta = readBytes(dir / "DELTA.STA");
    EXPECT_EQ(import(std::string(kHeader) + "DELTA.STA,04/01/89,,SEED,5,\r\n"
                                            "\r\n"
                                            "NOPE.STA,04/01/89,,SEED,5,\r\n"
                                            "NOPE.STA,04/02/89,,SEED,5,\r\n"
                                            "delta.sta,04/03/89,,SEED,5,\r\n"),
              2);
    EXPECT_EQ(errors.str(),
              "quentaro: LINES.CSV:4: no statement NOPE.STA in the working folder\n"
              "quentaro: LINES.CSV:5: no statement NOPE.STA in the working folder\n");
    EXPECT_EQ(loaded("DELTA.STA").lineCount, 2);
    save("DELTA.STA", statementOf("DELTA FARMS", 25, {}));
    // Line ends of CR alone: the file as a whole, before it is read as one long row.
    EXPECT_EQ(import(std::string("File,Date,Invoice,Description,Charge,Credit\r"
                                 "DELTA.STA,04/01/89,,SEED,5,\r")),
              2);
    EXPECT_EQ(errors.str(),
              "quentaro: LINES.CSV: its lines end with CR alone; save it with CR LF or LF line "
              "ends\n");
    EXPECT_EQ(readBytes(dir / "DELTA.STA"), delta);
}

// Two CSVs joined: the second one's header row is passed over, and a header row that names the
// columns in another order reads the rows after it in that order.
TEST_F(Import, AHeaderRowFurtherDownIsPassedOver) {
    EXPECT_EQ(import(std::string(kHeader) + "DELTA.STA,04/01/89,D1,SEED,5,\r\n" + kHeader +
                     "DELTA.STA,04/02/89,D2,SEED,6,\r\n"
                     "\" file \",DATE,Invoice,Description,Charge,Credit\r\n"
                     "DELTA.STA,04/03/89,D3,SEED,7,\r\n"
                     "Note,Credit,Charge,Description,Invoice,Date,File\r\n"
                     "x,1,,PAID,D4,04/04/89,DELTA.STA\r\n"),
              0);
    EXPECT_EQ(errors.str(), "");
    const Statement delta = loaded("DELTA.STA");
    ASSERT_EQ(delta.lineCount, 4);
    EXPECT_EQ(delta.lines[3].lineInvoice, "D3");
    EXPECT_EQ(delta.lines[4].lineInvoice, "D4");
    EXPECT_EQ(delta.lines[4].lineCredit, 1);
    EXPECT_EQ(delta.lines[4].lineDate, "04/04/89");
}

// A folder as the screens type it: every text the entry takes, amounts of any number of
// places. Exported, closed and imported, every line comes back, its texts as they were and its
// amounts to the cent, but for a date that names no real day (which the aging marks "*"): that
// row is refused with its line, to be corrected in the spreadsheet, and its statement stays as
// the close left it. A date in another of the spreadsheets' forms comes back as MM/DD/YY.
TEST_F(Import, TheScreensTextsComeBackButDatesOfNoDay) {
    struct Typed {
        Line line;
        std::string comesBack;  // the date read back
    };
    const std::vector<std::vector<Typed>> statements = {
        {{{"03/01/89", 5.125, 0, "=A1", "-5% OFF"}, "03/01/89"},
         {{"Payment", 0, 12.3456, "'Q", "@SUM(A1)"}, "Payment"},
         {{"", 1e3, 0, "", ""}, ""},
         {{"Jan 5", 0.1, 0.2, "\x81\xe1", "CAF\x90 \xab OFF"}, "Jan 5"},
         {{"1/2/3", 1, 0, "  A  ", " LEADING BLANK"}, "1/2/3"},
         {{"12-05-26", 0, 0, "1,2", "\"QUOTED\" NO"}, "12-05-26"},
         {{"1/5/26", 2.5, 0, "+7", "+1 (555) 0100"}, "01/05/26"}},
        {{{"13/45/26", 120, 0, "B1", "FLOUR"}, ""}, {{"02/28/89", 30, 0, "B2", "YEAST"}, ""}},
        {{{"02/29/88", 7, 0, "L1", "LEAP DAY"}, "02/29/88"},
         {{"12/31/79", 8, 0, "Y1", "LAST YEAR"}, "12/31/79"}},
    };
    const std::vector<std::string> files{"TYPED1.STA", "TYPED2.STA", "TYPED3.STA"};
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::vector<Line> lines;
        for (const Typed& typed : statements[f]) {
            lines.push_back(typed.line);
        }
        // A double quote the entry never takes: the file holds an apostrophe there.
        for (Line& line : lines) {
            std::replace(line.description.begin(), line.description.end(), '"', '\'');
        }
        save(files[f], statementOf("TYPED " + std::to_string(f), 10, lines));
    }
    exportLines(files);
    const std::string csv = out.str();
    CloseMonthOptions close;
    close.files = files;
    close.asOf = kAsOf;
    ASSERT_EQ(runCloseMonth(close, clock, dir.path(), out, errors), 0);
    const std::string closed = readBytes(dir / "TYPED2.STA");

    EXPECT_EQ(import(csv), 2);
    const std::size_t line13 = csv.find("\"13/45/26\"");
    ASSERT_NE(line13, std::string::npos);
    const std::string before13 = csv.substr(0, line13);
    const int csvLine = static_cast<int>(std::count(before13.begin(), before13.end(), '\n')) + 1;
    EXPECT_EQ(errors.str(), "quentaro: LINES.CSV:" + std::to_string(csvLine) +
                                ": the date \"13/45/26\" names no day of the calendar\n"
                                "quentaro: TYPED2.STA: left as it is: LINES.CSV has 1 refused "
                                "row for it\n");
    EXPECT_EQ(readBytes(dir / "TYPED2.STA"), closed);
    for (const std::size_t f : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(files[f]);
        const Statement after = loaded(files[f]);
        ASSERT_EQ(after.lineCount, static_cast<int>(statements[f].size()));
        for (std::size_t i = 0; i < statements[f].size(); ++i) {
            const Line& typed = statements[f][i].line;
            const TransactionLine& back = after.lines[i + 1];
            EXPECT_EQ(back.lineDate, statements[f][i].comesBack);
            EXPECT_EQ(back.lineInvoice, typed.invoice);
            std::string description = typed.description;
            std::replace(description.begin(), description.end(), '"', '\'');
            EXPECT_EQ(back.lineDescription, description);
            EXPECT_EQ(moneyText(back.lineCharge), moneyText(typed.charge));
            EXPECT_EQ(moneyText(back.lineCredit), moneyText(typed.credit));
        }
    }
}

// A link of the folder turned out of it after the rows were read, before its statement is:
// the file read is not the one the rows named, and nothing outside the folder is written.
TEST_F(Import, ALinkTurnedElsewhereMeanwhileLeadsNoRowOutOfTheFolder) {
    const TempDir elsewhere;
    writeStatementFile(elsewhere.path(), "OUT.STA", statementOf("ELSEWHERE", 5, {}));
    const std::string outside = readBytes(elsewhere.path() / "OUT.STA");
    ASSERT_EQ(::symlink("DELTA.STA", (dir / "LINK.STA").c_str()), 0);
    static fs::path link;
    static fs::path target;
    link = dir / "LINK.STA";
    target = elsewhere.path() / "OUT.STA";
    // The log is opened once the rows are read and before any statement is.
    fileCalls().open = [](const char* path, int flags, mode_t mode) {
        if (fs::path(path).filename() == "IMPORT.LOG" && fs::is_symlink(link) &&
            fs::read_symlink(link) == "DELTA.STA") {
            fs::remove(link);
            fs::create_symlink(target, link);
        }
        return systemFileCalls().open(path, flags, mode);
    };
    const int status = import(std::string(kHeader) +
                              "LINK.STA,04/01/89,,SEED,5,\r\n"
                              "COLE.STA,04/01/89,,PAINT,1,\r\n");
    fileCalls() = systemFileCalls();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors.str(),
              "quentaro: LINK.STA: left as it is: LINK.STA leads outside the working folder\n");
    EXPECT_EQ(readBytes(elsewhere.path() / "OUT.STA"), outside);
    EXPECT_EQ(loaded("DELTA.STA").lineCount, 0);
    EXPECT_EQ(loaded("COLE.STA").lineCount, 2);
}

}  // namespace
}  // namespace quentaro::testing
