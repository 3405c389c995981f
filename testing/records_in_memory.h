// What memory holds before a load in the tests and fuzz targets of the file loads: every field
// set, so that a load that changed any of them, or changed only some, would show.
#pragma once

#include <string>

#include "model/statement.h"

namespace quentaro {

inline Statement statementInMemory() {
    Statement s;
    s.customerName = "In Memory";
    s.customerStreet = "1 Memory Lane";
    s.customerCity = "Ramtown";
    s.balanceForward = 42.5;
    s.savedBalanceForward = 42.5;
    s.listMode = "L";
    s.maxLines = kMaxLines;
    s.lineCount = 2;
    for (int i = 1; i <= kMaxLines; ++i) {
        s.lines[i] = {"01-01-89", std::to_string(i), "Kept", double(i), 0.5, double(i) * 2};
    }
    s.ownCommentFlag = 1;
    s.ownComment = "Own";
    s.commentLine = "Comment";
    return s;
}

inline SetupRecord setupInMemory() {
    SetupRecord s;
    s.colorScheme = "2";
    s.companyName = "In Memory Ltd";
    s.letterheadFlag = "Y";
    s.reservedNum3 = 0.1;
    s.expandStartCode = 14;
    s.topInchFlag = 1;
    s.disclaimer4 = "Kept";
    return s;
}

}  // namespace quentaro
