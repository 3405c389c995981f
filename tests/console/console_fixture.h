// A console on a scripted keyboard, with what the screen looked like each time a key was read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "testing/fake_terminal.h"

namespace quentaro {

// Notes the cursor's visibility at every key read and row 25 at every pause.
class WatchingTerminal : public FakeTerminal {
  public:
    using FakeTerminal::FakeTerminal;

    std::string readKey(const TextScreen& screen, int waitMs) override {
        cursorShownAtRead.push_back(screen.cursorVisible());
        return FakeTerminal::readKey(screen, waitMs);
    }
    void pause(const TextScreen& screen, double seconds) override {
        statusRowAtPause.push_back(screen.rowText(TextScreen::kRows));
        FakeTerminal::pause(screen, seconds);
    }

    std::vector<bool> cursorShownAtRead;
    std::vector<std::string> statusRowAtPause;
};

class ConsoleTest : public testing::Test {
  protected:
    FakeClock clock;
    WatchingTerminal terminal{&clock};
    Console console{terminal, clock};
    TextScreen& screen = console.screen;

    // The cells of a row from column `from` to column `to`, as bytes.
    std::string columns(int row, int from, int to) const {
        return screen.rowText(row).substr(from - 1, to - from + 1);
    }
    void expectCursor(int row, int column) const {
        EXPECT_EQ(screen.cursorRow(), row);
        EXPECT_EQ(screen.cursorColumn(), column);
    }
};

}  // namespace quentaro
