#include "model/number_input.h"

#include <string>

#include "console/line_editor.h"
#include "model/numbers.h"

namespace quentaro {

double readStandardNumber(Console& console, std::string_view prompt, bool withMark,
                          bool withLineEnd) {
    std::string line = readStandardLine(console, prompt, withMark, withLineEnd);
    return parseTypedNumber(std::string_view(line).substr(0, line.find(',')));
}

}  // namespace quentaro
