// The CSV the program writes and reads: texts that a spreadsheet would run are guarded, and
// the reader takes what spreadsheets and the export write.
#include "batch/csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quentaro {
namespace {

TEST(Csv, TextsThatASpreadsheetWouldRunAreGuardedAndComeBack) {
    struct Case {
        std::string text;
        std::string written;  // the field as written, without its quotes
    };
    const Case cases[] = {
        {"=1+1", "'=1+1"},
        {"+15 EXTRA", "'+15 EXTRA"},
        {"-5% DISCOUNT", "'-5% DISCOUNT"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tTAB", "'\tTAB"},
        {"\rCR", "'\rCR"},
        {"'TIS THE SEASON", "''TIS THE SEASON"},
        {"'=1+1", "''=1+1"},
        {"'", "''"},
        {"ACME = 1", "ACME = 1"},
        {"03/01/89", "03/01/89"},
        {"", ""},
        {"O\"BRIEN", "O\"\"BRIEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        CsvWriter csv(out);
        csv.text(c.text);
        csv.amount(-60);
        csv.endRecord();
        // Amounts are numbers and never guarded, the negative ones neither.
        EXPECT_EQ(out.str(), "\"" + c.written + "\",-60.00\r\n");
        EXPECT_EQ(unguardedCsvText(guardedCsvText(c.text)), c.text);
    }
    // A field from elsewhere keeps an apostrophe that guards nothing.
    EXPECT_EQ(unguardedCsvText("'TIS"), "'TIS");
    EXPECT_EQ(unguardedCsvText("'-5"), "-5");
}

TEST(Csv, ReaderTakesWhatSpreadsheetsWrite) {
    struct Case {
        std::string bytes;
        std::vector<std::vector<std::string>> records;
        std::vector<int> lines;  // the line each record begins on
        bool unclosed = false;
    };
    const Case cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"\"x, y\",\"say \"\"hi\"\"\"\n", {{"x, y", "say \"hi\""}}, {1}},
        {"\"two\r\nlines\",z\r\nnext\r\n", {{"two\r\nlines", "z"}, {"next"}}, {1, 3}},
        {"\xEF\xBB\xBF"
         "File,Date\r\n",
         {{"File", "Date"}},
         {1}},
        {",,\r\n\r\n", {{"", "", ""}, {""}}, {1, 2}},
        {"ab\"c\",d\n", {{"ab\"c\"", "d"}}, {1}},
        {"x,\"open,\r\nnever closed", {{"x", "open,\r\nnever closed"}}, {1}, true},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CsvReader reader(c.bytes);
        std::vector<std::vector<std::string>> records;
        std::vector<int> lines;
        while (std::optional<CsvRecord> record = reader.next()) {
            records.push_back(record->fields);
            lines.push_back(record->line);
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.unclosedQuote(), c.unclosed);
    }
}

}  // namespace
}  // namespace quentaro
