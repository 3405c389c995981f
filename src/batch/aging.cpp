#include "batch/aging.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "model/balance.h"

namespace quentaro {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int twoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::chrono::sys_days dayOf(const Date& date) {
    using namespace std::chrono;
    return sys_days{year{date.year} / month{static_cast<unsigned>(date.month)} /
                    day{static_cast<unsigned>(date.day)}};
}

// An amount owed from one line or from the balance forward.
struct Charge {
    double amount = 0;
    AgingColumn column = kPrior;
    int age = 0;   // days; the balance forward is older than any charge
    int line = 0;  // 0: the balance forward
};

}  // namespace

std::optional<Date> readStatementDate(std::string_view text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') {
        return std::nullopt;
    }
    for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
        if (!isDigit(text[at])) {
            return std::nullopt;
        }
    }
    const int yy = twoDigits(text, 6);
    const Date date{yy >= 80 ? 1900 + yy : 2000 + yy, twoDigits(text, 0), twoDigits(text, 3)};
    using namespace std::chrono;
    const year_month_day day{year{date.year}, month{static_cast<unsigned>(date.month)},
                             std::chrono::day{static_cast<unsigned>(date.day)}};
    if (!day.ok()) {
        return std::nullopt;
    }
    return date;
}

int daysBetween(const Date& date, const Date& asOf) {
    return static_cast<int>((dayOf(asOf) - dayOf(date)).count());
}

AgingColumn agingColumnOfAge(int days) {
    if (days <= 30) {
        return kDays0To30;
    }
    if (days <= 60) {
        return kDays31To60;
    }
    return days <= 90 ? kDays61To90 : kDaysOver90;
}

Aging ageStatement(Statement& statement, const Date& asOf) {
    Aging aging;
    const int count = std::clamp(statement.lineCount, 0, kMaxLines);
    computeRunningBalances(statement);
    aging.closingBalance = count == 0 ? statement.balanceForward : finalBalance(statement);

    std::vector<Charge> charges;
    for (int i = 1; i <= count; ++i) {
        const TransactionLine& line = statement.lines[i];
        const double owed = (line.lineCharge > 0 ? line.lineCharge : 0) +
                            (line.lineCredit < 0 ? -line.lineCredit : 0);
        if (owed <= 0) {
            continue;
        }
        Charge charge{owed, kDays0To30, 0, i};
        if (const std::optional<Date> date = readStatementDate(line.lineDate)) {
            charge.age = daysBetween(*date, asOf);
        } else {
            aging.unreadDate = true;
        }
        charge.column = agingColumnOfAge(charge.age);
        charges.push_back(charge);
    }
    // Youngest first; of the same age the later line first.
    std::sort(charges.begin(), charges.end(), [](const Charge& a, const Charge& b) {
        return a.age != b.age ? a.age < b.age : a.line > b.line;
    });
    if (statement.balanceForward > 0) {
        charges.push_back(Charge{statement.balanceForward, kPrior, 0, 0});
    }

    double open = aging.closingBalance;
    if (!(open > 0)) {
        aging.columns[kDays0To30] = open;
        return aging;
    }
    AgingColumn last = kDays0To30;
    for (const Charge& charge : charges) {
        if (!(open > 0)) {
            break;
        }
        const double taken = std::min(charge.amount, open);
        aging.columns[charge.column] += taken;
        open -= taken;
        last = charge.column;
    }
    // What rounding leaves over when the charges are added in another order than the running
    // balance adds them.
    if (open > 0) {
        aging.columns[last] += open;
    }
    return aging;
}

}  // namespace quentaro
