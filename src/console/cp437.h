// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quentaro {

// The Unicode form of a CP437 byte, codes 1..31 as their glyphs (smileys, arrows, ...).
char32_t cp437ToUnicode(std::uint8_t code);
// The CP437 byte of a Unicode character, if it has one.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);
// CP437 bytes to UTF-8.
std::string cp437ToUtf8(const std::string& bytes);

}  // namespace quentaro
