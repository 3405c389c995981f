// quentaro --summary and --export on a folder of statements made for the aging rule.
#include "batch/summary.h"

#include "batch/summary_fixture.h"
#include "console/cp437.h"

namespace quentaro::testing {
namespace {

// Two lines per statement: file, customer, lines, last date and closing balance; then PRIOR and
// the four ages. Amounts beyond the money picture show in its overflow form.
constexpr const char* kFolderTable =
    "Open balances as of 03/31/1989\n"
    "\n"
    "FILE          CUSTOMER                           LINES  LAST DATE       BALANCE\n"
    "                      PRIOR         0-30        31-60        61-90      OVER 90\n"
    "-------------------------------------------------------------------------------\n"
    "HUGE.STA      HUGE HOLDINGS                          1  03/30/89    %12345678.9\n"
    "                      $0.00  %12345678.9        $0.00        $0.00        $0.00\n"
    "ACME.STA      ACME SUPPLY CO.                        5  03/20/89        $580.00\n"
    "                      $0.00       $80.00      $150.00      $200.00      $150.00\n"
    "FULL.STA      FULLER BRUSH                          36  03/31/89        $330.00\n"
    "                      $0.00      $110.00      $100.00      $100.00       $20.00\n"
    "BAKER.STA     BAKER & SONS                           3                  $210.00\n"
    "                     $50.00?     $160.00*       $0.00        $0.00        $0.00\n"
    "DELTA.STA     DELTA FARMS                            0                   $25.00\n"
    "                     $25.00?       $0.00        $0.00        $0.00        $0.00\n"
    "EMPTY.STA                                            0                    $0.00\n"
    "                      $0.00        $0.00        $0.00        $0.00        $0.00\n"
    "COLE.STA      COLE, M\xc3\x9cLLER & CO.                     1  03/01/89        $-60.00\n"
    "                      $0.00      $-60.00        $0.00        $0.00        $0.00\n"
    "-------------------------------------------------------------------------------\n"
    "TOTAL         7 statements                          46              %12346763.9\n"
    "                     $75.00  %12345968.9      $250.00      $300.00      $170.00\n"
    "\n"
    "* A charge's date is not a real MM/DD/YY date; it is counted in 0-30.\n"
    "? A balance forward that archive/ does not explain; its age is not known.\n"
    "\n"
    "6 files of the folder are not statements and were passed over.\n";

// The records stand in the order of the rows of kFolderTable, largest balance first and the credit
// of COLE.STA last. Amounts are plain numbers with two decimals, so 12345678.90 is whole here
// where the table shows %12345678.9. The marks * and ? move from beside the amount to columns of
// their own. There is no record of totals, and each record ends in CR LF.
constexpr const char* kFolderCsv =
    "\"File\",\"Customer\",\"Lines\",\"Last date\",\"Balance\",\"Prior\",\"0-30\",\"31-60\","
    "\"61-90\",\"Over 90\",\"Unread date\",\"Prior unexplained\"\r\n"
    "\"HUGE.STA\",\"HUGE HOLDINGS\",1,\"03/30/89\",12345678.90,0.00,12345678.90,0.00,0.00,0.00,"
    "\"\",\"\"\r\n"
    "\"ACME.STA\",\"ACME SUPPLY "
    "CO.\",5,\"03/20/89\",580.00,0.00,80.00,150.00,200.00,150.00,\"\",\"\"\r\n"
    "\"FULL.STA\",\"FULLER "
    "BRUSH\",36,\"03/31/89\",330.00,0.00,110.00,100.00,100.00,20.00,\"\",\"\"\r\n"
    "\"BAKER.STA\",\"BAKER & SONS\",3,\"\",210.00,50.00,160.00,0.00,0.00,0.00,\"*\",\"?\"\r\n"
    "\"DELTA.STA\",\"DELTA FARMS\",0,\"\",25.00,25.00,0.00,0.00,0.00,0.00,\"\",\"?\"\r\n"
    "\"EMPTY.STA\",\"\",0,\"\",0.00,0.00,0.00,0.00,0.00,0.00,\"\",\"\"\r\n"
    "\"COLE.STA\",\"COLE, M\xc3\x9cLLER & CO.\",1,\"03/01/89\",-60.00,0.00,-60.00,0.00,0.00,0.00,"
    "\"\",\"\"\r\n";

// Of the folder's files, one is a statement file that does not load; the six that are not
// statement files are passed over.
constexpr const char* kFolderErrors = "quentaro: BIG.STA: a number out of range (error 6)\n";

// Status 2 comes from BIG.STA alone: the files passed over are counted under the table but write
// no error. The seven statements that load are still listed and summed, so a bad file never costs
// the user the rest of the table.
TEST_F(SummaryFolder, TableOfEveryStatementOfTheFolder) {
    EXPECT_EQ(summary({}), 2);
    EXPECT_EQ(out.str(), kFolderTable);
    EXPECT_EQ(errors.str(), kFolderErrors);
}

// The folder's table has the widest cases at hand: amounts in overflow form, the marks after an
// amount and a customer name with a letter outside ASCII.
TEST_F(SummaryFolder, TableLinesFitEightyColumns) {
    summary({});
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t characters = 0;
        for (unsigned char c : line) {
            // A UTF-8 continuation byte has the top bits 10 and is not counted, so the sum is of
            // characters and not of bytes. The two bytes C3 9C in the name of COLE.STA count as
            // one: C3 & C0 is C0, while 9C & C0 is 80.
            characters += (c & 0xC0) != 0x80 ? 1 : 0;
        }
        // The limit is the width of the table's rules, one short of the eighty columns.
        EXPECT_LE(characters, 79u) << line;
    }
}

// The comparison is of the whole output, so a title, a rule, a note or a total that slipped into
// the CSV would fail here. The errors and the status are those of the table.
TEST_F(SummaryFolder, CsvOfEveryStatementOfTheFolder) {
    SummaryOptions options;
    options.csv = true;
    EXPECT_EQ(summary(options), 2);
    EXPECT_EQ(out.str(), kFolderCsv);
    EXPECT_EQ(errors.str(), kFolderErrors);
}

// The first part checks the order of different names, the second what happens when two names
// differ only in letter case.
TEST_F(SummaryFolder, SortedByCustomer) {
    SummaryOptions options;
    options.csv = true;
    options.sortByName = true;
    summary(options);
    std::vector<std::string> files;
    std::istringstream records(out.str());
    std::string record;
    // The header record is read and dropped, so that the loop sees statements only.
    std::getline(records, record);
    while (std::getline(records, record)) {
        // The file name is the first field, between the quote at position 0 and the next one. For
        // "ACME.STA" the closing quote is at 9, so 8 characters are taken from position 1. The CR
        // that getline leaves at the end of the record is never reached.
        files.push_back(record.substr(1, record.find('"', 1) - 1));
    }
    // The statement without a customer name first; the letter case plays no part.
    const std::vector<std::string> expected{"EMPTY.STA", "ACME.STA", "BAKER.STA", "COLE.STA",
                                            "DELTA.STA", "FULL.STA", "HUGE.STA"};
    // By balance HUGE.STA would be first and EMPTY.STA sixth, so this order can come only from the
    // customer names.
    EXPECT_EQ(files, expected);

    // Both files are replaced by statements whose names are equal once the letter case is ignored.
    // Capitals sort before small letters in plain byte order, and 2.00 is the larger balance, so
    // either rule would put BAKER.STA first; ACME.STA must come first instead.
    save("ACME.STA", statementOf("acme supply co.", 1, {}));
    save("BAKER.STA", statementOf("ACME SUPPLY CO.", 2, {}));
    summary(options);
    // This also makes sure that ACME.STA is in the output before the positions of the two names
    // are compared.
    EXPECT_NE(out.str().find("\"ACME.STA\",\"acme supply co.\",0,\"\",1.00"), std::string::npos);
    EXPECT_LT(out.str().find("\"ACME.STA\""), out.str().find("\"BAKER.STA\""));
}

// The same statement is aged a second time with only the clock moved from the folder's usual day,
// 03/31/1989, to 04/30/1989.
TEST_F(SummaryFolder, AgedToTheClocksTodayWithoutAsOf) {
    clock.date = Date{1989, 4, 30};
    SummaryOptions options;
    options.files = {"ACME.STA"};
    options.asOf = std::nullopt;
    // runSummary adds to the streams it is given, so a test that calls it directly has to empty
    // them itself between runs.
    out.str("");
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 0);
    // The title line is 30 characters and its line feed, 31 in all.
    EXPECT_EQ(out.str().substr(0, 31), "Open balances as of 04/30/1989\n");
    // A month later each charge is a column older; the payment still took the oldest first.
    EXPECT_NE(out.str().find("                      $0.00        $0.00       $80.00      "
                             "$150.00      $350.00\n"),
              std::string::npos)
        << out.str();
}

// Each name fails in its own way: a folder, a missing file, a missing folder, an empty name and a
// file with a bad number. The errors come in the order typed, and the two good names around them
// are still summed.
TEST_F(SummaryFolder, TypedFilesThatDoNotLoadAreNamedAndTheRestSummed) {
    SummaryOptions options;
    options.csv = true;
    options.files = {"acme.sta", "OLD", "MISSING.STA", "NOPE/A.STA", "", "BAD.STA", "delta.sta"};
    EXPECT_EQ(summary(options), 2);
    // The empty name leaves nothing between the two colons of its message.
    EXPECT_EQ(errors.str(),
              "quentaro: OLD: not a plain file (error 75)\n"
              "quentaro: MISSING.STA: file not found (error 53)\n"
              "quentaro: NOPE/A.STA: folder not found (error 76)\n"
              "quentaro: : bad file name (error 64)\n"
              "quentaro: BAD.STA: a number out of range (error 6)\n");
    // The first column repeats the name as it was typed, while the file is found whatever its
    // letter case: acme.sta opens ACME.STA.
    EXPECT_EQ(
        out.str(),
        "\"File\",\"Customer\",\"Lines\",\"Last date\",\"Balance\",\"Prior\",\"0-30\","
        "\"31-60\",\"61-90\",\"Over 90\",\"Unread date\",\"Prior unexplained\"\r\n"
        "\"acme.sta\",\"ACME SUPPLY CO.\",5,\"03/20/89\",580.00,0.00,80.00,150.00,200.00,"
        "150.00,\"\",\"\"\r\n"
        "\"delta.sta\",\"DELTA FARMS\",0,\"\",25.00,25.00,0.00,0.00,0.00,0.00,\"\",\"?\"\r\n");

    // With names typed, the rest of the folder is not read: BIG.STA is still there, yet the status
    // is 0. The errors of the run before are gone as well, since summary() starts with empty
    // streams.
    options.files = {"ACME.STA", "DELTA.STA"};
    EXPECT_EQ(summary(options), 0);
    EXPECT_EQ(errors.str(), "");
}

// Three texts are too long for the table: a file name of 15 characters for 12 columns, a customer
// of 54 for 34 and a date of 10 for 8.
TEST_F(SummaryFolder, LongTextsAreCutToTheirColumns) {
    Statement s = statementOf(std::string(54, 'W'), 0, {{"03/01/89", 5}});
    s.lines[1].lineDate = "03/01/1989";  // only a file written elsewhere brings a longer date
    writeStatementFile(dir.path(), "LONGER-NAME.STA", s);
    SummaryOptions options;
    options.files = {"LONGER-NAME.STA"};
    EXPECT_EQ(summary(options), 0);
    // The file name and the date keep one character less than their column and end in ~, so
    // LONGER-NAME.STA becomes LONGER-NAME~ and 03/01/1989 becomes 03/01/1~. The customer is cut at
    // 34 without a mark.
    EXPECT_NE(out.str().find("LONGER-NAME~  " + std::string(34, 'W') +
                             "     1  03/01/1~          $5.00\n"),
              std::string::npos)
        << out.str();
    // A date with a four-digit year is not a MM/DD/YY date, so the charge is counted in 0-30 and
    // marked with *.
    EXPECT_NE(out.str().find("                      $0.00        $5.00*"), std::string::npos);

    // The CSV has no column widths, and the same three texts must come out whole.
    options.csv = true;
    summary(options);
    EXPECT_NE(out.str().find("\"LONGER-NAME.STA\",\"" + std::string(54, 'W') +
                             "\",1,\"03/01/1989\",5.00"),
              std::string::npos);
}

// A folder without statements is not an error: the status is 0 and nothing is written to the
// errors. The two rules then meet with no row between them.
TEST(Summary, EmptyFolderGivesTheHeadingAndZeroTotals) {
    TempDir empty;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
    SummaryOptions options;
    options.asOf = kAsOf;
    EXPECT_EQ(runSummary(options, clock, empty.path(), out, errors), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(out.str(),
              "Open balances as of 03/31/1989\n"
              "\n"
              "FILE          CUSTOMER                           LINES  LAST DATE       BALANCE\n"
              "                      PRIOR         0-30        31-60        61-90      OVER 90\n"
              "----------------------------------------------------------------------------"
              "---\n"
              "----------------------------------------------------------------------------"
              "---\n"
              "TOTAL         0 statements                           0                    $0.00\n"
              "                      $0.00        $0.00        $0.00        $0.00        $0.00\n");

    // In CSV the one line feed is that of the header, as there is no record of totals. The export
    // likewise gives its header alone; its empty list of files stands for the whole folder.
    out.str("");
    options.csv = true;
    EXPECT_EQ(runSummary(options, clock, empty.path(), out, errors), 0);
    const std::string csv = out.str();
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
    out.str("");
    EXPECT_EQ(runExport({}, empty.path(), out, errors), 0);
    EXPECT_EQ(out.str(),
              "\"File\",\"Customer\",\"Item\",\"Date\",\"Invoice\",\"Description\",\"Charge\","
              "\"Credit\",\"Balance\"\r\n");
}

// A statement whose running balance is beyond the number range (two charges of the largest
// double) is named as unreadable with error 6 and adds nothing to the totals; its neighbour
// is still summed. Its balance taken whole would make the total and the aging meaningless.
TEST(Summary, AStatementWithABalanceBeyondTheNumberRangeIsError6) {
    TempDir dir;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
    // The largest double written with all 17 digits, as no save of the program writes it.
    std::string big = statementFileBytes(statementOf("BIG", 0, {{"03/01/89", 7}, {"03/02/89", 8}}));
    // The charges 7 and 8 differ so that each search finds its own line. The text replaced is 6
    // characters long, with CR and LF counting as one each, and the new text puts the line end
    // back.
    for (const char* charge : {",7,0\r\n", ",8,0\r\n"}) {
        big.replace(big.find(charge), 6, ",1.7976931348623157E308,0\r\n");
    }
    writeBytes(dir / "BIG.STA", big);
    writeStatementFile(dir.path(), "SMALL.STA", statementOf("SMALL", 0, {{"03/01/89", 12.5}}));
    // Large amounts whose running balances stay within the range are summed.
    writeStatementFile(dir.path(), "EVEN.STA",
                       statementOf("EVEN", 0, {{"03/01/89", 8.5e307, 8.5e307}}));
    SummaryOptions options;
    options.asOf = kAsOf;
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: BIG.STA: a number out of range (error 6)\n");
    // The count is of SMALL.STA and EVEN.STA only. The charge and the credit of 8.5e307 in
    // EVEN.STA cancel out, so it adds a statement but no amount.
    EXPECT_NE(out.str().find("TOTAL         2 statements"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("$12.50\n"), std::string::npos) << out.str();

    options.csv = true;
    out.str("");
    errors.str("");
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: BIG.STA: a number out of range (error 6)\n");
    EXPECT_EQ(out.str().find("BIG"), std::string::npos);

    out.str("");
    errors.str("");
    // The balance of BIG.STA passes the range only at its second charge. The export must still
    // leave out the whole file, including the lines before that point, and go on to SMALL.STA.
    EXPECT_EQ(runExport({"BIG.STA", "SMALL.STA"}, dir.path(), out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: BIG.STA: a number out of range (error 6)\n");
    for (const std::string text : {"BIG", "Inf", "NaN"}) {
        EXPECT_EQ(out.str().find(text), std::string::npos) << text;
    }
}

// A missing folder differs from an empty one: status 2, the folder named with error 76, and not
// even a heading or a header on the output. The accented letter checks that the path is shown with
// its own bytes.
TEST(Summary, FolderThatCannotBeListedIsNamed) {
    TempDir dir;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
    const fs::path gone = dir.path() / "GON\xc3\x89";
    EXPECT_EQ(runSummary({}, clock, gone, out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: " + gone.string() + ": folder not found (error 76)\n");
    EXPECT_EQ(out.str(), "");
    errors.str("");
    EXPECT_EQ(runExport({}, gone, out, errors), 2);
    EXPECT_EQ(errors.str(), "quentaro: " + gone.string() + ": folder not found (error 76)\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(SummaryFolder, OutputThatCannotBeWrittenIsReported) {
    // The statement itself loads, so status 1 comes from the stream alone. The bad state stays set
    // for the export below, which has to report it in the same way.
    out.setstate(std::ios::badbit);
    SummaryOptions options;
    options.asOf = kAsOf;
    options.files = {"ACME.STA"};
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 1);
    EXPECT_EQ(errors.str(), "quentaro: the output could not be written\n");
    errors.str("");
    EXPECT_EQ(runExport({"ACME.STA"}, dir.path(), out, errors), 1);
    EXPECT_EQ(errors.str(), "quentaro: the output could not be written\n");
}

// The balance runs from the forward amount: 100 + 300 + 200 + 150 + 80 - 250 gives 580, the
// closing balance in the table. A forward record leaves item, date, invoice, charge and credit
// empty, not zero.
TEST_F(SummaryFolder, ExportGivesEveryLineWithItsRunningBalance) {
    EXPECT_EQ(exportLines({"ACME.STA", "delta.sta", "COLE.STA", "MISSING.STA"}), 2);
    EXPECT_EQ(errors.str(), "quentaro: MISSING.STA: file not found (error 53)\n");
    EXPECT_EQ(
        out.str(),
        "\"File\",\"Customer\",\"Item\",\"Date\",\"Invoice\",\"Description\",\"Charge\","
        "\"Credit\",\"Balance\"\r\n"
        "\"ACME.STA\",\"ACME SUPPLY CO.\",,,,\"Balance Forward\",,,100.00\r\n"
        "\"ACME.STA\",\"ACME SUPPLY "
        "CO.\",1,\"12/15/88\",\"A100\",\"WIDGETS\",300.00,0.00,400.00\r\n"
        "\"ACME.STA\",\"ACME SUPPLY "
        "CO.\",2,\"01/20/89\",\"A101\",\"GADGETS\",200.00,0.00,600.00\r\n"
        "\"ACME.STA\",\"ACME SUPPLY CO.\",3,\"02/15/89\",\"A102\",\"SPROCKETS\",150.00,0.00,"
        "750.00\r\n"
        "\"ACME.STA\",\"ACME SUPPLY CO.\",4,\"03/10/89\",\"A103\",\"BOLTS\",80.00,0.00,830.00\r\n"
        "\"ACME.STA\",\"ACME SUPPLY CO.\",5,\"03/20/89\",\"\",\"PAYMENT\",0.00,250.00,580.00\r\n"
        "\"delta.sta\",\"DELTA FARMS\",,,,\"Balance Forward\",,,25.00\r\n"
        "\"COLE.STA\",\"COLE, M\xc3\x9cLLER & CO.\",,,,\"Balance Forward\",,,40.00\r\n"
        "\"COLE.STA\",\"COLE, M\xc3\x9cLLER & CO.\",1,\"03/01/89\",\"R9\",\"PAYMENT\",0.00,100.00,"
        "-60.00\r\n");
}

// Negative lines show no row on the review screen, but they are lines of the statement and
// their amounts enter the balance: the export lists them.
TEST_F(SummaryFolder, ExportListsNegativeAndBlankLines) {
    // The amounts are taken with their signs: 10 + (-4) is 6, the blank line keeps 6, and a credit
    // of -2.5 raises it to 8.50. The blank line also takes an item number, so the last line is
    // item 3.
    save("NEG.STA", statementOf("N", 10, {{"03/01/89", -4, 0}, {"", 0, 0}, {"03/02/89", 0, -2.5}}));
    EXPECT_EQ(exportLines({"NEG.STA"}), 0);
    EXPECT_NE(out.str().find("\"NEG.STA\",\"N\",,,,\"Balance Forward\",,,10.00\r\n"
                             "\"NEG.STA\",\"N\",1,\"03/01/89\",\"\",\"\",-4.00,0.00,6.00\r\n"
                             "\"NEG.STA\",\"N\",2,\"\",\"\",\"\",0.00,0.00,6.00\r\n"
                             "\"NEG.STA\",\"N\",3,\"03/02/89\",\"\",\"\",0.00,-2.50,8.50\r\n"),
              std::string::npos)
        << out.str();
}

TEST_F(SummaryFolder, ExportWithoutFilesTakesTheFolder) {
    EXPECT_EQ(exportLines({}), 2);
    EXPECT_EQ(errors.str(), kFolderErrors);
    // The header, then a balance forward record and the lines of each of the seven statements.
    const int lines = 5 + 3 + 1 + 0 + 0 + 36 + 1;
    // The 46 lines are the LINES sum of the TOTAL row in kFolderTable. With the header and seven
    // forward records the output has 54 line feeds; BIG.STA adds none.
    const std::string csv = out.str();
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 7 + lines);
    EXPECT_NE(out.str().find("\"FULL.STA\",\"FULLER BRUSH\",36,\"03/31/89\",\"F36\",\"BRUSHES\","
                             "10.00,5.00,330.00\r\n"),
              std::string::npos);
    // The amount that overflows the table's money picture is exported in full.
    EXPECT_NE(out.str().find("\"HUGE.STA\",\"HUGE HOLDINGS\",1,\"03/30/89\",\"X1\",\"TURBINE\","
                             "12345678.90,0.00,12345678.90\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace quentaro::testing

namespace quentaro::testing {
namespace {

// A backup beside a statement is no customer; two statements of one customer are both summed
// and named together as a possible copy, a note that changes no status.
TEST_F(SummaryFolder, BackupsArePassedOverAndCopiesNamed) {
    // The backups are exact copies of a good statement. If one of them were read, it would bring a
    // record of its own and a note on copies, so unchanged output proves that the name alone shuts
    // them out, in any letter case shown here.
    const std::string baker = readBytes(dir / "BAKER.STA");
    for (const char* backup : {"BAKERB01.BAK", "baker.bak", "BAKER.STA.Bak", "BAKER.STA~"}) {
        writeBytes(dir / backup, baker);
    }
    SummaryOptions options;
    options.csv = true;
    EXPECT_EQ(summary(options), 2);  // BIG.STA, as before
    EXPECT_EQ(errors.str(), kFolderErrors);
    EXPECT_EQ(out.str(), kFolderCsv);

    // The same customer and address under another name, blanks at the ends aside.
    Statement copy = statementOf("BAKER & SONS  ", 7, {});
    // The blank in front of the street and those after the name are left out of the comparison.
    // The balance plays no part in it either: 7.00 here, 210.00 in BAKER.STA.
    copy.customerStreet = " 1 MAIN ST";
    save("BAKER2.STA", copy);
    // Another street: another customer of the same name.
    Statement other = statementOf("BAKER & SONS", 3, {});
    other.customerStreet = "9 MILL LANE";
    save("BAKER3.STA", other);
    out.str("");
    errors.str("");
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 2);
    // The note comes before the error on BIG.STA, and that error alone accounts for status 2.
    // BAKER3.STA is not in the note, because the address must match as well as the name.
    EXPECT_EQ(errors.str(),
              "quentaro: BAKER.STA and BAKER2.STA hold the same customer and address: one may be a "
              "copy of the other (both are read)\n" +
                  std::string(kFolderErrors));
    // The note takes nothing out: the possible copy and the customer of the other street both keep
    // their records.
    EXPECT_NE(out.str().find("\"BAKER2.STA\""), std::string::npos);
    EXPECT_NE(out.str().find("\"BAKER3.STA\""), std::string::npos);
    // Named on the command line, the statements are what the user chose: no note.
    options.files = {"BAKER.STA", "BAKER2.STA"};
    out.str("");
    errors.str("");
    EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 0);
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace quentaro::testing
