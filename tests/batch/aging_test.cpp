// The aging rule of the month-end summary: dates, columns, and who pays what.
#include "batch/aging.h"

#include <gtest/gtest.h>

#include <cmath>

#include "batch/summary_fixture.h"
#include "model/balance.h"

namespace quentaro::testing {
namespace {

TEST(StatementDate, DaysBetweenCountsCalendarDays) {
    EXPECT_EQ(daysBetween({1989, 3, 31}, kAsOf), 0);
    EXPECT_EQ(daysBetween({1989, 3, 1}, kAsOf), 30);
    EXPECT_EQ(daysBetween({1989, 2, 28}, kAsOf), 31);
    EXPECT_EQ(daysBetween({1988, 12, 31}, kAsOf), 90);
    EXPECT_EQ(daysBetween({1988, 12, 30}, kAsOf), 91);
    EXPECT_EQ(daysBetween({1999, 12, 31}, {2000, 3, 1}), 61);  // over the leap day
    EXPECT_EQ(daysBetween({1989, 4, 2}, kAsOf), -2);
}

TEST(AgingColumns, EdgesOfEachColumn) {
    struct Case {
        int days;
        AgingColumn column;
    };
    const Case cases[] = {{-400, kDays0To30}, {0, kDays0To30},   {30, kDays0To30},
                          {31, kDays31To60},  {60, kDays31To60}, {61, kDays61To90},
                          {90, kDays61To90},  {91, kDaysOver90}, {5000, kDaysOver90}};
    for (const Case& c : cases) {
        EXPECT_EQ(agingColumnOfAge(c.days), c.column) << c.days;
    }
}

using Columns = std::array<double, kAgingColumns>;

TEST(AgingRule, CreditsPayTheBalanceForwardThenTheOldestCharges) {
    struct Case {
        const char* what;
        double forward;
        std::vector<Line> lines;
        double closing;
        Columns columns;  // PRIOR, 0-30, 31-60, 61-90, OVER 90
        bool marked;
    };
    const Case cases[] = {
        {"one charge in each column",
         0,
         {{"03/31/89", 1}, {"03/01/89", 2}, {"02/28/89", 4}, {"12/31/88", 8}, {"12/30/88", 16}},
         31,
         {0, 3, 4, 8, 16},
         false},
        {"no payment: the balance forward stays whole",
         70,
         {{"03/15/89", 30}},
         100,
         {70, 30, 0, 0, 0},
         false},
        {"a payment below the balance forward",
         70,
         {{"01/15/89", 30}, {"03/15/89", 0, 50}},
         50,
         {20, 0, 0, 30, 0},
         false},
        {"the payment takes the balance forward, then the oldest charge",
         70,
         {{"03/15/89", 30}, {"01/15/89", 40}, {"03/20/89", 0, 90}},
         50,
         {0, 30, 0, 20, 0},
         false},
        // A payment dated before a charge still pays it: credits pay the oldest first.
        {"an early payment pays a later charge",
         0,
         {{"01/01/89", 0, 40}, {"03/30/89", 100}},
         60,
         {0, 60, 0, 0, 0},
         false},
        {"charges of the same day are paid in line order",
         0,
         {{"02/01/89", 10}, {"02/01/89", 20}, {"03/25/89", 0, 15}},
         15,
         {0, 0, 15, 0, 0},
         false},
        {"a charge and a payment on one line",
         10,
         {{"02/20/89", 50, 30}},
         30,
         {0, 0, 30, 0, 0},
         false},
        {"paid in full", 20, {{"01/01/89", 30}, {"03/01/89", 0, 50}}, 0, {0, 0, 0, 0, 0}, false},
        {"more paid than owed: a credit balance in 0-30",
         40,
         {{"03/01/89", 0, 100}},
         -60,
         {0, -60, 0, 0, 0},
         false},
        {"a negative balance forward is a credit",
         -25,
         {{"01/15/89", 40}, {"03/25/89", 30}},
         45,
         {0, 30, 0, 15, 0},
         false},
        // A negative charge pays like a credit, a negative credit is owed like a charge.
        {"negative lines",
         0,
         {{"01/15/89", 50}, {"02/20/89", -20}, {"03/05/89", 0, -35}},
         65,
         {0, 35, 0, 30, 0},
         false},
        {"a date after the as-of day counts as 0-30",
         0,
         {{"04/15/89", 25}, {"12/01/88", 5}},
         30,
         {0, 25, 0, 0, 5},
         false},
        {"13/45/99 counts as 0-30 and marks the row",
         0,
         {{"01/01/89", 10}, {"13/45/99", 20}},
         30,
         {0, 20, 0, 10, 0},
         true},
        {"1/2/3 counts as 0-30", 0, {{"1/2/3", 20}}, 20, {0, 20, 0, 0, 0}, true},
        {"a blank date counts as 0-30", 5, {{"", 20}}, 25, {5, 20, 0, 0, 0}, true},
        // An unread date is as young as the as-of day, not older than the dated charges.
        {"a charge with an unread date is paid after older ones",
         0,
         {{"", 20}, {"01/01/89", 30}, {"03/31/89", 0, 35}},
         15,
         {0, 15, 0, 0, 0},
         true},
        {"a payment line's unread date does not mark the row",
         0,
         {{"01/01/89", 30}, {"", 0, 10}, {"??", 0, 0}},
         20,
         {0, 0, 0, 20, 0},
         false},
        {"no lines: the balance forward", 25, {}, 25, {25, 0, 0, 0, 0}, false},
        {"no lines, a credit forward", -25, {}, -25, {0, -25, 0, 0, 0}, false},
        {"nothing at all", 0, {}, 0, {0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Statement s = statementOf("X", c.forward, c.lines);
        const Aging aging = ageStatement(s, kAsOf, unexplainedForward(s.balanceForward));
        EXPECT_EQ(aging.closingBalance, c.closing);
        for (int k = 0; k < kAgingColumns; ++k) {
            EXPECT_EQ(aging.columns[k], c.columns[k]) << "column " << k;
        }
        EXPECT_EQ(aging.unreadDate, c.marked);
        // The statement's own balances are the review screen's, and left in place.
        EXPECT_EQ(s.balanceForward, c.forward);
        EXPECT_EQ(s.savedBalanceForward, c.forward);
    }
}

// The closing balance is the running balance bit for bit, and the columns add up to it.
TEST(AgingRule, ClosingBalanceIsTheReviewScreensLastBalance) {
    Statement s = statementOf("X", 0.1, {{"03/01/89", 0.2, 0.3}, {"02/01/89", 19.99, 5.01}});
    Statement review = s;
    computeRunningBalances(review);
    const Aging aging = ageStatement(s, kAsOf, unexplainedForward(s.balanceForward));
    EXPECT_EQ(aging.closingBalance, finalBalance(review));
    EXPECT_EQ(s.lines[2].lineBalance, review.lines[2].lineBalance);
    double sum = 0;
    for (double column : aging.columns) {
        EXPECT_GE(column, 0);
        sum += column;
    }
    EXPECT_NEAR(sum, aging.closingBalance, 1e-9);

    // (0.1 + 0.2) - 0.3 is not zero: what is left is owed, not a credit.
    Statement tiny = statementOf("X", 0.1, {{"03/01/89", 0.2, 0.3}});
    const Aging left = ageStatement(tiny, kAsOf, unexplainedForward(tiny.balanceForward));
    EXPECT_GT(left.closingBalance, 0);
    EXPECT_EQ(left.columns[kDays0To30], left.closingBalance);
}

// What binary sums leave over is no unexplained PRIOR: 1250 + 312.4 - 1250 + 640 is
// 952.4000000000001, 1.1E-13 more than the two charges it is made of, and that sliver of the
// balance forward, paid in full, must not mark the row "?" with a PRIOR of $0.00. A cent that
// stays of it is marked.
TEST(AgingRule, BinaryNoiseLeftOfAPaidBalanceForwardIsNotMarked) {
    const std::vector<Line> lines{{"03/01/89", 312.4}, {"03/05/89", 0, 1250}, {"03/18/89", 640}};
    Statement paid = statementOf("FOX", 1250, lines);
    const Aging aging = ageStatement(paid, kAsOf, unexplainedForward(paid.balanceForward));
    EXPECT_FALSE(aging.priorUnexplained);
    EXPECT_NEAR(aging.columns[kPrior], 0, 1e-9);
    EXPECT_NEAR(aging.columns[kDays0To30], 952.4, 1e-9);

    Statement owing = statementOf("FOX", 1250.01, lines);
    const Aging left = ageStatement(owing, kAsOf, unexplainedForward(owing.balanceForward));
    EXPECT_TRUE(left.priorUnexplained);
    EXPECT_NEAR(left.columns[kPrior], 0.01, 1e-9);
}

// A full table: one charge every three days back to 105 days, a payment on every sixth line.
TEST(AgingRule, ThirtySixLines) {
    Statement s = fullStatement();
    const Aging aging = ageStatement(s, kAsOf, unexplainedForward(s.balanceForward));
    EXPECT_EQ(aging.closingBalance, 330);
    const Columns expected{0, 110, 100, 100, 20};
    EXPECT_EQ(aging.columns, expected);
}

}  // namespace
}  // namespace quentaro::testing
