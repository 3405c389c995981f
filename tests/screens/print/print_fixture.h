// What the print tests share: a terminal that can deliver a key while rows print, a temporary
// working folder, a filled-in statement and setup, and the page lines they give.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "model/app.h"
#include "testing/app_harness.h"

namespace quentaro::test {

// The whole file, byte for byte.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The print loop polls without waiting; those polls find a key only at the poll named, and the
// scripted keys stay for the questions before and after.
class PrintTerminal : public FakeTerminal {
  public:
    using FakeTerminal::FakeTerminal;
    int keyAtRowPoll = 0;  // 0: no key is pressed while rows print
    int rowPolls = 0;
    std::string row16WhilePrinting;
    std::vector<std::string> row16AtPause;

    std::string readKey(const TextScreen& screen, int waitMs) override {
        if (waitMs == 0) {
            if (++rowPolls == 1) {
                row16WhilePrinting = screen.rowUtf8(16);
            }
            return rowPolls == keyAtRowPoll ? "x" : "";
        }
        return FakeTerminal::readKey(screen, waitMs);
    }
    void pause(const TextScreen& screen, double seconds) override {
        row16AtPause.push_back(screen.rowText(16));
        FakeTerminal::pause(screen, seconds);
    }
};

inline std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}
inline std::string feeds(int n) {
    return std::string(static_cast<std::size_t>(n), '\n');
}

// Each line followed by carriage return and line feed.
inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

inline int count(const std::string& bytes, char c) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), c));
}

// The company with the usual codes of a dot-matrix printer: all four escape flags "Y".
inline SetupRecord codedSetup() {
    SetupRecord setup;
    setup.colorScheme = "1";
    setup.companyName = "ACME SUPPLY CO.";
    setup.companyStreet = "12 MAIN STREET";
    setup.companyCity = "SPRINGFIELD, IL 62701";
    setup.companyPhone = "(217) 555-0100";
    setup.letterheadFlag = "Y";
    setup.escBeforeExpandStart = "Y";
    setup.escBeforeExpandStop = "Y";
    setup.escBeforeCondenseStart = "Y";
    setup.escBeforeCondenseStop = "Y";
    setup.expandStartCode = 14;
    setup.expandStopCode = 20;
    setup.condenseStartCode = 15;
    setup.condenseStopCode = 18;
    setup.disclaimer1 = "All accounts are due within 30 days.";
    setup.disclaimer2 = "A charge of 1.5% a month is made on overdue balances.";
    setup.disclaimer3 = "";
    setup.disclaimer4 = "Thank you.";
    return setup;
}

// A customer with a balance forward of 100 and one charge of 25.50.
inline Statement oneLineStatement() {
    Statement statement;
    statement.customerName = "JOHN Q. PUBLIC";
    statement.customerStreet = "44 ELM ROAD";
    statement.customerCity = "DECATUR, IL 62521";
    statement.balanceForward = 100;
    statement.savedBalanceForward = 100;
    statement.listMode = "L";
    statement.maxLines = 36;
    statement.lineCount = 1;
    statement.lines[1] = TransactionLine{"03/01/89", "A1001", "WIDGETS", 25.5, 0, 0};
    statement.commentLine = "Please pay last amount in 'Balance' column";
    return statement;
}

// The header of codedSetup for the given copy line ("COPY 1 of 1 "), dated 03-15-1989.
inline std::vector<std::string> codedHeader(const std::string& copyLine) {
    return {
        "S T A T E M E N T" + blanks(22) + "\x1b\x0e" + "ACME SUPPLY CO." + "\x1b\x14",
        copyLine + blanks(39 - static_cast<int>(copyLine.size())) + "\x1b\x0f" + "12 MAIN STREET" +
            "\x1b\x12",
        "STATEMENT DATE 03-15-1989" + blanks(14) + "\x1b\x0f" + "SPRINGFIELD, IL 62701" +
            "\x1b\x12",
        blanks(39) + "\x1b\x0f" + "(217) 555-0100" + "\x1b\x12",
    };
}

// The customer block, the column heads and the balance forward of oneLineStatement.
inline std::vector<std::string> oneLineBody() {
    return {
        " ",
        "",
        "TO:    JOHN Q. PUBLIC",
        blanks(7) + "44 ELM ROAD",
        blanks(7) + "DECATUR, IL 62521",
        std::string(79, '='),
        "  DATE    INVOICE#       DESCRIPTION        CHARGES      CREDITS      BALANCE",
        std::string(79, '='),
        blanks(21) + "BALANCE FORWARD" + blanks(29) + "     $100.00",
    };
}

inline std::vector<std::string> fullDisclaimer() {
    return {"All accounts are due within 30 days.",
            "A charge of 1.5% a month is made on overdue balances.",
            "",
            "Thank you.",
            " ",
            " "};
}

// One whole copy of oneLineStatement under codedSetup.
inline std::string oneLinePage(const std::string& copyLine) {
    std::vector<std::string> lines = codedHeader(copyLine);
    for (const std::string& line : oneLineBody()) {
        lines.push_back(line);
    }
    lines.push_back("03/01/89  A1001      WIDGETS" + blanks(12) + "     $25.50" + blanks(15) +
                    "    $125.50");
    for (int i = 2; i <= 36; ++i) {
        lines.push_back(" ");
    }
    lines.push_back("\n");
    lines.push_back(" ");
    lines.push_back(blanks(66) + "    $125.50");
    lines.push_back(" Please pay last amount in 'Balance' column");
    lines.push_back(std::string(79, '='));
    for (const std::string& line : fullDisclaimer()) {
        lines.push_back(line);
    }
    return joinLines(lines);
}

class PrintTest : public ::testing::Test, protected BasicAppHarness<PrintTerminal> {
  protected:
    PrintTest() : BasicAppHarness("print") {
        app.statement = oneLineStatement();
        app.setup = codedSetup();
        applyColorScheme(app, "1");
        app.setColor(app.colors.normal);
    }

    // Runs screens from first until the program ends or the key script is used up.
    void runUntilKeysRunOut(Screen first) {
        try {
            runScreens(app, first);
        } catch (const KeysExhausted&) {
        }
    }
};

}  // namespace quentaro::test
