// Code page 437, the PC character set, and Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quentaro {

// The Unicode form of a CP437 byte as the PC screen shows it: codes 1..31 and 127 as their
// glyphs (smileys, arrows, the house), code 0 as a blank.
char32_t cp437ToUnicode(std::uint8_t code);
// The CP437 byte of a Unicode character, if it has one. Codes 0..127 are themselves; the
// glyphs of codes 1..31 and 127 give those codes, and a few look-alikes (Greek beta and mu,
// the ohm sign) give the letter the PC shows for them.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);
// CP437 bytes to UTF-8, every byte as its glyph.
std::string cp437ToUtf8(std::string_view bytes);
// One Unicode character as UTF-8.
std::string utf8Encode(char32_t ch);
// The first character of UTF-8 text, as its lead byte announces it: its value and the bytes it
// takes, and whether it is well-formed (not an overlong form, a surrogate or a value beyond
// U+10FFFF). Nothing when the text is empty, starts with a continuation byte or lacks one.
struct Utf8Char {
    char32_t ch;
    std::size_t length;
    bool wellFormed;
};
std::optional<Utf8Char> utf8First(std::string_view text);
// The characters of UTF-8 text; nothing when it is not well-formed UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF).
std::optional<std::u32string> utf8Decode(std::string_view text);

}  // namespace quentaro
