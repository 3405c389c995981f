#include "entry/entry_common.h"

#include <cmath>

#include "console/line_editor.h"
#include "console/yes_no.h"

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

}  // namespace quentaro
