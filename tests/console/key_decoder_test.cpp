// The key decoder on scripts of terminal events, as the ncurses back-end feeds it.
#define NCURSES_WIDECHAR 1
#include "console/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

#include "console/terminal.h"

namespace quentaro {
namespace {

std::string scan(int code) {
    return keys::extended(code);
}

// One step of a script: a typed character, a key code, or a stretch in which nothing arrives.
struct Input {
    enum Kind { Character, KeyCode, Nothing } kind;
    int value = 0;
};
Input ch(int value) {
    return {Input::Character, value};
}
Input code(int value) {
    return {Input::KeyCode, value};
}
const Input kNothing{Input::Nothing, 0};

// Characters of a text, byte by byte.
std::vector<Input> text(std::string_view bytes) {
    std::vector<Input> script;
    for (char c : bytes) {
        script.push_back(ch(static_cast<unsigned char>(c)));
    }
    return script;
}

struct Decoded {
    std::vector<std::string> keys;
    int refused = 0;
};

// Runs the script through a decoder. At its end nothing more arrives, so a sequence under way
// is finished as the back-end finishes it when its wait runs out.
Decoded decode(const std::vector<Input>& script, KeyDecoder decoder = {}) {
    Decoded out;
    auto take = [&out](const KeyDecoder::Step& step) {
        if (step.key) {
            out.keys.push_back(*step.key);
        }
        out.refused += step.refused ? 1 : 0;
    };
    for (const Input& input : script) {
        if (input.kind == Input::Nothing) {
            take(decoder.nothingMore());
            continue;
        }
        const TerminalEvent event{input.value, input.kind == Input::KeyCode};
        KeyDecoder::Step step = decoder.feed(event);
        take(step);
        if (step.again) {
            // As the back-end does: the event is decoded once more, and then it is used.
            step = decoder.feed(event);
            EXPECT_FALSE(step.again);
            take(step);
        }
    }
    while (decoder.readOn() != KeyDecoder::ReadOn::AsCallerWants) {
        take(decoder.nothingMore());
    }
    return out;
}

TEST(KeyDecoder, TypedCharactersBecomeTheirCodePage437Byte) {
    struct Case {
        const char* name;
        int unicode;
        std::string key;  // "" when refused
    };
    const Case cases[] = {
        {"a letter", 'a', "a"},
        {"e acute", 0xE9, "\x82"},
        {"a box corner", 0x2554, "\xc9"},
        {"the house glyph is code 127", 0x2302, "\x7f"},
        {"no CP437 form", 0x4E2D, ""},
        {"left arrow is code 27", 0x2190, ""},
        {"the note is code 13", 0x266A, ""},
        {"the inverse bullet is code 8", 0x25D8, ""},
        {"the female sign is code 12", 0x2640, ""},
        {"the smiley is code 1", 0x263A, ""},
        {"the down triangle is code 31", 0x25BC, ""},
        {"a C1 control", 0x85, ""},
        {"past Unicode", 0x110000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded out = decode({ch(c.unicode)});
        if (c.key.empty()) {
            EXPECT_TRUE(out.keys.empty());
            EXPECT_EQ(out.refused, 1);
        } else {
            EXPECT_EQ(out.keys, std::vector<std::string>{c.key});
            EXPECT_EQ(out.refused, 0);
        }
    }
}

TEST(KeyDecoder, ControlKeysKeepTheirMeaning) {
    struct Case {
        int value;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {13, {keys::kEnter}},
        {8, {keys::kBackspace}},
        {127, {keys::kBackspace}},
        {12, {"\f"}},
        {9, {"\t"}},
        {3, {"\x03"}},
        {0, {}},  // Ctrl+Space has no PC key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Decoded out = decode({ch(c.value)});
        EXPECT_EQ(out.keys, c.keys);
        EXPECT_EQ(out.refused, 0);
    }
}

TEST(KeyDecoder, APastedTextWithAnArrowLosesOnlyTheArrow) {
    std::vector<Input> script = text("Main ");
    script.push_back(ch(0x2190));
    for (const Input& input : text(" St")) {
        script.push_back(input);
    }
    Decoded out = decode(script);
    const std::vector<std::string> expected = {"M", "a", "i", "n", " ", " ", "S", "t"};
    EXPECT_EQ(out.keys, expected);
    EXPECT_EQ(out.refused, 1);
}

TEST(KeyDecoder, WhatFollowsA27DecidesTheKey) {
    struct Case {
        const char* name;
        std::vector<Input> script;
        std::vector<std::string> keys;
    };
    auto escape = [](std::string_view rest) {
        std::vector<Input> script = {ch(27)};
        for (const Input& input : text(rest)) {
            script.push_back(input);
        }
        return script;
    };
    const Case cases[] = {
        {"Escape alone", {ch(27), kNothing}, {keys::kEscape}},
        {"two Escapes", {ch(27), ch(27), kNothing}, {keys::kEscape, keys::kEscape}},
        {"Escape, then a key", {ch(27), kNothing, ch('a')}, {keys::kEscape, "a"}},
        {"Alt+a", escape("a"), {scan(30)}},
        {"Alt with a key it has no code for", escape("."), {}},
        {"Alt+O", {ch(27), ch('O'), kNothing}, {scan(24)}},
        {"an unfinished CSI", {ch(27), ch('['), kNothing}, {}},
        {"Ctrl+Left that terminfo did not know", escape("[1;5D"), {scan(115)}},
        {"Home as tmux sends it", escape("[1~"), {scan(71)}},
        {"Escape, then a key code", {ch(27), code(KEY_UP)}, {keys::kEscape, keys::kUp}},
        {"Escape, then F1 as a key code", {ch(27), code(KEY_F(1))}, {keys::kEscape, scan(59)}},
        {"Escape, then a key code it has no use for", {ch(27), code(KEY_F(40))}, {keys::kEscape}},
        {"Escape, then cursor down as a sequence", escape("\x1b[B"), {keys::kEscape, keys::kDown}},
        {"Escape, then keypad Enter", escape("\x1bOM"), {keys::kEscape, keys::kEnter}},
        {"Escape, then Alt+a",
         escape("\x1b"
                "a"),
         {keys::kEscape, scan(30)}},
        {"three Escapes",
         {ch(27), ch(27), ch(27), kNothing},
         {keys::kEscape, keys::kEscape, keys::kEscape}},
        {"a sequence broken by a character", {ch(27), ch('['), ch(0xE9), ch('x')}, {"x"}},
        {"keypad Enter", escape("OM"), {keys::kEnter}},
        {"keypad 0", escape("Op"), {"0"}},
        {"keypad 7", escape("Ow"), {"7"}},
        {"keypad 9", escape("Oy"), {"9"}},
        {"keypad *", escape("Oj"), {"*"}},
        {"keypad +", escape("Ok"), {"+"}},
        {"keypad ,", escape("Ol"), {","}},
        {"keypad -", escape("Om"), {"-"}},
        {"keypad .", escape("On"), {"."}},
        {"keypad /", escape("Oo"), {"/"}},
        {"keypad =", escape("OX"), {"="}},
        {"keypad digits typed fast", escape("Oq\x1bOr"), {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded out = decode(c.script);
        EXPECT_EQ(out.keys, c.keys);
        EXPECT_EQ(out.refused, 0);
    }
}

TEST(KeyDecoder, AfterA27ItAsksForWhatFollows) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.readOn(), KeyDecoder::ReadOn::AsCallerWants);
    EXPECT_FALSE(decoder.feed(TerminalEvent{27, false}).key);
    EXPECT_EQ(decoder.readOn(), KeyDecoder::ReadOn::AtOnce);
    EXPECT_FALSE(decoder.feed(TerminalEvent{'[', false}).key);
    EXPECT_EQ(decoder.readOn(), KeyDecoder::ReadOn::WithinDelay);
    EXPECT_EQ(decoder.feed(TerminalEvent{'A', false}).key, keys::kUp);
    EXPECT_EQ(decoder.readOn(), KeyDecoder::ReadOn::AsCallerWants);
}

TEST(KeyDecoder, KeyCodesOfTheTerminfoEntry) {
    KeyDecoder decoder;
    decoder.addTerminfoKey(600, "kLFT5");
    decoder.addTerminfoKey(601, "kUP");
    decoder.addTerminfoKey(602, "kXYZ");
    Decoded out =
        decode({code(600), code(601), code(602), code(KEY_RESIZE), code(KEY_F(1))}, decoder);
    const std::vector<std::string> expected = {scan(115), keys::kUp, scan(59)};
    EXPECT_EQ(out.keys, expected);
}

}  // namespace
}  // namespace quentaro
