#define NCURSES_WIDECHAR 1
#include "console/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "console/cp437.h"

namespace quentaro {

namespace {

// ---- Signals -------------------------------------------------------------------------------
// Everything the handlers touch is plain static data, set up before they are installed.

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gResized = 0;
int gWakePipe[2] = {-1, -1};
termios gSavedTermios{};
volatile std::sig_atomic_t gHaveTermios = 0;
char gResetString[512];
volatile std::sig_atomic_t gResetLength = 0;
bool gInstance = false;

struct SavedAction {
    int signal;
    struct sigaction action;
};
SavedAction gSavedActions[16];
int gSavedCount = 0;

// What endwin would do, for paths that cannot call it: the prepared reset string and the
// terminal mode the program started with.
void restoreTerminalFromHandler() {
    if (gResetLength > 0) {
        ssize_t written = write(STDOUT_FILENO, gResetString, static_cast<size_t>(gResetLength));
        (void)written;
    }
    if (gHaveTermios != 0) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedTermios);
    }
}

void wake() {
    if (gWakePipe[1] >= 0) {
        ssize_t written = write(gWakePipe[1], "!", 1);
        (void)written;
    }
}

void reraise(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void onEndSignal(int sig) {
    int savedErrno = errno;
    if (gEndSignal != 0) {
        // A second one: the program did not get back to its key loop, so end it here.
        restoreTerminalFromHandler();
        reraise(sig);
    }
    gEndSignal = sig;
    wake();
    errno = savedErrno;
}

void onCrashSignal(int sig) {
    restoreTerminalFromHandler();
    reraise(sig);
}

void onResize(int) {
    int savedErrno = errno;
    gResized = 1;
    wake();
    errno = savedErrno;
}

alignas(16) char gAltStack[64 * 1024];

void installHandler(int sig, void (*handler)(int), int flags, bool respectIgnored) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (respectIgnored && old.sa_handler == SIG_IGN) {
        return;  // started with it ignored (nohup, a background job): leave it so
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    gSavedActions[gSavedCount++] = SavedAction{sig, old};
    sigaction(sig, &action, nullptr);
}

void installHandlers() {
    stack_t altStack{};
    altStack.ss_sp = gAltStack;
    altStack.ss_size = sizeof gAltStack;
    sigaltstack(&altStack, nullptr);  // a stack overflow still gets the terminal back
    gSavedCount = 0;
    for (int sig : kEndSignals) {
        installHandler(sig, onEndSignal, 0, true);
    }
    for (int sig : kCrashSignals) {
        installHandler(sig, onCrashSignal, SA_ONSTACK, false);
    }
    installHandler(SIGWINCH, onResize, 0, false);
}

void removeHandlers() {
    for (int i = gSavedCount - 1; i >= 0; --i) {
        sigaction(gSavedActions[i].signal, &gSavedActions[i].action, nullptr);
    }
    gSavedCount = 0;
}

// ---- Keys ----------------------------------------------------------------------------------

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

// Extended terminfo key names for the modified cursor keys ("kLFT5" is Ctrl+Left).
constexpr const char* kExtendedKeyNames[] = {"kUP",  "kDN",  "kLFT", "kRIT", "kHOM",
                                             "kEND", "kPRV", "kNXT", "kIC",  "kDC"};

std::string pcKeyForExtendedName(std::string_view name) {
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

int elapsedMs(std::chrono::steady_clock::time_point from) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - from)
                                .count());
}

// The ncurses key codes of the extended names that this terminal's terminfo entry has.
std::map<int, std::string>& extendedKeys() {
    static std::map<int, std::string> keys;
    return keys;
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
            break;
    }
    // F13..F24 are the shifted F1..F12 of xterm, F25..F36 Ctrl, F49..F60 Alt.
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
    auto found = extendedKeys().find(keyCode);
    return found == extendedKeys().end() ? "" : found->second;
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

std::string pcKeyForEscapeSequence(std::string_view sequence) {
    if (sequence.size() < 2) {
        return "";
    }
    char introducer = sequence[0];
    char final = sequence.back();
    std::string_view middle = sequence.substr(1, sequence.size() - 2);
    if (introducer == 'O') {
        // SS3: "OH", also with a modifier digit ("O5D"); rxvt's "Oa".."Od" are Ctrl+arrows.
        if (middle.empty() && final >= 'a' && final <= 'd') {
            return modifiedKey(letterKeyName(static_cast<char>(final - 'a' + 'A')), 5);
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
    if (introducer != '[') {
        return "";
    }
    if (middle == "[" && final >= 'A' && final <= 'E') {
        return modifiedKey(functionKeyName(final - 'A' + 1), 1);
    }
    if (middle.empty() && final >= 'a' && final <= 'd') {
        return modifiedKey(letterKeyName(static_cast<char>(final - 'a' + 'A')), 2);  // rxvt
    }
    if (final == 'Z' && middle.empty()) {
        return scan(15);  // Shift+Tab
    }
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
    // "[A", "[1;5A", and the older "[5A".
    const char* name = letterKeyName(final);
    if (name == nullptr || (count == 2 && numbers[0] != 1)) {
        return "";
    }
    int modifier = count == 2 ? numbers[1] : count == 1 ? numbers[0] : 1;
    return modifiedKey(name, modifier);
}

int cursesColorIndex(int pcColor) {
    static constexpr int kIndex[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kIndex[pcColor & 7] + (pcColor & 8);
}

CursesColor cursesColor(ColorMode mode, int fg, int bg) {
    fg &= 15;
    bg &= 7;
    switch (mode) {
        case ColorMode::Sixteen:
            return CursesColor{static_cast<short>(1 + fg + 16 * bg), false};
        case ColorMode::Eight: {
            int f = cursesColorIndex(fg & 7);
            int b = cursesColorIndex(bg);
            return CursesColor{static_cast<short>((f ^ 7) * 8 + b), fg >= 8};
        }
        case ColorMode::None:
            break;
    }
    return CursesColor{0, fg >= 8};
}

// ---- CursesTerminal ------------------------------------------------------------------------

namespace {

constexpr char kEnlargeRequest[] = "Please enlarge the terminal to 80x25 for QUENTARO.";

void appendCapability(std::string& out, const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
        out += value;
    }
}

// The bytes that give the terminal back from a signal handler: attributes off, the cursor
// shown at the bottom left, keypad mode off and the normal screen back.
void prepareResetString() {
    std::string reset;
    appendCapability(reset, "sgr0");
    appendCapability(reset, "cnorm");
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup != nullptr && cup != reinterpret_cast<char*>(-1)) {
        reset += tiparm(cup, LINES - 1, 0);
    }
    appendCapability(reset, "rmkx");
    appendCapability(reset, "rmcup");
    reset += "\r\n";
    gResetLength = 0;
    if (reset.size() < sizeof gResetString) {
        std::memcpy(gResetString, reset.data(), reset.size());
        gResetLength = static_cast<std::sig_atomic_t>(reset.size());
    }
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

CursesTerminal::CursesTerminal() {
    if (gInstance) {
        throw std::runtime_error("the terminal is already in use");
    }
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    std::setlocale(LC_ALL, "");
    if (!localeIsUtf8()) {
        // The screen needs UTF-8 for its box-drawing glyphs and for typed characters.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    if (pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    gEndSignal = 0;
    gResized = 0;
    if (tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) {
        gHaveTermios = 1;
    }
    // Our handlers come first: ncurses only hooks signals that are still at their default.
    installHandlers();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        removeHandlers();
        close(gWakePipe[0]);
        close(gWakePipe[1]);
        gWakePipe[0] = gWakePipe[1] = -1;
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot use the terminal type '") +
                                 (term != nullptr ? term : "") + "'");
    }
    gInstance = true;
    active_ = true;
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    if (std::getenv("ESCDELAY") == nullptr) {
        set_escdelay(25);
    }
    escapeDelayMs_ = std::max(get_escdelay(), 1);
    if (has_colors()) {
        start_color();
        if (COLORS >= 16 && COLOR_PAIRS >= 129) {
            colorMode_ = ColorMode::Sixteen;
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            colorMode_ = ColorMode::Eight;
        }
    }
    if (colorMode_ != ColorMode::None) {
        // Pair 0 and everything outside the 80x25 screen: light grey on black, never the
        // terminal's own default colours.
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                CursesColor color = cursesColor(colorMode_, fg, bg);
                if (color.pair != 0 && (colorMode_ == ColorMode::Sixteen || fg < 8)) {
                    int fgIndex = colorMode_ == ColorMode::Sixteen ? cursesColorIndex(fg)
                                                                   : cursesColorIndex(fg & 7);
                    init_pair(color.pair, static_cast<short>(fgIndex),
                              static_cast<short>(cursesColorIndex(bg)));
                }
            }
        }
    }
    extendedKeys().clear();
    for (const char* base : kExtendedKeyNames) {
        for (int modifier = 1; modifier <= 8; ++modifier) {
            std::string name = base;
            if (modifier > 1) {
                name += static_cast<char>('0' + modifier);
            }
            char* sequence = tigetstr(name.c_str());
            if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) {
                continue;
            }
            int code = key_defined(sequence);
            if (code > 0) {
                extendedKeys()[code] = pcKeyForExtendedName(name);
            }
        }
    }
    erase();
    prepareResetString();
}

CursesTerminal::~CursesTerminal() {
    shutdown();
}

void CursesTerminal::shutdown() {
    if (!active_) {
        return;
    }
    active_ = false;
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    gResetLength = 0;
    removeHandlers();
    close(gWakePipe[0]);
    close(gWakePipe[1]);
    gWakePipe[0] = gWakePipe[1] = -1;
    gHaveTermios = 0;
    gInstance = false;
}

bool CursesTerminal::largeEnough() const {
    return LINES >= TextScreen::kRows && COLS >= TextScreen::kColumns;
}

void CursesTerminal::checkSignals() {
    if (gEndSignal != 0) {
        throw TerminalSignal{gEndSignal};
    }
    if (gResized != 0) {
        gResized = 0;
        applyResize();
    }
}

void CursesTerminal::applyResize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    // Whatever the terminal kept of the old picture is stale: draw everything again.
    shownValid_ = false;
    inputQueued_ = true;  // ncurses may have queued KEY_RESIZE
    clearok(curscr, TRUE);
    erase();
    prepareResetString();
}

void CursesTerminal::showEnlargeRequest() {
    if (enlargeShown_) {
        return;
    }
    erase();
    mvaddnstr(0, 0, kEnlargeRequest, std::max(COLS - 1, 1));
    curs_set(0);
    cursorVisibility_ = 0;
    wnoutrefresh(stdscr);
    doupdate();
    enlargeShown_ = true;
}

void CursesTerminal::drawRow(int row, const std::array<Cell, TextScreen::kColumns>& cells) {
    cchar_t line[TextScreen::kColumns];
    for (int column = 0; column < TextScreen::kColumns; ++column) {
        const Cell& cell = cells[column];
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
        CursesColor color = cursesColor(colorMode_, cell.fg, cell.bg);
        attr_t attributes = color.bold ? A_BOLD : A_NORMAL;
        if (colorMode_ == ColorMode::None && cell.bg != 0) {
            attributes |= A_REVERSE;
        }
        setcchar(&line[column], glyph, attributes, color.pair, nullptr);
    }
    // mvadd_wchnstr never moves the cursor, so the bottom-right cell is safe to write.
    mvadd_wchnstr(row, 0, line, TextScreen::kColumns);
}

void CursesTerminal::present(const TextScreen& screen) {
    checkSignals();
    if (!largeEnough()) {
        showEnlargeRequest();
        return;
    }
    if (enlargeShown_) {
        enlargeShown_ = false;
        shownValid_ = false;
        erase();
    }
    if (shownValid_ && &screen == lastScreen_ && screen.version() == lastVersion_) {
        return;
    }
    bool changed = !shownValid_;
    std::array<Cell, TextScreen::kColumns> cells;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            cells[column] = screen.cell(row + 1, column + 1);
        }
        if (!shownValid_ || cells != shown_[row]) {
            drawRow(row, cells);
            shown_[row] = cells;
            changed = true;
        }
    }
    shownValid_ = true;
    lastScreen_ = &screen;
    lastVersion_ = screen.version();

    int row = std::clamp(screen.cursorRow(), 1, TextScreen::kRows) - 1;
    int column = std::clamp(screen.cursorColumn(), 1, TextScreen::kColumns) - 1;
    int visibility = screen.cursorVisible() ? 1 : 0;
    if (visibility == 0 && cursorVisibility_ != 0) {
        curs_set(0);  // hide it before it could flash at the old place
        cursorVisibility_ = 0;
    }
    if (changed || row != cursorRow_ || column != cursorColumn_) {
        wmove(stdscr, row, column);
        wnoutrefresh(stdscr);
        doupdate();
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    if (visibility == 1 && cursorVisibility_ != 1) {
        curs_set(1);
        cursorVisibility_ = 1;
    }
}

CursesTerminal::Wake CursesTerminal::waitForEvent(int timeoutMs, bool watchInput) {
    pollfd fds[2] = {{gWakePipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int result = poll(fds, watchInput ? 2 : 1, timeoutMs);
    if (result == 0) {
        return Wake::TimeUp;
    }
    if (result < 0) {
        return Wake::Signal;  // its flag is read next
    }
    if ((fds[0].revents & POLLIN) != 0) {
        char drain[64];
        while (read(gWakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (watchInput && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        (fds[1].revents & POLLIN) == 0) {
        // The terminal has gone: end as on SIGHUP rather than wake up forever.
        throw TerminalSignal{SIGHUP};
    }
    return watchInput && (fds[1].revents & POLLIN) != 0 ? Wake::Input : Wake::Signal;
}

bool CursesTerminal::nextEvent(int timeoutMs, int& value, bool& isKey) {
    wtimeout(stdscr, timeoutMs);
    wint_t ch = 0;
    int result = wget_wch(stdscr, &ch);
    // Once ncurses answers "nothing" within no time, its own queue is empty too.
    inputQueued_ = result != ERR || timeoutMs != 0;
    if (result == ERR) {
        return false;
    }
    isKey = result == KEY_CODE_YES;
    value = static_cast<int>(ch);
    return true;
}

std::optional<std::string> CursesTerminal::readEscape() {
    int value = 0;
    bool isKey = false;
    // ncurses has already waited the escape delay for what follows a 27: read on without
    // waiting. Nothing there means the Escape key itself.
    if (!nextEvent(0, value, isKey)) {
        return keys::kEscape;
    }
    if (isKey) {
        std::string key = value == KEY_RESIZE ? "" : pcKeyForCursesKey(value);
        return key.empty() ? std::nullopt : std::optional<std::string>(key);
    }
    if (value == '[' || value == 'O') {
        std::string sequence(1, static_cast<char>(value));
        while (!endsEscapeSequence(sequence)) {
            if (sequence.size() > 16 || !nextEvent(escapeDelayMs_, value, isKey) || isKey ||
                value < 0x20 || value > 0x7E) {
                // Not a sequence after all (or a broken one): Alt+O, or nothing.
                if (sequence == "O") {
                    return altKey('O');
                }
                return std::nullopt;
            }
            sequence += static_cast<char>(value);
        }
        std::string key = pcKeyForEscapeSequence(sequence);
        return key.empty() ? std::nullopt : std::optional<std::string>(key);
    }
    if (value == 27) {
        unget_wch(27);  // two Escapes in a row
        inputQueued_ = true;
        return keys::kEscape;
    }
    return altKey(value);  // Alt with a key the PC has no Alt code for gives nothing
}

std::optional<std::string> CursesTerminal::translate(int value, bool isKey) {
    if (isKey) {
        if (value == KEY_RESIZE) {
            return std::nullopt;
        }
        std::string key = pcKeyForCursesKey(value);
        return key.empty() ? std::nullopt : std::optional<std::string>(key);
    }
    if (value == 27) {
        return readEscape();
    }
    if (value == 127 || value == 8) {
        return keys::kBackspace;
    }
    if (value == 0) {
        return std::nullopt;  // Ctrl+Space: the PC has no such character key
    }
    if (value < 0x80) {
        return std::string(1, static_cast<char>(value));
    }
    std::optional<std::uint8_t> code = unicodeToCp437(static_cast<char32_t>(value));
    if (!code) {
        ::beep();  // no CP437 form: refused
        return std::nullopt;
    }
    return std::string(1, static_cast<char>(*code));
}

std::string CursesTerminal::readKey(const TextScreen& screen, int waitMs) {
    auto start = std::chrono::steady_clock::now();
    int emptyWakeups = 0;
    bool terminalAsked = false;
    for (;;) {
        present(screen);
        if (!largeEnough()) {
            // Keys stay waiting until the screen can be shown again.
            waitForEvent(-1, false);
            continue;
        }
        int value = 0;
        bool isKey = false;
        // Asking ncurses costs a system call: only when it may hold input.
        if (inputQueued_ && nextEvent(0, value, isKey)) {
            emptyWakeups = 0;
            std::optional<std::string> key = translate(value, isKey);
            if (key) {
                return *key;
            }
            continue;  // dropped or refused: wait on for the rest of the time
        }
        int remaining = -1;
        if (waitMs >= 0) {
            remaining = waitMs - elapsedMs(start);
            // A poll without waiting (the print run's) still asks the terminal once: a key
            // typed since ncurses last said it had none is only there.
            if (remaining <= 0 && (waitMs > 0 || terminalAsked)) {
                return keys::kNone;
            }
            remaining = std::max(remaining, 0);
        }
        if (emptyWakeups > 1000) {
            throw TerminalSignal{SIGHUP};  // input readable but never a key: the terminal is gone
        }
        Wake wake = waitForEvent(remaining, true);
        terminalAsked = true;
        if (wake == Wake::TimeUp) {
            return keys::kNone;
        }
        emptyWakeups = wake == Wake::Input ? emptyWakeups + 1 : 0;
        inputQueued_ = inputQueued_ || wake == Wake::Input;
    }
}

void CursesTerminal::beep() {
    ::beep();
}

void CursesTerminal::pause(const TextScreen& screen, double seconds) {
    auto start = std::chrono::steady_clock::now();
    int total = static_cast<int>(seconds * 1000.0 + 0.5);
    for (;;) {
        present(screen);
        int remaining = total - elapsedMs(start);
        if (remaining <= 0) {
            return;
        }
        waitForEvent(remaining, false);
    }
}

}  // namespace quentaro
