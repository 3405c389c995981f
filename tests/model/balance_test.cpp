#include "model/balance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/numbers.h"

namespace quentaro {
namespace {

struct Amounts {
    double charge;
    double credit;
};

Statement makeStatement(double balanceForward, const std::vector<Amounts>& lines) {
    Statement s;
    s.balanceForward = balanceForward;
    s.savedBalanceForward = balanceForward;
    s.lineCount = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        s.lines[i + 1].lineCharge = lines[i].charge;
        s.lines[i + 1].lineCredit = lines[i].credit;
    }
    return s;
}

TEST(RunningBalance, EachLineBuildsOnTheOneBefore) {
    Statement s = makeStatement(100, {{50, 0}, {0, 30}, {19.99, 5.01}, {-10, -2.5}});
    computeRunningBalances(s);
    EXPECT_EQ(s.lines[1].lineBalance, 150);
    EXPECT_EQ(s.lines[2].lineBalance, 120);
    EXPECT_EQ(s.lines[3].lineBalance, ((120 + 0.0) + 19.99) - 5.01);
    EXPECT_EQ(s.lines[4].lineBalance, ((s.lines[3].lineBalance + 0.0) + -10.0) - -2.5);
    EXPECT_EQ(finalBalance(s), s.lines[4].lineBalance);
    EXPECT_EQ(s.lines[0].lineBalance, 0);
}

TEST(RunningBalance, OperationsInExactOrder) {
    // (0.1 + 0.2) - 0.3 differs from 0.1 + (0.2 - 0.3) in binary: the order is observable.
    Statement s = makeStatement(0.1, {{0.2, 0.3}});
    computeRunningBalances(s);
    EXPECT_EQ(s.lines[1].lineBalance, (0.1 + 0.2) - 0.3);
    EXPECT_NE(s.lines[1].lineBalance, 0.0);

    // A huge balance forward swallows a small charge before the credit takes it away.
    Statement t = makeStatement(1e16, {{1, 1e16}});
    computeRunningBalances(t);
    EXPECT_EQ(t.lines[1].lineBalance, 0.0);
}

TEST(RunningBalance, BalanceForwardKeptAndSaved) {
    Statement s = makeStatement(-25.5, {{10, 0}, {5, 0}});
    s.savedBalanceForward = 999;  // stale copy: the computation takes a fresh one
    computeRunningBalances(s);
    EXPECT_EQ(s.balanceForward, -25.5);
    EXPECT_EQ(s.savedBalanceForward, -25.5);
    EXPECT_EQ(s.lines[1].lineBalance, -15.5);
    EXPECT_EQ(s.lines[2].lineBalance, -10.5);
}

TEST(RunningBalance, NoLinesComputesNothing) {
    Statement s = makeStatement(40, {});
    s.lines[1].lineBalance = 7;  // left over from an earlier statement
    computeRunningBalances(s);
    EXPECT_EQ(s.lines[1].lineBalance, 7);
    EXPECT_EQ(s.balanceForward, 40);
    chooseComment(s, s.lines[1].lineBalance);
    EXPECT_EQ(s.commentLine, kCommentPay);
}

TEST(RunningBalance, LinesAboveCountKeepTheirBalance) {
    Statement s = makeStatement(0, {{1, 0}});
    s.lines[2].lineCharge = 50;
    s.lines[2].lineBalance = 3;
    computeRunningBalances(s);
    EXPECT_EQ(s.lines[1].lineBalance, 1);
    EXPECT_EQ(s.lines[2].lineBalance, 3);
}

TEST(RunningBalance, SlotZeroIsAlwaysTheZeroBase) {
    Statement s = makeStatement(10, {{1, 0}});
    s.lines[0].lineBalance = 1000;  // must never enter line 1
    computeRunningBalances(s);
    EXPECT_EQ(s.lines[1].lineBalance, 11);
}

TEST(RunningBalance, FullTableOf36) {
    std::vector<Amounts> lines(kMaxLines, Amounts{1.25, 0.25});
    Statement s = makeStatement(2, lines);
    computeRunningBalances(s);
    EXPECT_EQ(finalBalance(s), 38);
    s.lineCount = 500;  // a damaged count never reaches past the table
    computeRunningBalances(s);
    EXPECT_EQ(finalBalance(s), 38);
}

TEST(RunningBalance, LineByLineAsTheReviewLists) {
    // The review evaluates line by line, restores the forward balance at the end of a page
    // and continues the next page with balanceForward 0.
    Statement s = makeStatement(100, {{10, 0}, {20, 0}, {0, 5}});
    evaluateLineBalance(s, 1);
    EXPECT_EQ(s.balanceForward, 0);
    evaluateLineBalance(s, 2);
    EXPECT_EQ(s.lines[1].lineBalance, 110);
    EXPECT_EQ(s.lines[2].lineBalance, 130);
    s.balanceForward = s.savedBalanceForward;
    chooseComment(s, s.lines[2].lineBalance);
    EXPECT_EQ(s.commentLine, kCommentPay);
    s.balanceForward = 0;
    evaluateLineBalance(s, 3);
    EXPECT_EQ(s.lines[3].lineBalance, 125);
    s.balanceForward = s.savedBalanceForward;
    EXPECT_EQ(s.balanceForward, 100);
}

TEST(ChooseComment, Table) {
    struct Case {
        int ownFlag;
        int lineCount;
        double line1;
        double b;
        const char* comment;
    };
    const Case cases[] = {
        {1, 1, 50, 50, "own words"},
        {1, 3, 0, -5, "own words"},
        {0, 1, 50, 50, kCommentPayNoPeriod},
        {0, 1, 50, -1, kCommentPayNoPeriod},  // rule 2 looks at line 1, not at b
        {0, 1, 0, 0, kCommentThanks},
        {0, 1, -3, -3, kCommentCredit},
        {0, 2, 50, 50, kCommentPay},
        {0, 2, 50, 0, kCommentThanks},
        {0, 2, 50, -0.0, kCommentThanks},
        {0, 2, -50, -50, kCommentCredit},
        {0, 0, 0, 0, kCommentThanks},
        {0, 0, 0, 7, kCommentPay},
        {0, 36, 1, 1, kCommentPay},
        // Not exactly zero counts by its sign, even where the money picture shows $0.00.
        {0, 2, 0, 1e-9, kCommentPay},
        {0, 2, 0, -1e-9, kCommentCredit},
        {0, 1, 1e-300, 1e-300, kCommentPayNoPeriod},
        {2, 2, 0, 0, kCommentThanks},  // only the flag value 1 selects the own comment
    };
    for (const Case& c : cases) {
        Statement s;
        s.ownCommentFlag = c.ownFlag;
        s.ownComment = "own words";
        s.lineCount = c.lineCount;
        s.lines[1].lineBalance = c.line1;
        s.commentLine = "from the setup file";
        chooseComment(s, c.b);
        EXPECT_EQ(s.commentLine, c.comment) << c.ownFlag << " " << c.lineCount << " " << c.b;
    }
}

// A balance every command can print and read back: finite, and its number text reads back.
TEST(PrintableBalance, FiniteAndReadBackAsWritten) {
    const double largest = std::numeric_limits<double>::max();
    for (double balance : {0.0, -0.0, 1250.5, -5.0, 1e300, -1e300, 1e-300, 1.796e308}) {
        EXPECT_TRUE(isPrintableBalance(balance)) << balance;
    }
    const double infinity = std::numeric_limits<double>::infinity();
    for (double balance : {infinity, -infinity, std::nan(""), largest, -largest}) {
        EXPECT_FALSE(isPrintableBalance(balance)) << balance;
    }
}

// The balances that are taken without their text being made (zero, 1 up to 10^15) are those
// whose text the typed rule reads back: every one of 200,000 values agrees with the rule.
TEST(PrintableBalance, TheShortcutAgreesWithTheTypedRule) {
    std::mt19937_64 random(34);
    std::uniform_real_distribution<double> exponent(-2, 16);
    std::uniform_int_distribution<int> cents(-100000000, 100000000);
    for (int i = 0; i < 200000; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        const double balance = i % 2 == 0 ? (i % 4 == 0 ? magnitude : -magnitude)
                                          : cents(random) / 100.0 * (i % 3 + 1);
        const bool byTheRule = parseTypedAmount(numberFieldText(balance)).has_value();
        ASSERT_EQ(isPrintableBalance(balance), byTheRule) << balance;
    }
}

TEST(PrintableBalance, TheFirstLineThatBreaksIt) {
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double balanceForward;
        std::vector<Amounts> lines;
        std::optional<int> first;
    };
    const Case cases[] = {
        {100, {{50, 0}, {0, 30}}, std::nullopt},
        {0, {}, std::nullopt},
        // Two charges of 9.5E307: the second passes the range.
        {0, {{9.5e307, 0}, {9.5e307, 0}}, 2},
        {0, {{10, 0}, {9.5e307, 0}, {9.5e307, 0}, {0, 1e308}}, 3},
        // Within the range, but its 16 digits lie beyond it.
        {0, {{largest / 2, 0}, {largest / 2, 0}}, 2},
        {8.98e307, {{8.98e307, 0}}, std::nullopt},
        {-9.5e307, {{0, 9.5e307}}, 1},
        // A credit that brings it back does not mend the line before.
        {0, {{9.5e307, 0}, {9.5e307, 0}, {0, 9.5e307}}, 2},
    };
    for (const Case& c : cases) {
        Statement s = makeStatement(c.balanceForward, c.lines);
        const Statement before = s;
        EXPECT_EQ(firstUnprintableBalance(s), c.first) << c.lines.size();
        EXPECT_EQ(s.lines[1].lineBalance, before.lines[1].lineBalance);
    }
}

TEST(ChooseComment, NearZeroShowsAsZeroButCountsBySign) {
    Statement s = makeStatement(0, {{0.1, 0}, {0.2, 0.3}});
    computeRunningBalances(s);
    const double b = finalBalance(s);
    EXPECT_EQ(MoneyFormat(b, kMoney9), "       $0.00");
    chooseComment(s, b);
    EXPECT_EQ(s.commentLine, b > 0 ? kCommentPay : kCommentCredit);
    EXPECT_NE(b, 0);
}

TEST(ChooseComment, Texts) {
    EXPECT_EQ(std::string(kCommentPayNoPeriod), "Please pay last amount in 'Balance' column");
    EXPECT_EQ(std::string(kCommentPay), "Please pay last amount in 'Balance' column.");
    EXPECT_EQ(std::string(kCommentThanks), "Thank you. We appreciate your business.");
    EXPECT_EQ(std::string(kCommentCredit),
              "You have a credit balance shown as the last amount in 'Balance' column.");
}

}  // namespace
}  // namespace quentaro
