// Running balance and closing comment rules.
#pragma once

#include <optional>

#include "model/statement.h"

namespace quentaro {

inline constexpr const char* kCommentPayNoPeriod = "Please pay last amount in 'Balance' column";
inline constexpr const char* kCommentPay = "Please pay last amount in 'Balance' column.";
inline constexpr const char* kCommentThanks = "Thank you. We appreciate your business.";
inline constexpr const char* kCommentCredit =
    "You have a credit balance shown as the last amount in 'Balance' column.";

// One evaluation of the running-balance rule for line i (1..36): adds the current
// balanceForward, stores lineBalance(i), then sets balanceForward to 0. The review screen
// calls this line by line as it lists; computeRunningBalances calls it for every line.
void evaluateLineBalance(Statement& statement, int i);

// Recomputes lineBalance of lines 1..lineCount; balanceForward keeps its value.
void computeRunningBalances(Statement& statement);

// Whether the balance forward and every running balance of the lines in use are finite
// numbers; the statement itself is not changed.
bool runningBalancesFinite(const Statement& statement);

// Whether a running balance is one the typed rule allows of an amount: finite, and its number
// text reads back as written (parseTypedAmount takes it), so that every command can print,
// total and export it. Not so beyond the double range, nor just under its end
// (1.7976931348623157E308 is written 1.797693134862316E+308, beyond it).
bool isPrintableBalance(double balance);

// The first line (1 to the lines in use) whose running balance is not printable
// (isPrintableBalance), computed as computeRunningBalances computes them; nothing when every
// one is. The statement itself is not changed.
std::optional<int> firstUnprintableBalance(const Statement& statement);

// The reason of the import row whose line is the first one with such a balance, after
// `APRIL.CSV:7: `.
inline constexpr const char* kUnprintableBalance =
    "with this row the running balance of the statement would be out of range";

// lineBalance of line lineCount (after computeRunningBalances).
double finalBalance(const Statement& statement);

// Sets commentLine from the own comment, the line count, line 1 and the balance b.
void chooseComment(Statement& statement, double b);

// The balance a statement closes at: the running balance of its last line (the balances are
// computed first), or its balance forward when it has no lines.
double closingBalance(Statement& statement);

// What the clear-data options that keep the customer leave: the balance forward (and its
// saved copy) set, no lines, slots 1 to 36 empty. The customer block, the own comment,
// commentLine, listMode and maxLines stay.
void clearLinesKeepingCustomer(Statement& statement, double balanceForward);

}  // namespace quentaro
