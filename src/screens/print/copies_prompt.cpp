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
        // Counted before it becomes a single: 16777217 would round to 16777216.
        const double copies = parseTypedNumber(app.inputText);
        if (copies >= 1 && copies <= kMaxCopies) {
            app.print.copiesRequested = toSingle(copies);
            return;
        }
        app.beep();
    }
}

}  // namespace quentaro
