#include <gtest/gtest.h>

#include "app/program.h"

namespace quentaro {
namespace {

TEST(Program, RunsScreensUntilExit) {
    FakeClock clock;
    FakeTerminal terminal(&clock);
    MemoryPrinter printer;
    App app(terminal, clock, printer, ".");
    EXPECT_EQ(runScreens(app, Screen::Initialise), 0);
}

}  // namespace
}  // namespace quentaro
