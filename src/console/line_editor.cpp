// Placeholder: the line editor is being written.
#include "console/line_editor.h"

namespace quentaro {

void LineEditor(Console&) {}
std::string readStandardLine(Console&, std::string_view, bool, bool) { return ""; }
double readStandardNumber(Console&, std::string_view, bool, bool) { return 0; }
std::string readStandardText(Console&, std::string_view, bool, bool) { return ""; }

}  // namespace quentaro
