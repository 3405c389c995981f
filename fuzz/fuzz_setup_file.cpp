// The setup-file load on arbitrary bytes. A load either fails with 62 or 6 and leaves the setup
// and the comment line as they were, or reads the whole setup; what was loaded, saved and loaded
// again is the same setup.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/run_error.h"
#include "fuzz_support.h"
#include "model/app.h"
#include "model/numbers.h"
#include "storage/setup_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"
#include "testing/records_in_memory.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

// Amounts the number text carries both ways (see fuzz_parse_number.cpp).
bool ordinary(double value) {
    return value == 0 || (std::fabs(value) >= 1e-290 && std::fabs(value) < 1e306);
}

bool sameSetup(const SetupRecord& a, const SetupRecord& b) {
    return setupFileBytes(a, "") == setupFileBytes(b, "") &&
           sameDouble(a.reservedNum3, b.reservedNum3);
}

// The number of the failed load, 0 when it loaded.
int load(App& app, const std::string& bytes) {
    writeFile(workFolder() / "STATESET", bytes);
    try {
        loadSetupFile(app);
    } catch (const RunError& error) {
        return error.number;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FakeClock clock;
    FakeTerminal terminal(&clock);
    MemoryPrinter printer;
    App app(terminal, clock, printer, workFolder());
    const SetupRecord before = setupInMemory();
    app.setup = before;
    app.statement.commentLine = "Comment in memory";
    const int descriptors = openDescriptors();
    const int number = load(app, std::string(reinterpret_cast<const char*>(data), size));
    check(openDescriptors() == descriptors, "the load left a file open");
    if (number != 0) {
        check(number == 62 || number == 6, "a load failed with a number other than 62 or 6");
        check(sameSetup(app.setup, before), "a failed load changed the setup");
        check(app.statement.commentLine == "Comment in memory",
              "a failed load changed the comment line");
        return 0;
    }
    const SetupRecord& s = app.setup;
    for (double value : {double(s.reservedNum1), double(s.reservedNum2), s.reservedNum3,
                         double(s.reservedNum4), double(s.reservedNum5), double(s.topInchFlag),
                         double(s.reservedNum6), double(s.reservedNum7), double(s.reservedNum8)}) {
        if (!ordinary(value)) {
            return 0;
        }
    }
    // The singles come back as they were; the one double as its 16-digit text gives it.
    const std::string saved = setupFileBytes(app.setup, app.statement.commentLine);
    App again(terminal, clock, printer, workFolder());
    check(load(again, saved) == 0, "a saved setup does not load");
    SetupRecord expected = app.setup;
    expected.reservedNum3 = parseNumber(numberFieldText(expected.reservedNum3));
    check(setupFileBytes(again.setup, again.statement.commentLine) ==
              setupFileBytes(expected, app.statement.commentLine),
          "a saved setup loads back as another");
    check(sameDouble(again.setup.reservedNum3, expected.reservedNum3),
          "the double of a saved setup loads back as another");
    return 0;
}
