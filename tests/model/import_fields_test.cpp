// The fields of an import row as spreadsheets write them: dates in their forms, amounts with
// "$", thousands commas and binary noise, and a CSV whose lines end with CR alone.
#include "model/import_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quentaro {
namespace {

using Kind = ImportedDate::Kind;

TEST(ImportedDate, TheFormsOfASpreadsheetBecomeMMDDYY) {
    struct Case {
        const char* field;
        const char* stored;
    };
    const Case cases[] = {
        {"12/05/26", "12/05/26"},
        {"1/2/26", "01/02/26"},
        {"1/2/2026", "01/02/26"},
        {"12/05/2026", "12/05/26"},
        {"2026-12-05", "12/05/26"},
        {"2026/12/05", "12/05/26"},
        {"2026-2-5", "02/05/26"},
        {"2026/12/05 00:00", "12/05/26"},
        {"2026/12/05 00:00:00", "12/05/26"},
        {"12/5/26 0:00", "12/05/26"},
        {"2026-12-05 0:00:00", "12/05/26"},
        {"02/29/00", "02/29/00"},  // 2000 is a leap year
        {"2/29/1980", "02/29/80"},
        {"01/01/1980", "01/01/80"},
        {"12/31/2079", "12/31/79"},
        {"03/31/89", "03/31/89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ImportedDate date = readImportedDate(c.field);
        EXPECT_EQ(date.kind, Kind::Date);
        EXPECT_EQ(date.text, c.stored);
        EXPECT_EQ(date.refusal, nullptr);
    }
}

TEST(ImportedDate, AFormThatNamesNoRealDayIsRefused) {
    struct Case {
        const char* field;
        const char* refusal;
    };
    const Case cases[] = {
        {"13/45/26", kDateNoDay},
        {"2026-02-29", kDateNoDay},
        {"02/29/23", kDateNoDay},
        {"04/31/26", kDateNoDay},
        {"00/10/26", kDateNoDay},
        {"2026/12/00", kDateNoDay},
        {"2026-13-01 00:00", kDateNoDay},
        {"12/31/1979", kDateYearOutside},
        {"1/1/2080", kDateYearOutside},
        {"1900-02-28", kDateYearOutside},
        {"0000/01/01", kDateYearOutside},
        {"2026-12-05 10:30", kDateTimeOfDay},
        {"2026-12-05 00:00:01", kDateTimeOfDay},
        {"12/05/26 12:00", kDateTimeOfDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ImportedDate date = readImportedDate(c.field);
        EXPECT_EQ(date.kind, Kind::Refused);
        ASSERT_NE(date.refusal, nullptr);
        EXPECT_EQ(std::string(date.refusal), c.refusal);
        EXPECT_EQ(date.text, "");
    }
}

// Whatever is no form of a date is kept as the entry keeps a typed date, for the import to
// check as a text; "1/2/3" has a one-digit year, which no form has.
TEST(ImportedDate, AnyOtherTextIsKeptAsItIs) {
    for (const char* field : {"Payment",
                              "Jan 5",
                              "",
                              " ",
                              "        ",
                              "1/2/3",
                              "12-05-26",
                              "1/2/345",
                              "123/4/56",
                              "20261/2/3",
                              "2026-12-5x",
                              "2026/12/05T00:00",
                              "12/05/26 ",
                              " 12/05/26",
                              "2026-12-05 0",
                              "12/05/26 00:00:0",
                              "12/05/26  00:00",
                              "1//2",
                              "/1/2",
                              "12/05-26",
                              "2026-12/05",
                              "12/05/26/",
                              "2026-123-1",
                              "12/05/026",
                              "Ma 5/1/26",
                              "A very long text of many words"}) {
        SCOPED_TRACE(field);
        const ImportedDate date = readImportedDate(field);
        EXPECT_EQ(date.kind, Kind::Kept);
        EXPECT_EQ(date.text, field);
        EXPECT_EQ(date.refusal, nullptr);
    }
}

std::string hex(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

TEST(ImportedAmount, WhatTheTypedRuleTakesAndWhatSpreadsheetsWrite) {
    struct Case {
        const char* field;
        double value;
    };
    const Case cases[] = {
        // The typed rule, as it takes them.
        {"", 0},
        {"  ", 0},
        {"1250", 1250},
        {"1250.00", 1250},
        {"0.125", 0.125},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"&H10", 16},
        {"+5", 5},
        {" 7\t", 7},
        {"1.005", 1.005},  // half a cent is no noise
        {"1.0000001", 1.0000001},
        {"0.1250000001", 0.1250000001},
        {"0.010000011", 0.010000011},
        // A dollar sign, groups of three.
        {"$5.00", 5},
        {"$.5", 0.5},
        {"1,250", 1250},
        {"1,250.00", 1250},
        {"$1,250.00", 1250},
        {"1,234,567.89", 1234567.89},
        {"$1,234.125", 1234.125},
        // Binary noise within a millionth of a cent: the whole cent.
        {"61.380000000000000001", 61.38},
        {"0.30000000000000004", 0.3},
        {"2.999999999", 3},
        {"9.9999999999", 10},
        {"1.000000001", 1},
        {"0.01000001", 0.01},
        {"0.000000001", 0},
        {"$1,234.5000000000000001", 1234.5},
        {"99999999999999999.999999999", 1e17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ImportedAmount amount = readImportedAmount(c.field);
        ASSERT_TRUE(amount.value.has_value());
        EXPECT_EQ(hex(*amount.value), hex(c.value));
        EXPECT_EQ(amount.refusal, nullptr);
    }
}

TEST(ImportedAmount, RefusedWithTheTypedRulesReasons) {
    struct Case {
        const char* field;
        const char* refusal;
    };
    const Case cases[] = {
        {"-5", kAmountNotPlain},
        {"$-5", kAmountNotPlain},
        {"-$5", kAmountNotPlain},
        {"-0.30000000000000004", kAmountNotPlain},
        {"1,25,000", kAmountNotPlain},
        {"12,50", kAmountNotPlain},
        {"1,2345", kAmountNotPlain},
        {"1234,567", kAmountNotPlain},
        {",250", kAmountNotPlain},
        {"1,,250", kAmountNotPlain},
        {"1,250,", kAmountNotPlain},
        {"1.250,00", kAmountNotPlain},
        {"1 250", kAmountNotPlain},
        {"$", kAmountNotPlain},
        {"$ 5", kAmountNotPlain},
        {"$$5", kAmountNotPlain},
        {"$1e3", kAmountNotPlain},
        {"12abc", kAmountNotPlain},
        {"5E", kAmountNotPlain},
        {"(5.00)", kAmountNotPlain},
        {".", kAmountNotPlain},
        {"1E400", kAmountOutOfRange},
        {"1E-400", kAmountOutOfRange},
        {"9E307", kAmountOutOfRange},
        {"1234567890123456789", kAmountOutOfRange},
        {"$1,234,567,890,123,456,789", kAmountOutOfRange},
        {"61.38123456789012345678", kAmountOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ImportedAmount amount = readImportedAmount(c.field);
        EXPECT_FALSE(amount.value.has_value());
        ASSERT_NE(amount.refusal, nullptr);
        EXPECT_EQ(std::string(amount.refusal), c.refusal);
    }
}

TEST(CsvLineEnds, CrAloneIsToldFromCrLfAndLf) {
    struct Case {
        const char* bytes;
        bool crAlone;
    };
    const Case cases[] = {
        {"File,Date\r1,2\r", true},
        {"File,Date\r", true},
        {"File,Date\r\n1,2\r\n", false},
        {"File,Date\n1,2\n", false},
        {"File,Date", false},
        {"", false},
        {"\"a\rb\",c\n", false},            // a CR in a quoted field is a character
        {"\"a\r\nb\",c\rx", true},          // the first line end outside the quotes counts
        {"a\"b\rc", true},                  // a quote inside a field opens nothing
        {"a,\"b\"\"\r\",c\r", true},        // a doubled quote does not close the field
        {"\xEF\xBB\xBF\"x\ry\"\n", false},  // a quoted field right after the byte order mark
        {"x\ny\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(linesEndWithCrAlone(c.bytes), c.crAlone);
    }
}

}  // namespace
}  // namespace quentaro
