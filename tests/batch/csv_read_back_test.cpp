// The CSV forms read back by an RFC 4180 reader give the numbers the review screen shows.
#include <gtest/gtest.h>

#include "batch/summary_fixture.h"
#include "console/cp437.h"
#include "model/balance.h"
#include "model/numbers.h"

namespace quentaro::testing {
namespace {

using Record = std::vector<std::string>;

// Records of fields: a field is bare (no quote, comma or line end in it) or quoted, with a
// quote inside doubled; every record ends with CR LF. Anything else fails the test.
std::vector<Record> readCsv(const std::string& text) {
    std::vector<Record> records;
    Record record;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string field;
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "a quoted field runs to the end";
                    return records;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            for (; i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n'; ++i) {
                EXPECT_NE(text[i], '"') << "a quote in a bare field at " << i;
                field += text[i];
            }
        }
        record.push_back(field);
        if (i < text.size() && text[i] == ',') {
            ++i;
            if (i == text.size()) {
                ADD_FAILURE() << "the text ends after a comma";
            }
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0) {
            ADD_FAILURE() << "no CR LF after a field at " << i;
            return records;
        }
        i += 2;
        records.push_back(record);
        record.clear();
    }
    return records;
}

// The amount as the review screen's money picture shows it, in the CSV's plain digits; for an
// amount beyond the picture, nothing (the test compares the value instead).
std::optional<std::string> reviewAmount(double value) {
    const std::string money = MoneyFormat(value, kMoney8);
    if (money.find('%') != std::string::npos) {
        return std::nullopt;
    }
    std::string digits;
    for (char c : money) {
        if (c != ' ' && c != '$' && c != ',') {
            digits += c;
        }
    }
    return digits;
}

void expectAmount(const std::string& field, double value) {
    if (const auto shown = reviewAmount(value)) {
        EXPECT_EQ(field, *shown);
    } else {
        EXPECT_NEAR(parseNumber(field), value, 0.005) << field;
    }
}

class CsvReadBack : public SummaryFolder {
  protected:
    CsvReadBack() {
        // A quote inside a customer name comes only from a file written elsewhere, where the
        // name stands unquoted; commas come from the screen.
        Statement s = statementOf("QQQ", 12.5, {{"03/02/89", 7.25, 0, "9\"", "NUTS, BOLTS"}});
        std::string bytes = statementFileBytes(s);
        bytes.replace(bytes.find("\"QQQ\""), 5, "O\"BRIEN");
        writeBytes(dir / "QUOTE.STA", bytes);
    }

    // The statement as the program loads it, with the balances the review screen gives each
    // line as it lists them.
    Statement reviewed(const std::string& file) {
        Statement s;
        readStatementFile(dir.path(), file, s);
        for (int i = 1; i <= s.lineCount; ++i) {
            evaluateLineBalance(s, i);
        }
        s.balanceForward = s.savedBalanceForward;
        return s;
    }
};

TEST_F(CsvReadBack, ExportGivesTheReviewScreensBalances) {
    exportLines({});
    const std::vector<Record> records = readCsv(out.str());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], (Record{"File", "Customer", "Item", "Date", "Invoice", "Description",
                                  "Charge", "Credit", "Balance"}));
    std::size_t r = 1;
    int statements = 0;
    while (r < records.size()) {
        const Record& forward = records[r++];
        ASSERT_EQ(forward.size(), 9u);
        SCOPED_TRACE(forward[0]);
        const Statement s = reviewed(forward[0]);
        ++statements;
        EXPECT_EQ(forward[1], cp437ToUtf8(s.customerName));
        EXPECT_EQ(forward[2], "");
        EXPECT_EQ(forward[5], "Balance Forward");
        expectAmount(forward[8], s.balanceForward);
        for (int i = 1; i <= s.lineCount; ++i) {
            ASSERT_LT(r, records.size());
            const Record& line = records[r++];
            ASSERT_EQ(line.size(), 9u);
            EXPECT_EQ(line[0], forward[0]);
            EXPECT_EQ(line[2], std::to_string(i));
            EXPECT_EQ(line[3], cp437ToUtf8(s.lines[i].lineDate));
            EXPECT_EQ(line[4], cp437ToUtf8(s.lines[i].lineInvoice));
            EXPECT_EQ(line[5], cp437ToUtf8(s.lines[i].lineDescription));
            expectAmount(line[6], s.lines[i].lineCharge);
            expectAmount(line[7], s.lines[i].lineCredit);
            expectAmount(line[8], s.lines[i].lineBalance);
        }
    }
    EXPECT_EQ(statements, 8);
    EXPECT_NE(out.str().find("\"QUOTE.STA\",\"O\"\"BRIEN\",1,\"03/02/89\",\"9'\",\"NUTS, BOLTS\""),
              std::string::npos);
}

TEST_F(CsvReadBack, SummaryGivesTheReviewScreensClosingBalances) {
    SummaryOptions options;
    options.csv = true;
    summary(options);
    const std::vector<Record> records = readCsv(out.str());
    ASSERT_EQ(records.size(), 9u);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& row = records[r];
        ASSERT_EQ(row.size(), 12u);
        SCOPED_TRACE(row[0]);
        const Statement s = reviewed(row[0]);
        EXPECT_EQ(row[1], cp437ToUtf8(s.customerName));
        EXPECT_EQ(row[2], std::to_string(s.lineCount));
        EXPECT_EQ(row[3], s.lineCount > 0 ? s.lines[s.lineCount].lineDate : "");
        // The last balance the review lists; without lines, the balance forward it shows.
        const double closing =
            s.lineCount > 0 ? s.lines[s.lineCount].lineBalance : s.balanceForward;
        expectAmount(row[4], closing);
        double aged = 0;
        for (int c = 5; c < 10; ++c) {
            aged += parseNumber(row[c]);
        }
        EXPECT_NEAR(aged, parseNumber(row[4]), 0.025);
    }
    EXPECT_EQ(records[6][0], "QUOTE.STA");
    EXPECT_EQ(records[6][1], "O\"BRIEN");
}

}  // namespace
}  // namespace quentaro::testing
