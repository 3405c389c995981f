// What is still owed of a statement and how old it is: the one computation of the month-end
// summary, its CSV and the mail. A statement's open items are what its payments leave of its
// balance forward and of its charges; the archive copies of the months before (batch/
// archive_lookup.h) say what a balance forward is made of.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/terminal.h"
#include "model/statement.h"

namespace quentaro {

// Days from the given date to asOf; negative for a date after asOf.
int daysBetween(const Date& date, const Date& asOf);

// A month as one number, year * 12 + month - 1, so that months compare and count; and back.
int monthNumber(const Date& day);
int monthNumber(int year, int month);
// The last day of a month number.
Date lastDayOfMonth(int month);

// The columns of the aging: what is left of the balance forward, then charges by age in days.
enum AgingColumn { kPrior, kDays0To30, kDays31To60, kDays61To90, kDaysOver90 };
inline constexpr int kAgingColumns = 5;

// The column of a charge that is the given number of days old; a date after the as-of day
// counts as 0-30.
AgingColumn agingColumnOfAge(int days);

// One amount still owed, with what ages it.
struct OpenItem {
    enum Kind : std::uint8_t {
        Prior,    // of a balance forward, without a date: older than any charge
        Carried,  // a charge of an archived month, carried in a balance forward
        Own,      // a charge of the statement's own lines
    };
    double amount = 0;
    Kind kind = Own;
    // Carried, Own: the line's date is not a real day; `date` is then the day it is aged from
    // (the as-of day for the statement's own lines, the last day of its month for a carried one).
    bool unreadDate = false;
    // Prior: what the archive does not explain (else a cent left over between the items an
    // archive copy explains and the balance forward).
    bool unexplained = false;
    Date date;      // Carried, Own
    int month = 0;  // Carried: the month number of the archive copy whose line it was
    int line = 0;   // Carried, Own: its line in its statement, 1 to 36
};

// A statement's own part: its balance forward, its closing balance and its charges.
struct StatementCharges {
    double balanceForward = 0;
    // The running balance of the last line (the balance forward of a statement without lines).
    double closingBalance = 0;
    // Each line's positive charge or negative credit, dated by its line (Own items).
    std::vector<OpenItem> charges;
    // A line that carries a charge has a date that does not read.
    bool unreadDate = false;
    // The day a charge with an unread date is aged from.
    Date undatedDay;
};

// Computes the running balances of the lines in use (as the review screen does) and gives the
// statement's own part; a charge whose date does not read is dated `undatedDay`.
StatementCharges statementCharges(Statement& statement, const Date& undatedDay);

// What a balance forward is made of when the archive does not explain it: one unexplained
// PRIOR item; nothing for a balance forward of zero or less, which pays like a credit.
std::vector<OpenItem> unexplainedForward(double balanceForward);

// What stays open of a statement whose balance forward is made of `forward`: its payments (the
// credits and the negative charges) pay PRIOR first, then the items oldest date first (a
// carried item before the month's own of the same day, one day's charges in line order), so
// the closing balance is made of the youngest items: it is given to them from the youngest
// back. A closing balance of zero or less leaves nothing open. `forward` comes youngest first
// (as openItems and carriedForward give them); the items as they stay open, youngest first.
std::vector<OpenItem> openItems(const StatementCharges& own, std::vector<OpenItem> forward);

// The open items of an archive copy of `month`, as the balance forward of the statement that
// followed it: its own charges become carried ones of that month; they are cut to the balance
// forward from the youngest back, or what the balance forward has more (a cent of rounding) is
// added as PRIOR that the archive explains.
std::vector<OpenItem> carriedForward(std::vector<OpenItem> open, int month, double balanceForward);

struct Aging {
    // The last running balance (the balance forward of a statement without lines).
    double closingBalance = 0;
    std::array<double, kAgingColumns> columns{};
    // A line that carries a charge has a date that does not read; it was counted in 0-30.
    bool unreadDate = false;
    // An open item carried from the archive has no real date; it was dated the last day of
    // its month.
    bool carriedUnreadDate = false;
    // PRIOR holds what the archive does not explain.
    bool priorUnexplained = false;
};

// Whether an amount shows as a cent or more in the money pictures, which round half a cent away
// from zero: what is less shows as $0.00, as the noise of binary sums does (1250 + 312.4 - 1250
// + 640 is 952.4000000000001), and marks nothing.
bool showsAsACent(double amount);

// The aging of open items as of a day: PRIOR, then each dated item by its age. A closing balance
// of zero or less (more paid than owed) stands whole in 0-30.
Aging agingOf(const StatementCharges& own, const std::vector<OpenItem>& open, const Date& asOf);

// The one computation: the statement's charges (unread dates aged from asOf), its open items
// with the balance forward made of `forward` (ArchiveLookup::forwardOf; unexplainedForward where
// no archive explains it), and their aging as of asOf.
Aging ageStatement(Statement& statement, const Date& asOf, std::vector<OpenItem> forward);

}  // namespace quentaro
