// The aging of a statement's open balance for the month-end summary.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "console/terminal.h"
#include "model/statement.h"

namespace quentaro {

// A date typed as MM/DD/YY: exactly two digits, "/", two digits, "/", two digits, naming a
// real day of the calendar. A year of 80 to 99 is 19YY, 00 to 79 is 20YY. Anything else
// ("13/45/99", "1/2/3", a blank text) does not read as a date.
std::optional<Date> readStatementDate(std::string_view text);

// Days from the given date to asOf; negative for a date after asOf.
int daysBetween(const Date& date, const Date& asOf);

// The columns of the aging: what is left of the balance forward, then charges by age in days.
enum AgingColumn { kPrior, kDays0To30, kDays31To60, kDays61To90, kDaysOver90 };
inline constexpr int kAgingColumns = 5;

// The column of a charge that is the given number of days old; a date after the as-of day
// counts as 0-30.
AgingColumn agingColumnOfAge(int days);

struct Aging {
    // The last running balance (the balance forward of a statement without lines).
    double closingBalance = 0;
    std::array<double, kAgingColumns> columns{};
    // A line that carries a charge has a date that does not read; it was counted in 0-30.
    bool unreadDate = false;
};

// Computes the running balances of the lines in use (as the review screen does) and ages the
// closing balance. Credits pay the balance forward first, then the oldest charges, so the open
// balance is made of the youngest charges: it is given to the charges from the youngest back,
// and what is left after all of them to the balance forward. A charge is a line's positive
// charge or negative credit, as old as the line's date (0 days when the date does not read);
// charges of the same age are paid in line order. A closing balance of zero or less (more paid
// than owed) stands whole in 0-30.
Aging ageStatement(Statement& statement, const Date& asOf);

}  // namespace quentaro
