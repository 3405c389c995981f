#include "print/copies_prompt.h"

#include <string>

#include "console/line_editor.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

constexpr int kBlockCount = 30;
constexpr char kFullBlock = '\xdb';

}  // namespace

void askCopies(App& app) {
    for (;;) {
        clearLowerRows(app);
        app.writeAt(16, 1, std::string(kBlockCount, kFullBlock));
        app.pause(0.2);
        app.writeAt(16, 1, std::string(kBlockCount, ' '));
        app.writeAt(16, 1, kCopiesPrompt);
        LineEditor(app);
        app.print.copiesRequested = toSingle(parseTypedNumber(app.inputText));
        if (app.print.copiesRequested >= 1) {
            return;
        }
        app.beep();
    }
}

}  // namespace quentaro
