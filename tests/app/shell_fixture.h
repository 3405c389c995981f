// A program in a temporary working folder, driven by a scripted keyboard.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "app/program.h"
#include "model/app.h"
#include "testing/app_harness.h"

namespace quentaro {
inline void PrintTo(const ColorPair& pair, std::ostream* os) {
    *os << pair.fg << " on " << pair.bg;
}
}  // namespace quentaro

namespace quentaro::testing {

// A STATESET with the given colour scheme code, the letterhead flag "N" and everything else
// empty or 0.
inline std::string setupFileBytes(const std::string& scheme) {
    return "\"" + scheme +
           "\",\"\",\"\",\"\",\"\",\"\",\"\",\"N\",\"\"\r\n"
           "\"\",\"\",\"\",\"\",\"\"\r\n"
           "0,0,0,0,0,0,0,0,0\r\n"
           "0,0,0,0\r\n"
           "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
}

// The pairs as the screen stores them (a background of 8 or more shows as that minus 8).
struct StoredScheme {
    ColorPair normal, key, select, frame;
};
inline StoredScheme storedScheme(const std::string& code) {
    if (code == "2") {
        return {{15, 1}, {15, 1}, {15, 4}, {15, 1}};
    }
    if (code == "3") {
        return {{15, 0}, {14, 0}, {14, 1}, {9, 0}};
    }
    return {{15, 0}, {15, 0}, {0, 7}, {15, 0}};
}

class ShellTest : public ::testing::Test {
  private:
    AppHarness harness_{"shell"};

  protected:
    App& app() { return harness_.app; }
    const std::filesystem::path& dir() const { return harness_.dir.path(); }
    std::filesystem::path setupPath() const { return harness_.dir / "STATESET"; }

    // Writes STATESET with the scheme and puts the same code in memory, as loading would.
    void useSetup(const std::string& scheme) {
        std::ofstream(setupPath(), std::ios::binary) << setupFileBytes(scheme);
        app().setup.colorScheme = scheme;
    }

    // Loads the setup and applies its colours, as the start-up does.
    void initialise(const std::string& scheme = "3") {
        useSetup(scheme);
        EXPECT_EQ(initialiseProgram(app()), Screen::MainMenu);
    }

    std::string setupFileText() const {
        std::ifstream in(setupPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the main menu until the script is used up (it then waits for keys in vain).
    void menuUntilKeysRunOut() { EXPECT_THROW(showMainMenu(app()), KeysExhausted); }

    ColorPair pairAt(int row, int column) const {
        const Cell& c = harness_.app.screen.cell(row, column);
        return ColorPair{c.fg, c.bg};
    }
    ColorPair pairInForce() const {
        return ColorPair{harness_.app.screen.foreground(), harness_.app.screen.background()};
    }

    FakeClock& clock = harness_.clock;
    FakeTerminal& terminal = harness_.terminal;
    MemoryPrinter& printer = harness_.printer;
};

// An 80-byte row of blanks with texts placed at their columns.
struct RowBuilder {
    std::string bytes = std::string(80, ' ');
    RowBuilder& at(int column, const std::string& text) {
        bytes.replace(static_cast<std::size_t>(column - 1), text.size(), text);
        return *this;
    }
};

}  // namespace quentaro::testing
