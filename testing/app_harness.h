// The program's state on test ports: an App working in a temporary folder, with a scripted
// keyboard, a settable clock and a printer in memory.
#pragma once

#include <string_view>

#include "model/app.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"
#include "testing/temp_dir.h"

namespace quentaro {

// Keyboard is FakeTerminal or a test's own kind of it. The members are made in the order they
// stand and the folder goes last, after the App that works in it.
template <class Keyboard = FakeTerminal>
struct BasicAppHarness {
    explicit BasicAppHarness(std::string_view kind = "app") : dir(kind) {}

    TempDir dir;
    FakeClock clock;
    Keyboard terminal{&clock};
    MemoryPrinter printer;
    App app{terminal, clock, printer, dir.path()};
};

using AppHarness = BasicAppHarness<>;

}  // namespace quentaro
