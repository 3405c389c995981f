#include "model/balance.h"

#include <cmath>

#include "model/numbers.h"

namespace quentaro {

void evaluateLineBalance(Statement& statement, int i) {
    if (i < 1 || i > kMaxLines) {
        return;
    }
    // Slot 0 is the empty base: its balance counts as 0 whatever it holds.
    const double previous = i == 1 ? 0.0 : statement.lines[i - 1].lineBalance;
    TransactionLine& line = statement.lines[i];
    line.lineBalance = ((previous + statement.balanceForward) + line.lineCharge) - line.lineCredit;
    statement.balanceForward = 0;
}

void computeRunningBalances(Statement& statement) {
    statement.savedBalanceForward = statement.balanceForward;
    const int count = linesInUse(statement);
    for (int i = 1; i <= count; ++i) {
        evaluateLineBalance(statement, i);
    }
    statement.balanceForward = statement.savedBalanceForward;
}

bool runningBalancesFinite(const Statement& statement) {
    Statement copy = statement;
    computeRunningBalances(copy);
    if (!std::isfinite(copy.balanceForward)) {
        return false;
    }
    const int count = linesInUse(copy);
    for (int i = 1; i <= count; ++i) {
        if (!std::isfinite(copy.lines[i].lineBalance)) {
            return false;
        }
    }
    return true;
}

bool isPrintableBalance(double balance) {
    // Zero, and a magnitude of 1 up to 10^15, are written as a plain decimal of at most 16
    // digits, which the typed rule always reads: asked of every line of every statement an
    // import changes, the text need not be made for them.
    constexpr double kPlainFrom = 1;
    constexpr double kPlainBelow = 1e15;
    const double magnitude = std::fabs(balance);
    if (balance == 0 || (magnitude >= kPlainFrom && magnitude < kPlainBelow)) {
        return true;
    }
    return std::isfinite(balance) && parseTypedAmount(numberFieldText(balance)).has_value();
}

std::optional<int> firstUnprintableBalance(const Statement& statement) {
    // The running-balance rule of computeRunningBalances, on the numbers alone.
    double previous = 0;
    double forward = statement.balanceForward;
    const int count = linesInUse(statement);
    for (int i = 1; i <= count; ++i) {
        const TransactionLine& line = statement.lines[i];
        previous = ((previous + forward) + line.lineCharge) - line.lineCredit;
        forward = 0;
        if (!isPrintableBalance(previous)) {
            return i;
        }
    }
    return std::nullopt;
}

double finalBalance(const Statement& statement) {
    return statement.lines[linesInUse(statement)].lineBalance;
}

void chooseComment(Statement& statement, double b) {
    if (statement.ownCommentFlag == 1) {
        statement.commentLine = statement.ownComment;
    } else if (statement.lineCount == 1 && statement.lines[1].lineBalance > 0) {
        statement.commentLine = kCommentPayNoPeriod;
    } else if (b > 0) {
        statement.commentLine = kCommentPay;
    } else if (b == 0) {
        statement.commentLine = kCommentThanks;
    } else {
        statement.commentLine = kCommentCredit;
    }
}

double closingBalance(Statement& statement) {
    if (linesInUse(statement) == 0) {
        return statement.balanceForward;
    }
    computeRunningBalances(statement);
    return finalBalance(statement);
}

void clearLinesKeepingCustomer(Statement& statement, double balanceForward) {
    statement.balanceForward = balanceForward;
    statement.savedBalanceForward = balanceForward;
    statement.lineCount = 0;
    for (int i = 1; i <= kMaxLines; ++i) {
        statement.lines[i] = TransactionLine{};
    }
}

}  // namespace quentaro
