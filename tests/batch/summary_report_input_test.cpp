// The report of --summary --pdf on what a folder may hold: no statements, a long name of PC
// box-drawing characters, balances in their overflow form, a credit balance, nothing owed; and
// on random folders, whose amounts in the report are those of --summary --csv.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "batch/csv.h"
#include "batch/report_fixture.h"

namespace quentaro::testing {
namespace {

// The terminal's UTF-8 of a box-drawing or shade character as the report draws it.
std::string asTheReportDrawsIt(std::string text) {
    const std::pair<const char*, const char*> standIns[] = {
        {"\u2554", "+"}, {"\u2557", "+"}, {"\u255a", "+"}, {"\u255d", "+"}, {"\u2550", "="},
        {"\u2502", "|"}, {"\u2500", "-"}, {"\u2591", "#"}, {"\u2592", "#"}, {"\u2593", "#"}};
    for (const auto& [shown, drawn] : standIns) {
        for (std::size_t at = text.find(shown); at != std::string::npos; at = text.find(shown)) {
            text.replace(at, std::string(shown).size(), drawn);
        }
    }
    return text;
}

std::string pageOneText(const fs::path& file) {
    return run("pdftotext -f 1 -l 1 " + quoted(file) + " -");
}

// The amounts the charts write on the first page: the aging chart's (left) or the largest
// balances' (right), in reading order.
std::vector<std::string> chartAmounts(const fs::path& file, bool aging) {
    std::vector<Word> found;
    for (const Word& word : words(file)) {
        if (word.page == 1 && word.line < 34 && (word.column < 44) == aging &&
            (word.text[0] == '$' || word.text[0] == '%')) {
            found.push_back(word);
        }
    }
    // The buckets from the left, the balances from the top.
    std::stable_sort(found.begin(), found.end(), [aging](const Word& a, const Word& b) {
        return aging ? a.xMin + a.xMax < b.xMin + b.xMax : a.yMin < b.yMin;
    });
    std::vector<std::string> amounts;
    for (const Word& word : found) {
        amounts.push_back(word.text);
    }
    return amounts;
}

// No statements: a report that says so, one page, no bar, status 0.
TEST_F(ReportFolder, NoStatements) {
    const TerminalTable shown = terminal();
    EXPECT_EQ(report(), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(pdfInfo(file()).pages, 1);
    EXPECT_EQ(joined(reportTablePages(file(), shown.heading)), shown.body);
    EXPECT_NE(shown.body[1].find("0 statements"), std::string::npos) << shown.body[1];
    EXPECT_NE(pageOneText(file()).find("\nNothing is owed.\n"), std::string::npos);
    EXPECT_TRUE(reportBars(file(), true).empty());
    EXPECT_TRUE(reportBars(file(), false).empty());
    EXPECT_EQ(chartAmounts(file(), true), std::vector<std::string>(5, "$0.00"));
}

// A customer of 54 characters with PC box-drawing characters: the table's 34 columns of it, the
// chart's name cut with "...", both as the report draws those characters.
TEST_F(ReportFolder, ALongNameOfBoxDrawingCharacters) {
    const std::string name =
        "\xc9\xcd\xcd\xcd\xbb KING'S \xb3 CROSS \xc4\xc4 HARDWARE \xb0\xb1\xb2 AND GARDEN SUPPLY";
    ASSERT_EQ(name.size(), 54u);
    save("KING.STA", statementOf(name, 0, {{"03/01/89", 75}}));
    const TerminalTable shown = terminal();
    EXPECT_EQ(report(), 0);
    std::vector<std::string> expected;
    for (const std::string& line : shown.body) {
        expected.push_back(asTheReportDrawsIt(line));
    }
    EXPECT_EQ(joined(reportTablePages(file(), shown.heading)), expected);
    EXPECT_NE(expected[0].find("  +===+ KING'S | CROSS -- HARDWARE #  "), std::string::npos)
        << expected[0];
    EXPECT_NE(pageOneText(file()).find("\n+===+ KING'S | CROSS -- HARDWARE ### AND GARDE...\n"),
              std::string::npos)
        << pageOneText(file());
}

// Balances in their overflow form: the rows' and the totals' texts, a total beyond the number
// range drawn to the chart's edge, the finite ones in proportion below it.
TEST_F(ReportFolder, BalancesInTheirOverflowForm) {
    save("HUGE.STA", statementOf("HUGE HOLDINGS", 0, {{"03/30/89", 12345678.9}}));
    save("VAST1.STA", statementOf("VAST ONE", 9.9e307, {}));
    save("VAST2.STA", statementOf("VAST TWO", 9.9e307, {}));
    const TerminalTable shown = terminal();
    EXPECT_EQ(report(), 0);
    EXPECT_EQ(joined(reportTablePages(file(), shown.heading)), shown.body);
    const std::string beyond = "%1.797693134862316E+308";
    EXPECT_EQ(chartAmounts(file(), true),
              (std::vector<std::string>{beyond, "%12345678.9", "$0.00", "$0.00", "$0.00"}));
    EXPECT_EQ(chartAmounts(file(), false),
              (std::vector<std::string>{"%9.900000000000001E+307", "%9.900000000000001E+307",
                                        "%12345678.9"}));
    const std::vector<Bar> aging = reportBars(file(), true);
    ASSERT_EQ(aging.size(), 2u);
    EXPECT_GT(aging[0].height, aging[1].height + 10);
    EXPECT_NEAR(aging[1].height, aging[0].height * 0.8, 0.01);
    const std::vector<Bar> largest = reportBars(file(), false);
    ASSERT_EQ(largest.size(), 3u);
    EXPECT_NEAR(largest[0].width, largest[1].width, 0.01);
    EXPECT_NEAR(largest[2].width, largest[0].width * 12345678.9 / 9.9e307, 0.01);
}

// A credit balance: its bucket's total below the axis, the customer not among the largest.
TEST_F(ReportFolder, ACreditBalance) {
    save("COLE.STA", statementOf("COLE", 40, {{"03/01/89", 0, 100}}));
    save("DELTA.STA", statementOf("DELTA FARMS", 25, {}));
    EXPECT_EQ(report(), 0);
    EXPECT_EQ(chartAmounts(file(), true),
              (std::vector<std::string>{"$25.00", "$-60.00", "$0.00", "$0.00", "$0.00"}));
    EXPECT_EQ(chartAmounts(file(), false), std::vector<std::string>{"$25.00"});
    const std::vector<Bar> aging = reportBars(file(), true);
    ASSERT_EQ(aging.size(), 2u);
    EXPECT_NEAR(aging[1].top(), aging[0].y, 0.01);  // the credit hangs from the axis
    EXPECT_NEAR(aging[1].height, aging[0].height * 60 / 25, 0.01);
    EXPECT_NE(aging[1].r, aging[0].r);  // in the colour of a credit
    EXPECT_EQ(reportBars(file(), false).size(), 1u);
}

// Every balance zero: no bar, every amount written, "Nothing is owed.". So also where a balance
// is zero but for the noise of binary sums (.1 + .2 - .3 is 5.6E-17), which shows as $0.00: it
// neither sets the scale of a bar nor is a balance owed.
TEST_F(ReportFolder, EveryBalanceZero) {
    save("ACME.STA", statementOf("ACME", 0, {}));
    save("BAKER.STA", statementOf("BAKER", 50, {{"03/01/89", 0, 50}}));
    save("COLE.STA", statementOf("COLE", 0, {{"03/01/89", 80}, {"03/02/89", 0, 80}}));
    save("DELTA.STA",
         statementOf("DELTA", 0, {{"03/01/89", 0.1}, {"03/01/89", 0.2}, {"03/02/89", 0, 0.3}}));
    EXPECT_EQ(report(), 0);
    EXPECT_TRUE(reportBars(file(), true).empty());
    EXPECT_TRUE(reportBars(file(), false).empty());
    EXPECT_EQ(chartAmounts(file(), true), std::vector<std::string>(5, "$0.00"));
    EXPECT_NE(pageOneText(file()).find("\nNothing is owed.\n"), std::string::npos);
}

// A statement of random lines: dates of every age, some that do not read or lie after the
// as-of day, charges and credits in cents, some negative, some beyond the money picture.
class RandomFolder {
  public:
    explicit RandomFolder(unsigned seed) : random_(seed) {}

    Statement statement() {
        std::vector<Line> lines(pick(0, kMaxLines));
        for (Line& line : lines) {
            line.date = date();
            line.charge = chance(60) ? amount() : 0;
            line.credit = chance(35) ? amount() : 0;
        }
        return statementOf(name(), chance(30) ? amount() : 0, lines);
    }

    std::string fileName() {
        std::string name;
        for (int i = pick(1, 8); i > 0; --i) {
            name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[pick(0, 35)];
        }
        return name + ".STA";
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  private:
    bool chance(int percent) { return pick(1, 100) <= percent; }

    std::string date() {
        if (chance(8)) {
            const char* unread[] = {"13/45/99", "", "1/2/3", "03-01-89", "02/30/89"};
            return unread[pick(0, 4)];
        }
        return daysBeforeAsOf(pick(-10, 200));
    }

    // Cents, mostly small, some beyond the money picture, some negative.
    double amount() {
        const int kind = pick(1, 20);
        const double cents = kind == 1   ? pick(100000000, 999999999) * 10.0
                             : kind == 2 ? -pick(1, 500000)
                                         : pick(0, 500000);
        return cents / 100;
    }

    std::string name() {
        const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ &.,'-\x8e\x99\x9a\xe1\x81";
        std::string text;
        for (int i = pick(0, 40); i > 0; --i) {
            text += letters[static_cast<std::size_t>(pick(0, int(letters.size()) - 1))];
        }
        return text;
    }

    std::mt19937 random_;
};

// A money text as the CSV writes its amount: the digits without "$", the groups' commas and the
// overflow form's "%", rounded to two places on the decimal digits, half away from zero.
std::string asCsvAmount(std::string text) {
    std::string digits;
    for (char c : text) {
        if (c != '$' && c != ',' && c != '%') {
            digits += c;
        }
    }
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) {
        digits.erase(0, 1);
    }
    std::size_t point = digits.find('.');
    if (point == std::string::npos) {
        point = digits.size();
        digits += '.';
    }
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1) + "000";
    if (whole.empty()) {
        whole = "0";
    }
    std::string cents = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        for (std::size_t i = cents.size(); i-- > 0;) {
            if (cents[i] != '9') {
                ++cents[i];
                break;
            }
            cents[i] = '0';
            if (i == 0) {
                cents.insert(0, "1");
            }
        }
    }
    return (negative ? "-" : "") + cents.substr(0, cents.size() - 2) + "." +
           cents.substr(cents.size() - 2);
}

// A statement as the report's table shows it, in the CSV's words.
struct ShownRow {
    std::string file;
    std::string balance;
    std::vector<std::string> aging;
    bool unread = false;
    bool priorUnexplained = false;
    bool operator==(const ShownRow&) const = default;
};

// The words of a line of the table; amounts that pdftotext joins where a line wider than the
// page was narrowed are parted again at their "$" or "%".
std::vector<std::string> tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> found;
    for (std::string token; in >> token;) {
        for (std::size_t at = token.find_first_of("$%", 1); at != std::string::npos;
             at = token.find_first_of("$%", 1)) {
            found.push_back(token.substr(0, at));
            token.erase(0, at);
        }
        found.push_back(token);
    }
    return found;
}

// The statements of the report's table, from its first line to the rule above the totals.
std::vector<ShownRow> reportRows(const std::vector<std::string>& table) {
    std::vector<ShownRow> rows;
    for (std::size_t i = 0; i + 1 < table.size() && !table[i].starts_with("---"); i += 2) {
        ShownRow row;
        row.file = tokens(table[i]).front();
        row.balance = asCsvAmount(tokens(table[i]).back());
        for (std::string amount : tokens(table[i + 1])) {
            if (amount.back() == '*') {
                row.unread = true;
                amount.pop_back();
            }
            if (amount.back() == '?') {
                row.priorUnexplained = true;
                amount.pop_back();
            }
            row.aging.push_back(asCsvAmount(amount));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<ShownRow> csvRows(const std::string& csv) {
    CsvReader reader(csv);
    reader.next();  // the header
    std::vector<ShownRow> rows;
    while (const std::optional<CsvRecord> record = reader.next()) {
        const std::vector<std::string>& f = record->fields;
        if (f.size() != 12) {
            ADD_FAILURE() << "a record of " << f.size() << " fields";
            continue;
        }
        rows.push_back({f[0], f[4], {f[5], f[6], f[7], f[8], f[9]}, f[10] == "*", f[11] == "?"});
    }
    return rows;
}

// On random folders the report shows the amounts of --summary --csv, statement by statement in
// the same order, and its charts the totals of its table and the largest balances of the CSV.
TEST_F(ReportFolder, TheAmountsOfTheCsvOnRandomFolders) {
    // What the folders held: amounts in the overflow form, credits, unread dates, many pages.
    std::string seen;
    int mostPages = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        for (const std::string& name : entryNames(dir.path())) {
            if (name != kSetupFileName) {
                fs::remove(dir / name);
            }
        }
        RandomFolder folder(seed);
        for (int i = folder.pick(0, 70); i > 0; --i) {
            save(folder.fileName(), folder.statement());
        }
        SummaryOptions options;
        options.sortByName = seed % 2 == 0;
        options.csv = true;
        std::ostringstream csv;
        std::ostringstream ignored;
        options.asOf = kAsOf;
        ASSERT_EQ(runSummary(options, clock, dir.path(), csv, ignored), 0) << ignored.str();
        const std::vector<ShownRow> expected = csvRows(csv.str());
        options.csv = false;
        const TerminalTable shown = terminal(options);

        ASSERT_EQ(report(options), 0) << errors.str();
        const std::vector<std::string> table = joined(reportTablePages(file(), shown.heading));
        ASSERT_EQ(reportRows(table), expected);
        for (const std::string& line : table) {
            seen += line;
        }
        mostPages = std::max(mostPages, pdfInfo(file()).pages);

        // The aging chart writes the totals line of the table; the largest balances are the
        // CSV's, largest first, ties in its order.
        const std::vector<std::string> totals = tokens(table[expected.size() * 2 + 2]);

        EXPECT_EQ(chartAmounts(file(), true), totals);
        std::vector<std::size_t> owing;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (std::stod(expected[i].balance) > 0) {
                owing.push_back(i);
            }
        }
        std::stable_sort(owing.begin(), owing.end(), [&](std::size_t a, std::size_t b) {
            return std::stod(expected[a].balance) > std::stod(expected[b].balance);
        });
        owing.resize(std::min<std::size_t>(owing.size(), 10));
        std::vector<std::string> largest;
        for (std::size_t i : owing) {
            largest.push_back(tokens(table[2 * i]).back());
        }
        EXPECT_EQ(chartAmounts(file(), false), largest);
    }
    for (const char* kind : {"%", "$-", "*"}) {
        EXPECT_NE(seen.find(kind), std::string::npos) << kind;
    }
    EXPECT_GE(mostPages, 3);
}

}  // namespace
}  // namespace quentaro::testing
