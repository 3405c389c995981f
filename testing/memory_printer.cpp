#include "testing/memory_printer.h"

#include <algorithm>

#include "console/run_error.h"

namespace quentaro {

void MemoryPrinter::write(std::string_view data) {
    ++writes;
    if (failAfterBytes && bytes.size() + data.size() > *failAfterBytes) {
        bytes.append(data.substr(0, *failAfterBytes - std::min(*failAfterBytes, bytes.size())));
        throw RunError(failNumber);
    }
    bytes.append(data);
}

}  // namespace quentaro
