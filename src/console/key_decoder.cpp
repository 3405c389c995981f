#include "console/key_decoder.h"

// The key codes only: no ncurses function is called here.
#include <curses.h>

#include "console/cp437.h"
#include "console/terminal.h"

namespace quentaro {

namespace {

std::string scan(int code) {
    return keys::extended(code);
}

// Scan codes of the keys that take Shift, Ctrl and Alt, in the order plain, shift, ctrl, alt.
struct ModifiedKey {
    const char* name;
    int codes[4];
};
constexpr ModifiedKey kModifiedKeys[] = {
    {"UP", {72, 72, 141, 152}},    {"DN", {80, 80, 145, 160}},  {"LFT", {75, 75, 115, 155}},
    {"RIT", {77, 77, 116, 157}},   {"HOM", {71, 71, 119, 151}}, {"END", {79, 79, 117, 159}},
    {"PRV", {73, 73, 132, 153}},   {"NXT", {81, 81, 118, 161}}, {"IC", {82, 82, 146, 162}},
    {"DC", {83, 83, 147, 163}},    {"F1", {59, 84, 94, 104}},   {"F2", {60, 85, 95, 105}},
    {"F3", {61, 86, 96, 106}},     {"F4", {62, 87, 97, 107}},   {"F5", {63, 88, 98, 108}},
    {"F6", {64, 89, 99, 109}},     {"F7", {65, 90, 100, 110}},  {"F8", {66, 91, 101, 111}},
    {"F9", {67, 92, 102, 112}},    {"F10", {68, 93, 103, 113}}, {"F11", {133, 135, 137, 139}},
    {"F12", {134, 136, 138, 140}},
};

const ModifiedKey* findModifiedKey(std::string_view name) {
    for (const ModifiedKey& key : kModifiedKeys) {
        if (name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

// "F1".."F12".
const char* functionKeyName(int n) {
    static constexpr const char* kNames[12] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                               "F7", "F8", "F9", "F10", "F11", "F12"};
    return kNames[n - 1];
}

// The xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) as an index into the codes above;
// -1 for combinations the PC has no code for.
int modifierIndex(int modifier) {
    switch (modifier) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
        case 4:
            return 3;
        case 5:
        case 6:
            return 2;
        default:
            return -1;
    }
}

std::string modifiedKey(std::string_view name, int modifier) {
    const ModifiedKey* key = findModifiedKey(name);
    int index = modifierIndex(modifier);
    if (key == nullptr || index < 0) {
        return "";
    }
    return scan(key->codes[index]);
}

// The key names of "[n~" sequences.
const char* tildeKeyName(int n) {
    switch (n) {
        case 1:
        case 7:
            return "HOM";
        case 2:
            return "IC";
        case 3:
            return "DC";
        case 4:
        case 8:
            return "END";
        case 5:
            return "PRV";
        case 6:
            return "NXT";
        case 11:
            return "F1";
        case 12:
            return "F2";
        case 13:
            return "F3";
        case 14:
            return "F4";
        case 15:
            return "F5";
        case 17:
            return "F6";
        case 18:
            return "F7";
        case 19:
            return "F8";
        case 20:
            return "F9";
        case 21:
            return "F10";
        case 23:
            return "F11";
        case 24:
            return "F12";
        default:
            return nullptr;
    }
}

// The key names of sequences that end in a letter ("[A", "OH", "[1;5D").
const char* letterKeyName(char final) {
    switch (final) {
        case 'A':
            return "UP";
        case 'B':
            return "DN";
        case 'C':
            return "RIT";
        case 'D':
            return "LFT";
        case 'H':
            return "HOM";
        case 'F':
            return "END";
        case 'P':
            return "F1";
        case 'Q':
            return "F2";
        case 'R':
            return "F3";
        case 'S':
            return "F4";
        default:
            return nullptr;
    }
}

// The keypad in application mode: "OM" is its Enter, "Oj".."Oy" its operators and digits,
// "OX" its "=".
std::optional<std::string> keypadKey(char final) {
    static constexpr char kKeypad[] = "*+,-./0123456789";  // "Oj" .. "Oy"
    if (final == 'M') {
        return keys::kEnter;
    }
    if (final == 'X') {
        return "=";
    }
    if (final >= 'j' && final <= 'y') {
        return std::string(1, kKeypad[final - 'j']);
    }
    return std::nullopt;
}

// Splits "1;5" into numbers; false when something else stands there.
bool parseParameters(std::string_view text, int numbers[2], int& count) {
    count = 0;
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 999) {
                return false;
            }
        } else if (c == ';') {
            if (count >= 1) {
                return false;
            }
            numbers[count++] = value < 0 ? 1 : value;
            value = -1;
        } else {
            return false;
        }
    }
    if (value >= 0 || count > 0) {
        numbers[count++] = value < 0 ? 1 : value;
    }
    return true;
}

// A function key of curses, F1 to F60: F13..F24 are the shifted F1..F12 of xterm, F25..F36
// Ctrl, F49..F60 Alt; "" for F37..F48 and every other code.
std::string functionKeyForCursesKey(int keyCode) {
    for (int block = 0; block < 5; ++block) {
        int first = KEY_F(1 + 12 * block);
        if (keyCode >= first && keyCode < first + 12) {
            int index = block == 0 ? 0 : block == 1 ? 1 : block == 2 ? 2 : block == 4 ? 3 : -1;
            if (index < 0) {
                return "";
            }
            return scan(findModifiedKey(functionKeyName(keyCode - first + 1))->codes[index]);
        }
    }
    return "";
}

}  // namespace

std::string pcKeyForCursesKey(int keyCode) {
    switch (keyCode) {
        case KEY_UP:
            return keys::kUp;
        case KEY_DOWN:
            return keys::kDown;
        case KEY_LEFT:
        case KEY_SLEFT:
            return keys::kLeft;
        case KEY_RIGHT:
        case KEY_SRIGHT:
            return keys::kRight;
        case KEY_HOME:
        case KEY_SHOME:
        case KEY_A1:
            return keys::kHome;
        case KEY_END:
        case KEY_SEND:
        case KEY_C1:
        case KEY_LL:
            return keys::kEnd;
        case KEY_DC:
        case KEY_SDC:
            return keys::kDelete;
        case KEY_IC:
        case KEY_SIC:
            return scan(82);
        case KEY_PPAGE:
        case KEY_SPREVIOUS:
        case KEY_A3:
            return scan(73);
        case KEY_NPAGE:
        case KEY_SNEXT:
        case KEY_C3:
            return scan(81);
        case KEY_BACKSPACE:
            return keys::kBackspace;
        case KEY_ENTER:
            return keys::kEnter;
        case KEY_BTAB:
            return scan(15);
        default:
            return functionKeyForCursesKey(keyCode);
    }
}

std::string pcKeyForTerminfoName(std::string_view name) {
    if (name.size() < 3 || name[0] != 'k') {
        return "";
    }
    int modifier = 2;  // "kUP" and "kDN" alone are the shifted keys
    std::string_view base = name.substr(1);
    if (base.back() >= '2' && base.back() <= '8') {
        modifier = base.back() - '0';
        base.remove_suffix(1);
    }
    return modifiedKey(base, modifier);
}

std::optional<std::string> altKey(int ch) {
    // Alt scan codes of the letters, in the order of the alphabet.
    static constexpr int kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (ch >= 'a' && ch <= 'z') {
        return scan(kLetters[ch - 'a']);
    }
    if (ch >= 'A' && ch <= 'Z') {
        return scan(kLetters[ch - 'A']);
    }
    if (ch >= '1' && ch <= '9') {
        return scan(120 + (ch - '1'));
    }
    if (ch == '0') {
        return scan(129);
    }
    if (ch == '-') {
        return scan(130);
    }
    if (ch == '=') {
        return scan(131);
    }
    return std::nullopt;
}

bool endsEscapeSequence(std::string_view sequence) {
    if (sequence.size() < 2) {
        return false;
    }
    if (sequence == "[[") {
        return false;  // the Linux console's F1..F5 are "[[A".."[[E"
    }
    char last = sequence.back();
    return last >= 0x40 && last <= 0x7E;
}

namespace {

// SS3: "OH", also with a modifier digit ("O5D"); rxvt's "Oa".."Od" are Ctrl+arrows.
std::string ss3Key(std::string_view middle, char final) {
    if (middle.empty() && final >= 'a' && final <= 'd') {
        return modifiedKey(letterKeyName(static_cast<char>(final - 'a' + 'A')), 5);
    }
    if (middle.empty()) {
        if (std::optional<std::string> key = keypadKey(final)) {
            return *key;
        }
    }
    int modifier = 1;
    if (middle.size() == 1 && middle[0] >= '1' && middle[0] <= '8') {
        modifier = middle[0] - '0';
    } else if (!middle.empty()) {
        return "";
    }
    const char* name = letterKeyName(final);
    return name == nullptr ? "" : modifiedKey(name, modifier);
}

// CSI with numbers: "[2~", "[5;5~" (rxvt's "^" Ctrl, "$" Shift), "[A", "[1;5A", and the older
// "[5A".
std::string csiNumberedKey(std::string_view middle, char final) {
    int numbers[2] = {1, 1};
    int count = 0;
    if (!parseParameters(middle, numbers, count)) {
        return "";
    }
    if (final == '~' || final == '^' || final == '$') {
        if (count < 1) {
            return "";
        }
        const char* name = tildeKeyName(numbers[0]);
        int modifier = count == 2 ? numbers[1] : final == '^' ? 5 : final == '$' ? 2 : 1;
        return name == nullptr ? "" : modifiedKey(name, modifier);
    }
    const char* name = letterKeyName(final);
    if (name == nullptr || (count == 2 && numbers[0] != 1)) {
        return "";
    }
    int modifier = count == 2 ? numbers[1] : count == 1 ? numbers[0] : 1;
    return modifiedKey(name, modifier);
}

// CSI: the Linux console's "[[A".."[[E", rxvt's "[a".."[d" (Shift+arrows), Shift+Tab "[Z",
// and the numbered forms.
std::string csiKey(std::string_view middle, char final) {
    if (middle == "[" && final >= 'A' && final <= 'E') {
        return modifiedKey(functionKeyName(final - 'A' + 1), 1);
    }
    if (middle.empty() && final >= 'a' && final <= 'd') {
        return modifiedKey(letterKeyName(static_cast<char>(final - 'a' + 'A')), 2);  // rxvt
    }
    if (final == 'Z' && middle.empty()) {
        return scan(15);  // Shift+Tab
    }
    return csiNumberedKey(middle, final);
}

}  // namespace

std::string pcKeyForEscapeSequence(std::string_view sequence) {
    if (sequence.size() < 2) {
        return "";
    }
    char introducer = sequence[0];
    char final = sequence.back();
    std::string_view middle = sequence.substr(1, sequence.size() - 2);
    if (introducer == 'O') {
        return ss3Key(middle, final);
    }
    return introducer == '[' ? csiKey(middle, final) : "";
}

void KeyDecoder::addTerminfoKey(int keyCode, std::string_view name) {
    std::string key = pcKeyForTerminfoName(name);
    if (!key.empty()) {
        terminfoKeys_[keyCode] = key;
    }
}

std::optional<std::string> KeyDecoder::keyForCode(int keyCode) const {
    if (keyCode == KEY_RESIZE) {
        return std::nullopt;
    }
    std::string key = pcKeyForCursesKey(keyCode);
    if (key.empty()) {
        auto found = terminfoKeys_.find(keyCode);
        if (found != terminfoKeys_.end()) {
            key = found->second;
        }
    }
    return key.empty() ? std::nullopt : std::optional<std::string>(key);
}

KeyDecoder::ReadOn KeyDecoder::readOn() const {
    switch (state_) {
        case State::AfterEscape:
            return ReadOn::AtOnce;
        case State::Sequence:
            return ReadOn::WithinDelay;
        case State::Ground:
            break;
    }
    return ReadOn::AsCallerWants;
}

KeyDecoder::Step KeyDecoder::endSequence(std::optional<std::string> key) {
    state_ = State::Ground;
    sequence_.clear();
    if (key && key->empty()) {
        key.reset();
    }
    return Step{std::move(key), false};
}

KeyDecoder::Step KeyDecoder::feed(TerminalEvent event) {
    switch (state_) {
        case State::Ground:
            break;
        case State::AfterEscape:
            if (event.isKeyCode) {
                // Escape and then a cursor or function key, typed within the escape delay:
                // ncurses has decoded the second key's sequence, and the 27 stands alone.
                Step escape = endSequence(keys::kEscape);
                escape.again = true;
                return escape;
            }
            if (event.value == '[' || event.value == 'O') {
                state_ = State::Sequence;
                sequence_.assign(1, static_cast<char>(event.value));
                return Step{};
            }
            if (event.value == 27) {
                // A second 27 ends the first as a lone Escape and starts a sequence of its own.
                return Step{keys::kEscape, false};
            }
            // Alt with a key the PC has no Alt code for gives nothing.
            return endSequence(altKey(event.value));
        case State::Sequence:
            if (event.isKeyCode || event.value < 0x20 || event.value > 0x7E) {
                return nothingMore();  // not a sequence after all: the event goes with it
            }
            sequence_ += static_cast<char>(event.value);
            if (endsEscapeSequence(sequence_)) {
                return endSequence(pcKeyForEscapeSequence(sequence_));
            }
            if (sequence_.size() > 16) {
                return endSequence(std::nullopt);
            }
            return Step{};
    }
    if (event.isKeyCode) {
        return Step{keyForCode(event.value), false};
    }
    int value = event.value;
    if (value == 27) {
        state_ = State::AfterEscape;
        return Step{};
    }
    if (value == 127 || value == 8) {
        return Step{keys::kBackspace, false};
    }
    if (value == 0) {
        return Step{};  // Ctrl+Space: the PC has no such character key
    }
    if (value > 0 && value < 0x80) {
        return Step{std::string(1, static_cast<char>(value)), false};
    }
    // A typed character: its CP437 byte. One without a CP437 form is refused, and so is one
    // whose code is a control code ("←" is 27): only the keys themselves have those meanings.
    std::optional<std::uint8_t> code =
        value < 0 ? std::nullopt : unicodeToCp437(static_cast<char32_t>(value));
    if (!code || *code < 32) {
        return Step{std::nullopt, true};
    }
    return Step{std::string(1, static_cast<char>(*code)), false};
}

KeyDecoder::Step KeyDecoder::nothingMore() {
    switch (state_) {
        case State::Ground:
            return Step{};
        case State::AfterEscape:
            return endSequence(keys::kEscape);
        case State::Sequence:
            // A lone "O" after the 27 was Alt+O.
            return endSequence(sequence_ == "O" ? altKey('O') : std::nullopt);
    }
    return Step{};
}

}  // namespace quentaro
