#define NCURSES_WIDECHAR 1
#include "console/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"

namespace quentaro {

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

namespace {

constexpr char kEnlargeRequest[] = "Please enlarge the terminal to 80x25 for QUENTARO.";

// Extended terminfo key names for the modified cursor keys ("kLFT5" is Ctrl+Left).
constexpr const char* kExtendedKeyNames[] = {"kUP",  "kDN",  "kLFT", "kRIT", "kHOM",
                                             "kEND", "kPRV", "kNXT", "kIC",  "kDC"};

int elapsedMs(std::chrono::steady_clock::time_point from) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - from)
                                .count());
}

// What is left of a wait of waitMs begun at start (negative: no limit).
int remainingMs(int waitMs, std::chrono::steady_clock::time_point start) {
    return waitMs < 0 ? -1 : std::max(waitMs - elapsedMs(start), 0);
}

const char* capability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    // (char*)-1: the capability is no string.
    return reinterpret_cast<std::intptr_t>(value) == -1 ? nullptr : value;
}

void appendCapability(std::string& out, const char* name) {
    if (const char* value = capability(name)) {
        out += value;
    }
}

// The bytes that give the terminal back from a signal handler: attributes off, the cursor
// shown at the bottom left, keypad mode off and the normal screen back.
std::string resetString() {
    std::string reset;
    appendCapability(reset, "sgr0");
    appendCapability(reset, "cnorm");
    if (const char* cup = capability("cup")) {
        reset += tiparm(cup, LINES - 1, 0);
    }
    appendCapability(reset, "rmkx");
    appendCapability(reset, "rmcup");
    reset += "\r\n";
    return reset;
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

std::string terminalType() {
    const char* term = std::getenv("TERM");
    return term != nullptr ? term : "";
}

// A terminal that cannot place the cursor (TERM=dumb) cannot show the screen: refused before
// anything is changed on it. An unknown type is left to newterm, which refuses it too.
void requireCursorAddressing() {
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        return;
    }
    bool addressable = capability("cup") != nullptr;
    del_curterm(cur_term);
    if (!addressable) {
        throw std::runtime_error("the terminal type '" + terminalType() +
                                 "' cannot place the cursor");
    }
}

}  // namespace

CursesTerminal::CursesTerminal() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        throw std::runtime_error("standard input and output must be a terminal");
    }
    std::setlocale(LC_ALL, "");
    if (!localeIsUtf8()) {
        // The screen needs UTF-8 for its box-drawing glyphs and for typed characters.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    requireCursorAddressing();
    // Our handlers come first: ncurses only hooks signals that are still at their default.
    signals_ = std::make_unique<SignalHandlers>();
    saveTerminalMode();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        signals_.reset();
        throw std::runtime_error("cannot use the terminal type '" + terminalType() + "'");
    }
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
    setUpColors();
    learnTerminfoKeys();
    erase();
    setTerminalResetString(resetString());
}

void CursesTerminal::setUpColors() {
    if (has_colors()) {
        start_color();
        if (COLORS >= 16 && COLOR_PAIRS >= 129) {
            colorMode_ = ColorMode::Sixteen;
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            colorMode_ = ColorMode::Eight;
        }
    }
    if (colorMode_ == ColorMode::None) {
        return;
    }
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

// The modified cursor keys that this terminal's terminfo entry names, with their key codes.
void CursesTerminal::learnTerminfoKeys() {
    for (const char* base : kExtendedKeyNames) {
        for (int modifier = 1; modifier <= 8; ++modifier) {
            std::string name = base;
            if (modifier > 1) {
                name += static_cast<char>('0' + modifier);
            }
            const char* sequence = capability(name.c_str());
            int code = sequence == nullptr ? 0 : key_defined(sequence);
            if (code > 0) {
                decoder_.addTerminfoKey(code, name);
            }
        }
    }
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
    signals_.reset();
}

bool CursesTerminal::largeEnough() const {
    return LINES >= TextScreen::kRows && COLS >= TextScreen::kColumns;
}

void CursesTerminal::checkSignals() {
    throwIfEndSignal();
    if (takeResize()) {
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
    setTerminalResetString(resetString());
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

CursesTerminal::Wake CursesTerminal::waitForEvent(int timeoutMs, bool watchInput, pollfd* others,
                                                  int count) {
    // The signal pipe, the terminal and the caller's descriptors (a printer), in one poll.
    constexpr int kMostOthers = 6;
    count = std::clamp(count, 0, kMostOthers);
    pollfd fds[2 + kMostOthers] = {{signalWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (int i = 0; i < count; ++i) {
        fds[2 + i] = others[i];
        fds[2 + i].revents = 0;
    }
    if (!watchInput) {
        fds[1].fd = -1;  // not watched
    }
    int result = poll(fds, nfds_t{2} + static_cast<nfds_t>(count), timeoutMs);
    if (watchInput) {
        lastLook_ = std::chrono::steady_clock::now();
    }
    bool othersReady = false;
    for (int i = 0; i < count; ++i) {
        others[i].revents = 0;
        if (result > 0) {
            others[i].revents = fds[2 + i].revents;
        }
        othersReady = othersReady || others[i].revents != 0;
    }
    if (result == 0) {
        return Wake::TimeUp;
    }
    if (result < 0) {
        return Wake::Signal;  // its flag is read next
    }
    if ((fds[0].revents & POLLIN) != 0) {
        drainSignalWake();
    }
    if (watchInput && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        (fds[1].revents & POLLIN) == 0) {
        // The terminal has gone: end as on SIGHUP rather than wake up forever.
        throw TerminalSignal{SIGHUP};
    }
    if (watchInput && (fds[1].revents & POLLIN) != 0) {
        return Wake::Input;  // a key comes before the printer
    }
    return othersReady ? Wake::Ready : Wake::Signal;
}

bool CursesTerminal::nextEvent(int timeoutMs, TerminalEvent& event) {
    wtimeout(stdscr, timeoutMs);
    wint_t ch = 0;
    int result = wget_wch(stdscr, &ch);
    // Once ncurses answers "nothing" within no time, its own queue is empty too.
    inputQueued_ = result != ERR || timeoutMs != 0;
    if (result == ERR) {
        return false;
    }
    event = TerminalEvent{static_cast<int>(ch), result == KEY_CODE_YES};
    return true;
}

std::optional<std::string> CursesTerminal::readQueuedKey() {
    using ReadOn = KeyDecoder::ReadOn;
    TerminalEvent event;
    KeyDecoder::Step step;
    if (replay_) {
        // The event that ended the last key begins this one.
        event = *std::exchange(replay_, std::nullopt);
        step = decoder_.feed(event);
    } else if (decoder_.readOn() == ReadOn::AsCallerWants) {
        if (!nextEvent(0, event)) {
            return std::nullopt;
        }
        step = decoder_.feed(event);
    }
    // After a 27 the key is known only from what follows it.
    while (!step.key && decoder_.readOn() != ReadOn::AsCallerWants) {
        int waitMs = decoder_.readOn() == ReadOn::AtOnce ? 0 : escapeDelayMs_;
        step = nextEvent(waitMs, event) ? decoder_.feed(event) : decoder_.nothingMore();
    }
    if (step.again) {
        replay_ = event;
    }
    if (step.refused) {
        ::beep();
    }
    return step.key;
}

std::string CursesTerminal::readKey(const TextScreen& screen, int waitMs) {
    return readKeyOrReady(screen, waitMs, nullptr, 0);
}

std::string CursesTerminal::readKeyOrReady(const TextScreen& screen, int waitMs, pollfd* fds,
                                           int count) {
    for (int i = 0; i < count; ++i) {
        fds[i].revents = 0;
    }
    auto start = std::chrono::steady_clock::now();
    int emptyWakeups = 0;
    for (;;) {
        present(screen);
        if (!largeEnough()) {
            if (waitWhileTooSmall(waitMs, start, fds, count)) {
                return keys::kNone;
            }
            continue;
        }
        bool underWay =
            decoder_.readOn() != KeyDecoder::ReadOn::AsCallerWants || replay_.has_value();
        if (waitMs == 0 && count == 0 && lookedJustNow(underWay)) {
            return keys::kNone;
        }
        // Asking ncurses costs a system call: only when it may hold input.
        if (inputQueued_ || underWay) {
            if (std::optional<std::string> key = readQueuedKey()) {
                return *key;
            }
            if (inputQueued_) {
                continue;  // dropped or refused: the next one may be a key
            }
        }
        if (!waitForInput(waitMs, start, fds, count, emptyWakeups)) {
            return keys::kNone;
        }
    }
}

bool CursesTerminal::waitForInput(int waitMs, std::chrono::steady_clock::time_point start,
                                  pollfd* fds, int count, int& emptyWakeups) {
    if (emptyWakeups > 1000) {
        throw TerminalSignal{SIGHUP};  // input readable but never a key: the terminal is gone
    }
    // One poll until a key, a signal or the end of the wait. A zero wait asks the terminal too:
    // a key typed since the last look is waiting there, not in ncurses.
    Wake wake = waitForEvent(remainingMs(waitMs, start), true, fds, count);
    if (wake == Wake::TimeUp || wake == Wake::Ready) {
        return false;
    }
    emptyWakeups = wake == Wake::Input ? emptyWakeups + 1 : 0;
    inputQueued_ = inputQueued_ || wake == Wake::Input;
    return true;
}

bool CursesTerminal::waitWhileTooSmall(int waitMs, std::chrono::steady_clock::time_point start,
                                       pollfd* fds, int count) {
    // Keys stay waiting until the screen can be shown again; a printer is still waited for as
    // long as the caller said.
    if (count == 0) {
        waitForEvent(-1, false);
        return false;
    }
    Wake wake = waitForEvent(remainingMs(waitMs, start), false, fds, count);
    return wake == Wake::Ready || wake == Wake::TimeUp;
}

bool CursesTerminal::lookedJustNow(bool underWay) const {
    // A print run polls after every row, and a system call for each would cost more than the
    // row itself.
    return !inputQueued_ && !underWay &&
           std::chrono::steady_clock::now() - lastLook_ < std::chrono::milliseconds(1);
}

void CursesTerminal::beep() {
    ::beep();
}

void CursesTerminal::show(const TextScreen& screen) {
    present(screen);
}

void CursesTerminal::pause(const TextScreen& screen, double seconds) {
    auto start = std::chrono::steady_clock::now();
    int total = static_cast<int>(std::lround(seconds * 1000.0));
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
