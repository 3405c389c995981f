// A program state for the entry screens, a driver that runs them and row helpers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "console/run_error.h"
#include "console/terminal.h"
#include "entry/entry_screens.h"
#include "model/app.h"
#include "testing/app_harness.h"

namespace quentaro::testing {

// Colour pairs that differ from each other, so a test can tell which pair wrote a cell.
inline constexpr ColorPair kNormal{15, 1};
inline constexpr ColorPair kKey{14, 1};
inline constexpr ColorPair kSelect{14, 4};
inline constexpr ColorPair kFrame{9, 1};

inline const std::string kEsc = keys::kEscape;

// A row of 80 columns built from texts placed at their columns, trailing blanks removed, as
// TextScreen::rowUtf8 gives it.
inline std::string rowOf(std::initializer_list<std::pair<int, std::string_view>> pieces) {
    std::string row(80, ' ');
    for (const auto& [column, text] : pieces) {
        row.replace(column - 1, text.size(), text);
    }
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Where a run of entry screens ended.
struct Outcome {
    Next next = Screen::Exit;  // the screen outside this folder that comes next
    bool waiting = false;      // the key script ran out while `at` waited for a key
    Screen at = Screen::Exit;
};

class EntryTest : public ::testing::Test {
  private:
    AppHarness harness_{"entry"};

  protected:
    EntryTest() {
        app().colors = ColorScheme{kNormal, kKey, kSelect, kFrame};
        app().setColor(app().colors.normal);
        app().clearScreen();
    }

    App& app() { return harness_.app; }
    Statement& statement() { return app().statement; }
    std::string row(int r) { return app().screen.rowUtf8(r); }
    std::string rowBytes(int r) { return app().screen.rowText(r); }
    const Cell& cell(int r, int c) { return app().screen.cell(r, c); }

    // Runs the screens of this folder from `first` as the main loop would: Escape in the
    // line editor ends at the main menu.
    Outcome run(Next first) {
        Outcome result;
        Next next = first;
        for (;;) {
            result.at = next.screen;
            try {
                switch (next.screen) {
                    case Screen::NewStatement:
                        next = newStatementEntry(app(), next.entryRequest());
                        break;
                    case Screen::Review:
                        next = showReviewScreen(app());
                        break;
                    case Screen::Edit:
                        next = showEditScreen(app(), next.editRequest());
                        break;
                    case Screen::DeleteLine:
                        next = deleteLineScreen(app());
                        break;
                    case Screen::ClearData:
                        next = clearDataScreen(app());
                        break;
                    default:
                        result.next = next;
                        return result;
                }
            } catch (const Abort&) {
                next = Screen::MainMenu;
            } catch (const KeysExhausted&) {
                result.waiting = true;
                return result;
            }
        }
    }

    // What the main menu does before the entry starts: limit 77, first line 1; then the entry
    // of the new statement it starts.
    Outcome startEntry(StartEntry entry = {}) {
        app().inputMaxColumn = 77;
        app().currentLine = 1;
        app().menuKey = "N";
        return run(Next::newStatement(entry));
    }

    // The way a new statement starts is spent by the entry that takes it: the entry returns a
    // plain Screen id, so it hands no screen a request (no main menu a statement to start).
    static void expectEntryHandsOnNoRequest() {
        static_assert(
            std::is_same_v<decltype(newStatementEntry(std::declval<App&>(), EntryRequest{})),
                           Screen>);
    }

    // The keys of one whole line at the entry's prompts, without the Y/N answer.
    void typeLine(std::string_view date, std::string_view invoice, std::string_view description,
                  std::string_view charge, std::string_view credit) {
        for (std::string_view field : {date, invoice, description, charge, credit}) {
            terminal.type(field);
            terminal.type("\r");
        }
    }

    // Puts line i into the table directly.
    void setLine(int i, std::string date, std::string invoice, std::string description,
                 double charge, double credit) {
        TransactionLine& line = statement().lines[i];
        line.lineDate = std::move(date);
        line.lineInvoice = std::move(invoice);
        line.lineDescription = std::move(description);
        line.lineCharge = charge;
        line.lineCredit = credit;
    }

    // A statement as a new entry leaves it: customer, balance forward, n lines of charge
    // i * 10 each.
    void makeStatement(int n, double balanceForward = 0) {
        Statement& s = statement();
        s.customerName = "ACME Corp";
        s.customerStreet = "1 Main St";
        s.customerCity = "Springfield";
        s.balanceForward = balanceForward;
        s.savedBalanceForward = balanceForward;
        s.listMode = "L";
        s.maxLines = kMaxLines;
        s.lineCount = n;
        for (int i = 1; i <= n; ++i) {
            setLine(i, "03/01/89", "INV" + std::to_string(i), "Item " + std::to_string(i), i * 10.0,
                    0);
        }
    }

    FakeClock& clock = harness_.clock;
    FakeTerminal& terminal = harness_.terminal;
    MemoryPrinter& printer = harness_.printer;
};

}  // namespace quentaro::testing
