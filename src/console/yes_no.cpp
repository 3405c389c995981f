#include "console/yes_no.h"

#include "console/text.h"

namespace quentaro {

Answer askYesNo(Console& console, EscapeKey escape, const std::function<void()>& draw,
                std::string* typed) {
    for (;;) {
        if (draw) {
            draw();
        }
        const std::string key = console.waitKey();
        const std::string upper = upperCase(key);
        if (upper == "Y" || upper == "N") {
            if (typed != nullptr) {
                *typed = key;
            }
            return upper == "Y" ? Answer::Yes : Answer::No;
        }
        if (key == keys::kEscape && escape == EscapeKey::Answers) {
            return Answer::Escape;
        }
        console.beep();
    }
}

Answer askOnStatusLine(Console& console, std::string_view question) {
    clearStatusLine(console);
    console.writeAt(25, 1, question);
    return askYesNo(console, EscapeKey::Answers);
}

}  // namespace quentaro
