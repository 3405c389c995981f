// The ids of the screens, and what a screen hands the screen that comes next.
#pragma once

#include <optional>
#include <variant>

namespace quentaro {

// Every screen returns the id of the screen that comes next (a Next where that screen takes a
// request). The main loop calls them in turn (app/program.cpp); the fatal message names a
// screen by its id plus one, so a new id goes just before Exit.
enum class Screen {
    Initialise,  // start-up initialisation (also after "Clear entire statement")
    MainMenu,
    Idle,
    Quit,
    NewStatement,
    Review,
    Edit,
    DeleteLine,
    ClearData,
    Print,  // copies prompt, print run, labels and insert
    FormFeed,
    Load,
    Save,
    Directory,
    ErrorScreen,
    ColorDialog,
    SetupMenu,
    LetterheadDialog,
    DisclaimerEditor,
    TopOfForm,
    Help,
    Exit,
};

// How the new-statement entry starts a statement: the clear-data options 2 and 3 keep the
// customer, with the final balance carried forward or with a balance of zero.
enum class NewStatementMode {
    Fresh,         // the customer block, the balance forward, then the lines
    CarryBalance,  // the carried balance shown, the lines at once
    KeepCustomer,  // the balance forward asked, then the lines
};

// A new statement, as the main menu starts it.
struct StartEntry {
    NewStatementMode newStatementMode = NewStatementMode::Fresh;
    bool operator==(const StartEntry&) const = default;
};

// The review's Add: more lines from firstLine on, in add mode.
struct AddLines {
    int firstLine = 1;
    bool operator==(const AddLines&) const = default;
};

// What the new-statement entry is asked for.
using EntryRequest = std::variant<StartEntry, AddLines>;

// What the edit screen is asked for: the review's "E" asks for the item number first, its "O"
// edits the customer block alone.
enum class EditRequest { AskItemNumber, CustomerBlock };

// The screen that comes next and, for a screen that takes one, its request. A request can only
// be made for the screen that takes it (the named constructors); a plain id gives such a
// screen its usual start: the main menu waits for a key, the entry starts a fresh statement,
// the edit screen asks for the item number.
class Next {
  public:
    // A plain id is a Next: most screens take no request.
    Next(Screen id) : screen(id) {}

    // The main menu, which starts this new statement at once, without waiting for a key.
    static Next mainMenuStarting(StartEntry entry) { return {Screen::MainMenu, entry}; }
    static Next newStatement(EntryRequest request) {
        return std::visit([](auto r) { return Next(Screen::NewStatement, r); }, request);
    }
    static Next edit(EditRequest request) { return {Screen::Edit, request}; }

    // The main menu's request: the new statement it starts at once, if any.
    std::optional<StartEntry> startAtOnce() const {
        if (const auto* entry = std::get_if<StartEntry>(&request_)) {
            return *entry;
        }
        return std::nullopt;
    }
    EntryRequest entryRequest() const {
        if (const auto* lines = std::get_if<AddLines>(&request_)) {
            return *lines;
        }
        return startAtOnce().value_or(StartEntry{});
    }
    EditRequest editRequest() const {
        const auto* request = std::get_if<EditRequest>(&request_);
        return request != nullptr ? *request : EditRequest::AskItemNumber;
    }

    bool operator==(const Next&) const = default;

    Screen screen;

  private:
    using Request = std::variant<std::monostate, StartEntry, AddLines, EditRequest>;
    Next(Screen id, Request request) : screen(id), request_(request) {}

    Request request_;
};

}  // namespace quentaro
