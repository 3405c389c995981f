#include "entry/entry_common.h"

#include <cmath>
#include <optional>

#include "console/line_editor.h"
#include "console/yes_no.h"
#include "model/balance.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr std::string_view kOwnCommentQuestion = "Enter your own comment (Y/N)";
constexpr std::string_view kEnterComment = "Enter Comment: ";

}  // namespace

std::string descriptionFrame() {
    return "\xDA" + std::string(17, '\xC4') + "\xBF";
}

bool isWholeNumber(double value) {
    return std::isfinite(value) && std::floor(value) == value;
}

void askOwnComment(App& app) {
    Statement& statement = app.statement;
    clearStatusLine(app);
    app.setColor(app.colors.normal);
    app.writeAt(25, 1, kOwnCommentQuestion);
    app.setColor(app.colors.key);
    app.writeAt(25, 25, "Y");
    app.writeAt(25, 27, "N");
    app.setColor(app.colors.normal);
    const Answer answer = askYesNo(app, EscapeKey::Answers);
    if (answer == Answer::Escape) {
        return;
    }
    if (answer == Answer::No) {
        statement.ownCommentFlag = 0;
        return;
    }
    statement.ownCommentFlag = 1;
    clearLowerRows(app);
    app.writeAt(16, 1, kEnterComment);
    app.screen.locate(17, 1);
    app.resetInputLimit();
    LineEditor(app);
    statement.ownComment = app.inputText;
    if (statement.ownComment.empty()) {
        statement.ownCommentFlag = 0;
    }
}

std::string readTextUnder(App& app, int maxColumn) {
    app.inputMaxColumn = maxColumn;
    LineEditor(app);
    app.resetInputLimit();
    return app.inputText;
}

void readAmount(App& app, int row, std::string_view prompt, double& amount, AmountSign sign) {
    for (;;) {
        app.writeAt(row, 1, prompt);
        LineEditor(app);
        const std::optional<double> value = parseTypedAmount(app.inputText);
        if (value && (sign == AmountSign::Any || *value >= 0)) {
            const double before = amount;
            amount = *value;
            if (runningBalancesFinite(app.statement)) {
                return;
            }
            amount = before;
        }
        app.beep();
        app.writeAt(row, 1, kBlankRow);
    }
}

}  // namespace quentaro
