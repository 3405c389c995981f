#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace quentaro {
namespace {

TEST(Cp437, GlyphsOfChosenCodes) {
    struct Case {
        int code;
        char32_t unicode;
    };
    const Case cases[] = {
        {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {7, U'\u2022'},   {8, U'\u25D8'},
        {13, U'\u266A'},  {16, U'\u25BA'},  {26, U'\u2192'},  {27, U'\u2190'},  {31, U'\u25BC'},
        {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
        {130, U'\u00E9'}, {155, U'\u00A2'}, {158, U'\u20A7'}, {176, U'\u2591'}, {179, U'\u2502'},
        {185, U'\u2563'}, {186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {191, U'\u2510'},
        {192, U'\u2514'}, {196, U'\u2500'}, {200, U'\u255A'}, {201, U'\u2554'}, {204, U'\u2560'},
        {205, U'\u2550'}, {217, U'\u2518'}, {218, U'\u250C'}, {219, U'\u2588'}, {224, U'\u03B1'},
        {225, U'\u00DF'}, {227, U'\u03C0'}, {230, U'\u00B5'}, {234, U'\u03A9'}, {241, U'\u00B1'},
        {248, U'\u00B0'}, {251, U'\u221A'}, {253, U'\u00B2'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode) << c.code;
    }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
        EXPECT_EQ(unicodeToCp437(glyph), code) << code;
        if (code < 32 || code == 127) {
            EXPECT_GE(glyph, 0x80u) << "code " << code << " shows as a control character";
        }
    }
    EXPECT_EQ(unicodeToCp437(U'\0'), 0);
}

TEST(Cp437, TypedCharacters) {
    struct Case {
        char32_t typed;
        std::optional<std::uint8_t> code;
    };
    const Case cases[] = {
        {U'a', 97},
        {U'\r', 13},
        {U'\x1b', 27},
        {U'\x7f', 127},
        {U'\u00FC', 129},
        {U'\u00C9', 144},
        {U'\u00F1', 164},
        {U'\u00A3', 156},
        {U'\u03B2', 225},
        {U'\u03BC', 230},
        {U'\u2126', 234},
        {U'\u263A', 1},
        {U'\u20AC', std::nullopt},  // the euro sign came after code page 437
        {U'\u00E3', std::nullopt},
        {U'\u4E2D', std::nullopt},
        {U'\U0001F600', std::nullopt},
        {U'\u0080', std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicodeToCp437(c.typed), c.code) << std::hex << static_cast<unsigned>(c.typed);
    }
}

TEST(Cp437, BytesToUtf8) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"MENU 03-15-1989", "MENU 03-15-1989"},
        {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},
        {"\xBA \xBA", "\u2551 \u2551"},
        {"\xC8\xCD\xBC", "\u255A\u2550\u255D"},
        {"\xDA\xC4\xBF", "\u250C\u2500\u2510"},
        {std::string("\x00\x01\x10", 3), " \u263A\u25BA"},
        {"\xDB\xDB", "\u2588\u2588"},
        {"Caf\x82", "Caf\u00E9"},
        {"\xFF", "\u00A0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437ToUtf8(c.bytes), c.utf8);
    }
}

TEST(Cp437, Utf8OfEveryLength) {
    EXPECT_EQ(utf8Encode(U'A'), "A");
    EXPECT_EQ(utf8Encode(U'\u00E9'), "\xC3\xA9");
    EXPECT_EQ(utf8Encode(U'\u2554'), "\xE2\x95\x94");
    EXPECT_EQ(utf8Encode(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace quentaro
