#include "batch/aging.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <tuple>

#include "model/balance.h"
#include "model/calendar.h"

namespace quentaro {

namespace {

std::chrono::sys_days dayOf(const Date& date) {
    using namespace std::chrono;
    return sys_days{year{date.year} / month{static_cast<unsigned>(date.month)} /
                    day{static_cast<unsigned>(date.day)}};
}

bool isLater(const Date& a, const Date& b) {
    return std::tie(a.year, a.month, a.day) > std::tie(b.year, b.month, b.day);
}

// Whether item a is younger than item b, so that payments reach it after b: a dated item is
// younger than PRIOR (and a cent left over younger than what the archive does not explain);
// of two dated items the later date, on one day the month's own before a carried one, the
// later archive month, the later line.
bool isYounger(const OpenItem& a, const OpenItem& b) {
    const bool aPrior = a.kind == OpenItem::Prior;
    const bool bPrior = b.kind == OpenItem::Prior;
    if (aPrior || bPrior) {
        return aPrior && bPrior ? !a.unexplained && b.unexplained : bPrior;
    }
    if (isLater(a.date, b.date) || isLater(b.date, a.date)) {
        return isLater(a.date, b.date);
    }
    if (a.kind != b.kind) {
        return a.kind == OpenItem::Own;
    }
    return a.month != b.month ? a.month > b.month : a.line > b.line;
}

// The youngest `amount` of the items (sorted youngest first), each cut to what is left. What
// rounding leaves over when the items are added in another order than the running balance adds
// them is one more part of the oldest item taken (or, with no item at all, of the day given).
std::vector<OpenItem> youngestPart(const std::vector<OpenItem>& items, double amount,
                                   const Date& fallbackDay) {
    std::vector<OpenItem> open;
    if (!(amount > 0)) {
        return open;
    }
    double left = amount;
    for (const OpenItem& item : items) {
        if (!(left > 0)) {
            break;
        }
        open.push_back(item);
        open.back().amount = std::min(item.amount, left);
        left -= open.back().amount;
    }
    if (left > 0) {
        OpenItem rest;
        if (open.empty()) {
            rest.date = fallbackDay;
        } else {
            rest = open.back();
        }
        rest.amount = left;
        open.push_back(rest);
    }
    return open;
}

}  // namespace

int daysBetween(const Date& date, const Date& asOf) {
    return static_cast<int>((dayOf(asOf) - dayOf(date)).count());
}

int monthNumber(int year, int month) {
    return year * 12 + month - 1;
}

int monthNumber(const Date& day) {
    return monthNumber(day.year, day.month);
}

Date lastDayOfMonth(int month) {
    using namespace std::chrono;
    const year_month_day_last last{year{month / 12} / std::chrono::month{unsigned(month % 12 + 1)} /
                                   std::chrono::last};
    return Date{month / 12, month % 12 + 1, static_cast<int>(unsigned(last.day()))};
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

StatementCharges statementCharges(Statement& statement, const Date& undatedDay) {
    StatementCharges own;
    own.undatedDay = undatedDay;
    own.balanceForward = statement.balanceForward;
    const int count = std::clamp(statement.lineCount, 0, kMaxLines);
    computeRunningBalances(statement);
    own.closingBalance = count == 0 ? statement.balanceForward : finalBalance(statement);
    for (int i = 1; i <= count; ++i) {
        const TransactionLine& line = statement.lines[i];
        const double owed = (line.lineCharge > 0 ? line.lineCharge : 0) +
                            (line.lineCredit < 0 ? -line.lineCredit : 0);
        if (owed <= 0) {
            continue;
        }
        OpenItem charge;
        charge.amount = owed;
        charge.line = i;
        if (const std::optional<Date> date = readLineDate(line.lineDate)) {
            charge.date = *date;
        } else {
            charge.date = undatedDay;
            charge.unreadDate = true;
            own.unreadDate = true;
        }
        own.charges.push_back(charge);
    }
    return own;
}

std::vector<OpenItem> unexplainedForward(double balanceForward) {
    std::vector<OpenItem> forward;
    if (balanceForward > 0) {
        OpenItem prior;
        prior.amount = balanceForward;
        prior.kind = OpenItem::Prior;
        prior.unexplained = true;
        forward.push_back(prior);
    }
    return forward;
}

std::vector<OpenItem> openItems(const StatementCharges& own, std::vector<OpenItem> forward) {
    // The balance forward's items come youngest first; the month's own charges are sorted and
    // merged into them.
    std::vector<OpenItem> charges = own.charges;
    std::stable_sort(charges.begin(), charges.end(), isYounger);
    std::vector<OpenItem> items;
    items.reserve(forward.size() + charges.size());
    std::merge(charges.begin(), charges.end(), forward.begin(), forward.end(),
               std::back_inserter(items), isYounger);
    return youngestPart(items, own.closingBalance, own.undatedDay);
}

std::vector<OpenItem> carriedForward(std::vector<OpenItem> open, int month, double balanceForward) {
    // Carried, the copy's own charges keep their places among the items, youngest first: of
    // one day they are younger than those of older months, as they were than carried ones.
    double sum = 0;
    for (OpenItem& item : open) {
        if (item.kind == OpenItem::Own) {
            item.kind = OpenItem::Carried;
            item.month = month;
        }
        sum += item.amount;
    }
    if (sum > balanceForward) {
        return youngestPart(open, balanceForward, lastDayOfMonth(month));
    }
    if (sum < balanceForward) {
        OpenItem cent;
        cent.kind = OpenItem::Prior;
        cent.amount = balanceForward - sum;
        open.insert(std::find_if(open.begin(), open.end(),
                                 [](const OpenItem& item) {
                                     return item.kind == OpenItem::Prior && item.unexplained;
                                 }),
                    cent);
    }
    return open;
}

bool showsAsACent(double amount) {
    return std::abs(amount) >= 0.005;
}

Aging agingOf(const StatementCharges& own, const std::vector<OpenItem>& open, const Date& asOf) {
    Aging aging;
    aging.closingBalance = own.closingBalance;
    aging.unreadDate = own.unreadDate;
    if (!(own.closingBalance > 0)) {
        aging.columns[kDays0To30] = own.closingBalance;
        return aging;
    }
    for (const OpenItem& item : open) {
        const bool prior = item.kind == OpenItem::Prior;
        const AgingColumn column = prior ? kPrior : agingColumnOfAge(daysBetween(item.date, asOf));
        aging.columns[column] += item.amount;
        if (showsAsACent(item.amount)) {
            aging.priorUnexplained = aging.priorUnexplained || (prior && item.unexplained);
            aging.carriedUnreadDate =
                aging.carriedUnreadDate || (item.kind == OpenItem::Carried && item.unreadDate);
        }
    }
    return aging;
}

Aging ageStatement(Statement& statement, const Date& asOf, std::vector<OpenItem> forward) {
    const StatementCharges own = statementCharges(statement, asOf);
    return agingOf(own, openItems(own, std::move(forward)), asOf);
}

}  // namespace quentaro
