// The key and colour translation of the real terminal, without a terminal.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>

#include <set>

#include "console/curses_terminal.h"
#include "console/key_decoder.h"

namespace quentaro {
namespace {

std::string scan(int code) {
    return keys::extended(code);
}

TEST(CursesKeys, DecodedKeys) {
    struct Case {
        int key;
        std::string pc;
    };
    const Case cases[] = {
        {KEY_UP, scan(72)},     {KEY_DOWN, scan(80)},  {KEY_LEFT, scan(75)},
        {KEY_RIGHT, scan(77)},  {KEY_HOME, scan(71)},  {KEY_END, scan(79)},
        {KEY_DC, scan(83)},     {KEY_IC, scan(82)},    {KEY_PPAGE, scan(73)},
        {KEY_NPAGE, scan(81)},  {KEY_F(1), scan(59)},  {KEY_F(2), scan(60)},
        {KEY_F(3), scan(61)},   {KEY_F(4), scan(62)},  {KEY_F(5), scan(63)},
        {KEY_F(6), scan(64)},   {KEY_F(10), scan(68)}, {KEY_F(11), scan(133)},
        {KEY_F(12), scan(134)}, {KEY_F(13), scan(84)}, {KEY_F(25), scan(94)},
        {KEY_F(49), scan(104)}, {KEY_F(37), ""},       {KEY_BACKSPACE, "\b"},
        {KEY_ENTER, "\r"},      {KEY_BTAB, scan(15)},  {KEY_SLEFT, scan(75)},
        {KEY_A1, scan(71)},     {KEY_C3, scan(81)},    {KEY_B2, ""},
        {KEY_MOUSE, ""},        {KEY_RESIZE, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcKeyForCursesKey(c.key), c.pc) << keyname(c.key);
    }
}

TEST(CursesKeys, AltWithLetterOrDigit) {
    struct Case {
        int ch;
        std::optional<std::string> pc;
    };
    const Case cases[] = {
        {'a', scan(30)},     {'A', scan(30)},     {'q', scan(16)},      {'m', scan(50)},
        {'z', scan(44)},     {'x', scan(45)},     {'O', scan(24)},      {'1', scan(120)},
        {'9', scan(128)},    {'0', scan(129)},    {'-', scan(130)},     {'=', scan(131)},
        {'.', std::nullopt}, {' ', std::nullopt}, {'\r', std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(altKey(c.ch), c.pc) << char(c.ch);
    }
}

TEST(CursesKeys, SequencesTheTerminfoEntryDidNotKnow) {
    struct Case {
        std::string sequence;  // after the 27
        std::string pc;
    };
    const Case cases[] = {
        // Home and End as tmux sends them under TERM=xterm-256color, and the other forms.
        {"[1~", scan(71)},
        {"[7~", scan(71)},
        {"[H", scan(71)},
        {"OH", scan(71)},
        {"[4~", scan(79)},
        {"[8~", scan(79)},
        {"[F", scan(79)},
        {"OF", scan(79)},
        {"[2~", scan(82)},
        {"[3~", scan(83)},
        {"[5~", scan(73)},
        {"[6~", scan(81)},
        {"[A", scan(72)},
        {"OB", scan(80)},
        {"[C", scan(77)},
        {"OD", scan(75)},
        // Ctrl+arrows as under TERM=screen, and rxvt's forms.
        {"[1;5D", scan(115)},
        {"[1;5C", scan(116)},
        {"[1;5A", scan(141)},
        {"[1;5B", scan(145)},
        {"[1;5H", scan(119)},
        {"[1;5F", scan(117)},
        {"[5;5~", scan(132)},
        {"[6;5~", scan(118)},
        {"[3;5~", scan(147)},
        {"Od", scan(115)},
        {"Oc", scan(116)},
        {"[7^", scan(119)},
        {"[5D", scan(115)},
        {"[1;2D", scan(75)},
        {"[d", scan(75)},
        {"[1;3A", scan(152)},
        // Function keys.
        {"OP", scan(59)},
        {"OS", scan(62)},
        {"[11~", scan(59)},
        {"[15~", scan(63)},
        {"[17~", scan(64)},
        {"[21~", scan(68)},
        {"[24~", scan(134)},
        {"[[A", scan(59)},
        {"[[E", scan(63)},
        {"[1;5P", scan(94)},
        {"[15;2~", scan(88)},
        {"[Z", scan(15)},
        // Dropped: unknown finals, Ctrl+Alt, odd parameters, mouse and focus reports.
        {"[99~", ""},
        {"[1;7D", ""},
        {"[1;2;3D", ""},
        {"[?25h", ""},
        {"[I", ""},
        {"[O", ""},
        {"[M", ""},
        {"[2;5P", ""},
        {"O", ""},
        {"[", ""},
        {"Oz", ""},
        {"O2j", ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(endsEscapeSequence(c.sequence) || c.sequence.size() < 2) << c.sequence;
        EXPECT_EQ(pcKeyForEscapeSequence(c.sequence), c.pc) << c.sequence;
    }
}

TEST(CursesKeys, WhereASequenceEnds) {
    struct Case {
        std::string sequence;
        bool ends;
    };
    const Case cases[] = {
        {"[", false},    {"O", false},    {"[1", false},   {"[1;", false},
        {"[1;5", false}, {"[1;5D", true}, {"[1~", true},   {"OH", true},
        {"[[", false},   {"[[A", true},   {"[?25", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endsEscapeSequence(c.sequence), c.ends) << c.sequence;
    }
}

TEST(CursesColors, PcColoursOnTheTerminalsColourIndexes) {
    const int expected[16] = {
        COLOR_BLACK,     COLOR_BLUE,        COLOR_GREEN,      COLOR_CYAN,
        COLOR_RED,       COLOR_MAGENTA,     COLOR_YELLOW,     COLOR_WHITE,
        COLOR_BLACK + 8, COLOR_BLUE + 8,    COLOR_GREEN + 8,  COLOR_CYAN + 8,
        COLOR_RED + 8,   COLOR_MAGENTA + 8, COLOR_YELLOW + 8, COLOR_WHITE + 8};
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(cursesColorIndex(pc), expected[pc]) << pc;
    }
}

TEST(CursesColors, SixteenColoursGiveEveryPairItsOwnNumberAndNeverBold) {
    std::set<short> pairs;
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            CursesColor color = cursesColor(ColorMode::Sixteen, fg, bg);
            EXPECT_FALSE(color.bold);
            EXPECT_GE(color.pair, 1);  // pair 0 holds the terminal's own default colours
            EXPECT_LE(color.pair, 128);
            pairs.insert(color.pair);
        }
    }
    EXPECT_EQ(pairs.size(), 128u);
}

TEST(CursesColors, EightColoursUseBoldForBrightAndPairZeroForGreyOnBlack) {
    EXPECT_EQ(cursesColor(ColorMode::Eight, 7, 0).pair, 0);
    EXPECT_FALSE(cursesColor(ColorMode::Eight, 7, 0).bold);
    EXPECT_EQ(cursesColor(ColorMode::Eight, 15, 0).pair, 0);
    EXPECT_TRUE(cursesColor(ColorMode::Eight, 15, 0).bold);
    std::set<short> pairs;
    for (int fg = 0; fg < 8; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            CursesColor dark = cursesColor(ColorMode::Eight, fg, bg);
            CursesColor bright = cursesColor(ColorMode::Eight, fg + 8, bg);
            EXPECT_EQ(dark.pair, bright.pair);
            EXPECT_FALSE(dark.bold);
            EXPECT_TRUE(bright.bold);
            EXPECT_GE(dark.pair, 0);
            EXPECT_LT(dark.pair, 64);
            pairs.insert(dark.pair);
        }
    }
    EXPECT_EQ(pairs.size(), 64u);
}

}  // namespace
}  // namespace quentaro
