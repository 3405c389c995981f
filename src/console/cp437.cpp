// Placeholder: the code page table is being written.
#include "console/cp437.h"

namespace quentaro {

char32_t cp437ToUnicode(std::uint8_t code) { return code; }
std::optional<std::uint8_t> unicodeToCp437(char32_t ch) {
    if (ch < 128) {
        return static_cast<std::uint8_t>(ch);
    }
    return std::nullopt;
}
std::string cp437ToUtf8(const std::string& bytes) { return bytes; }

}  // namespace quentaro
