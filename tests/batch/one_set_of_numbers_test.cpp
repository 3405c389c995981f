// One set of numbers: on random statements, some of them carried through the archive, the
// closing balance and its aging that the summary's table, its CSV, the mail's text and the
// export's last running balance show agree to the cent.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "batch/csv.h"
#include "batch/mail_statements.h"
#include "batch/summary.h"
#include "devices/storage/files_fixture.h"
#include "model/balance.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "summary_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

constexpr int kStatements = 60;
const Date kJanuary31{2027, 1, 31};

// The closing balance and the five columns of one statement, in cents.
struct Numbers {
    long long balance = 0;
    std::array<long long, kAgingColumns> columns{};
    bool operator==(const Numbers&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Numbers& n) {
    out << n.balance << " [";
    for (long long c : n.columns) {
        out << " " << c;
    }
    return out << " ]";
}

long long cents(double amount) {
    return std::llround(amount * 100);
}

// "$1,234.56", "$-60.00", "1234.56"
long long centsOfText(std::string text) {
    std::string plain;
    for (char c : text) {
        if (c != '$' && c != ',' && c != ' ') {
            plain += c;
        }
    }
    return cents(std::stod(plain));
}

// A random statement of the months before January 31: charges and payments, now and then a
// negative line or a date that does not read.
Statement randomStatement(std::mt19937& random, const std::string& customer, double forward,
                          int month, int fewest) {
    std::uniform_int_distribution<int> count(fewest, 12);
    std::uniform_int_distribution<int> day(1, 28);
    std::uniform_int_distribution<int> amount(1, 50000);
    std::uniform_int_distribution<int> kind(0, 19);
    std::vector<Line> lines;
    for (int i = count(random); i > 0; --i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", month % 12 + 1, day(random),
                      month / 12 % 100);
        const int k = kind(random);
        // Amounts in cents, and some that are not (a third, a tenth of a cent).
        const double value = k == 0 ? amount(random) / 3.0 : amount(random) / 100.0;
        Line line{k == 1 ? "13/45/26" : date, 0, 0};
        if (k < 12) {
            line.charge = value;
        } else if (k < 18) {
            line.credit = value / 2;
        } else {
            (k == 18 ? line.charge : line.credit) = -value / 4;
        }
        lines.push_back(line);
    }
    return statementOf(customer, forward, lines);
}

class OneSetOfNumbers : public ::testing::Test {
  protected:
    OneSetOfNumbers() {
        SetupRecord setup;
        setup.colorScheme = "1";
        setup.companyName = "ACME SUPPLY CO";
        setup.letterheadFlag = "N";
        writeBytes(dir / "STATESET", setupFileBytes(setup, ""));
        std::mt19937 random(20270131);
        std::uniform_int_distribution<int> history(0, 3);
        std::string addresses = "File,Email\r\n";
        fs::create_directories(dir / "archive/2026-11");
        fs::create_directories(dir / "archive/2026-12");
        for (int n = 0; n < kStatements; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "S%03d.STA", n);
            const std::string customer = "CUSTOMER " + std::to_string(n);
            // 0: no archive, a balance forward typed; 1: December's copy; 2, 3: November's
            // and December's.
            const int months = history(random);
            double forward =
                months == 0 ? std::uniform_int_distribution<int>(-500, 900)(random) / 7.0 : 0;
            for (int m = months == 3 ? 2 : months; m >= 1; --m) {
                const int month = monthNumber(2027, 1) - m;
                Statement copy = randomStatement(random, customer, forward, month, 0);
                writeStatementFile(dir / (m == 2 ? "archive/2026-11" : "archive/2026-12"), name,
                                   copy);
                forward = closingBalance(copy);
            }
            // With a line at least, so that the mail has a message for each.
            writeStatementFile(dir.path(), name,
                               randomStatement(random, customer, forward, monthNumber(2027, 1), 1));
            addresses += std::string(name) + ",s" + std::to_string(n) + "@example.com\r\n";
        }
        writeBytes(dir / "EMAIL.CSV", addresses);
        clock.date = kJanuary31;
    }

    std::map<std::string, Numbers> fromCsv() {
        SummaryOptions options;
        options.csv = true;
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 0) << errors.str();
        std::map<std::string, Numbers> numbers;
        const std::string csv = out.str();  // the reader keeps a view of it
        CsvReader reader(csv);
        reader.next();  // the header
        while (std::optional<CsvRecord> record = reader.next()) {
            Numbers& n = numbers[record->fields.at(0)];
            n.balance = centsOfText(record->fields.at(4));
            for (int c = 0; c < kAgingColumns; ++c) {
                n.columns[c] = centsOfText(record->fields.at(5 + static_cast<std::size_t>(c)));
            }
        }
        return numbers;
    }

    std::map<std::string, Numbers> fromTable() {
        SummaryOptions options;
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(runSummary(options, clock, dir.path(), out, errors), 0) << errors.str();
        std::map<std::string, Numbers> numbers;
        std::istringstream lines(out.str());
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("S0", 0) != 0) {
                continue;
            }
            Numbers& n = numbers[line.substr(0, line.find(' '))];
            n.balance = centsOfText(line.substr(line.rfind(' ') + 1));
            std::getline(lines, line);
            std::istringstream amounts(line);
            for (int c = 0; c < kAgingColumns; ++c) {
                std::string amount;
                amounts >> amount;
                amount.erase(amount.find_last_not_of("*?") + 1);
                n.columns[c] = centsOfText(amount);
            }
        }
        return numbers;
    }

    // The closing balance only: the export has no aging.
    std::map<std::string, long long> fromExport() {
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(runExport({}, dir.path(), out, errors), 0) << errors.str();
        std::map<std::string, long long> balances;
        const std::string csv = out.str();  // the reader keeps a view of it
        CsvReader reader(csv);
        reader.next();
        while (std::optional<CsvRecord> record = reader.next()) {
            balances[record->fields.at(0)] = centsOfText(record->fields.at(8));  // the last wins
        }
        return balances;
    }

    std::map<std::string, Numbers> fromMail() {
        MailOptions options;
        options.from = "billing@example.com";
        options.outbox = "out";
        options.asOf = kJanuary31;
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(runMail(options, clock, dir.path(), out, errors), 0) << errors.str();
        std::map<std::string, Numbers> numbers;
        std::istringstream listed(out.str());
        std::string line;
        const char* labels[kAgingColumns] = {"  brought forward:", "  0-30 days:", "  31-60 days:",
                                             "  61-90 days:", "  over 90 days:"};
        while (std::getline(listed, line) && line.find(": out/") != std::string::npos) {
            Numbers& n = numbers[line.substr(0, line.find(':'))];
            std::istringstream message(readBytes(dir / line.substr(line.find("out/"))));
            std::string text;
            while (std::getline(message, text)) {
                if (text.rfind("Closing balance:", 0) == 0) {
                    n.balance = centsOfText(text.substr(16));
                }
                for (int c = 0; c < kAgingColumns; ++c) {
                    if (text.rfind(labels[c], 0) == 0) {
                        n.columns[c] = centsOfText(text.substr(std::string(labels[c]).size()));
                    }
                }
            }
        }
        return numbers;
    }

    TempDir dir;
    FakeClock clock;
};

TEST_F(OneSetOfNumbers, TheSummaryTheCsvTheMailAndTheExportAgreeToTheCent) {
    const std::map<std::string, Numbers> csv = fromCsv();
    ASSERT_EQ(csv.size(), std::size_t{kStatements});
    EXPECT_EQ(fromTable(), csv);
    EXPECT_EQ(fromMail(), csv);
    const std::map<std::string, long long> exported = fromExport();
    ASSERT_EQ(exported.size(), csv.size());
    int carried = 0;
    for (const auto& [file, numbers] : csv) {
        SCOPED_TRACE(file);
        EXPECT_EQ(exported.at(file), numbers.balance);
        // The columns add up to the balance, within a cent for each column's rounding.
        long long sum = 0;
        for (long long column : numbers.columns) {
            sum += column;
        }
        EXPECT_LE(std::llabs(sum - numbers.balance), 2) << numbers;
        carried += numbers.columns[kDays31To60] + numbers.columns[kDays61To90] > 0 ? 1 : 0;
    }
    // The archive carried older charges into many of them.
    EXPECT_GT(carried, kStatements / 4);
}

}  // namespace
}  // namespace quentaro::testing
