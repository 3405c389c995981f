#include "model/balance.h"

#include <algorithm>

namespace quentaro {
namespace {

// Lines in use, never beyond the table whatever a loaded file claimed.
int usedLines(const Statement& statement) {
    return std::clamp(statement.lineCount, 0, kMaxLines);
}

}  // namespace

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
    const int count = usedLines(statement);
    for (int i = 1; i <= count; ++i) {
        evaluateLineBalance(statement, i);
    }
    statement.balanceForward = statement.savedBalanceForward;
}

double finalBalance(const Statement& statement) {
    return statement.lines[usedLines(statement)].lineBalance;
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

}  // namespace quentaro
