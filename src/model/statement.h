// The one statement and the one setup the program works on for the whole run.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace quentaro {

inline constexpr int kMaxLines = 36;

struct TransactionLine {
    std::string lineDate;         // at most 8 typed characters, not checked
    std::string lineInvoice;      // at most 7, may be empty
    std::string lineDescription;  // at most 19
    double lineCharge = 0;
    double lineCredit = 0;
    double lineBalance = 0;  // derived, never typed, never stored in a file
};

struct Statement {
    std::string customerName;
    std::string customerStreet;
    std::string customerCity;
    double balanceForward = 0;
    double savedBalanceForward = 0;
    std::string listMode;       // "L" after a new statement; a loaded file may bring another value
    std::int16_t maxLines = 0;  // 36 after a new statement or a load
    int lineCount = 0;
    // Slot 0 is never written: it is the empty base of the running balance.
    std::array<TransactionLine, kMaxLines + 1> lines{};
    // 1: the own comment is the closing comment. The entry sets 0 or 1; a file may bring any
    // 16-bit whole number, and every other value means no own comment.
    int ownCommentFlag = 0;
    std::string ownComment;
    // Shared with the setup file: it stores this value and loading sets it.
    std::string commentLine;
};

// Lines in use and the capacity of the table, kept inside the 36 slots whatever a file brought.
inline int linesInUse(const Statement& statement) {
    return std::clamp(statement.lineCount, 0, kMaxLines);
}
inline int lineCapacity(const Statement& statement) {
    return std::clamp(int(statement.maxLines), 0, kMaxLines);
}

// Everything the operator sets up once. The setup file keeps it; the closing comment it also
// carries is Statement::commentLine.
struct SetupRecord {
    std::string colorScheme;
    std::string companyName;
    std::string companyStreet;
    std::string companyCity;
    std::string companyPhone;
    std::string reservedText1;
    std::string letterheadFlag;
    std::string reservedText2;
    std::string reservedText3;
    std::string escBeforeExpandStart;
    std::string escBeforeExpandStop;
    std::string escBeforeCondenseStart;
    std::string escBeforeCondenseStop;
    float reservedNum1 = 0;
    float reservedNum2 = 0;
    double reservedNum3 = 0;
    float reservedNum4 = 0;
    float reservedNum5 = 0;
    std::int16_t expandStartCode = 0;
    std::int16_t expandStopCode = 0;
    std::int16_t condenseStartCode = 0;
    std::int16_t condenseStopCode = 0;
    float topInchFlag = 0;
    float reservedNum6 = 0;
    float reservedNum7 = 0;
    float reservedNum8 = 0;
    std::string disclaimer1;
    std::string disclaimer2;
    std::string disclaimer3;
    std::string disclaimer4;
};

}  // namespace quentaro
