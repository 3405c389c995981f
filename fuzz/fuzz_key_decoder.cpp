// The key decoder on arbitrary terminal events. Each input byte pair is one event: the first
// byte says what it is (a character, a key code, nothing within the wait), the second and the
// bytes after it its value. Every key that comes out is a PC key (one non-zero byte, or zero
// and a scan code); a typed character beyond ASCII never gives a control code; the decoder
// never waits for more once told that nothing came; an event handed back to be fed again is
// used the second time; no sequence grows without end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/key_decoder.h"
#include "fuzz_support.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

void checkKey(const KeyDecoder::Step& step, bool fromWideCharacter) {
    if (!step.key) {
        return;
    }
    check(!step.refused, "a refused event gave a key");
    const std::string& key = *step.key;
    check(key.size() == 1 || key.size() == 2, "a key is not one or two bytes");
    if (key.size() == 1) {
        check(key[0] != '\0', "a key of one zero byte");
        check(!fromWideCharacter || static_cast<unsigned char>(key[0]) >= 32,
              "a typed character gave a control code");
    } else {
        check(key[0] == '\0' && key[1] != '\0', "a two-byte key is not zero and a scan code");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;
    int sinceGround = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t kind = data[i] % 5;
        int value = data[i + 1];
        if (kind >= 2 && i + 3 < size) {
            value |= (data[i + 2] << 8) | ((data[i + 3] & 0x1f) << 16);  // up to past Unicode
            i += 2;
        }
        const bool wasGround = decoder.readOn() == KeyDecoder::ReadOn::AsCallerWants;
        KeyDecoder::Step step;
        switch (kind) {
            case 0:
                step = decoder.nothingMore();
                check(decoder.readOn() == KeyDecoder::ReadOn::AsCallerWants,
                      "nothing came, and the decoder still waits");
                break;
            case 1:
                decoder.addTerminfoKey(value + 256, "kLFT5");
                break;
            default: {
                const TerminalEvent event{value, kind == 2};
                step = decoder.feed(event);
                if (step.again) {
                    // The event ended what was under way; fed again, it is used.
                    check(step.key.has_value(), "an event to feed again ended no key");
                    checkKey(step, false);
                    check(decoder.readOn() == KeyDecoder::ReadOn::AsCallerWants,
                          "an event to feed again left a sequence under way");
                    step = decoder.feed(event);
                    check(!step.again, "an event asked to be fed again twice");
                }
                break;
            }
        }
        checkKey(step, kind >= 3 && wasGround && value >= 0x80);
        if (kind != 1) {
            sinceGround = decoder.readOn() == KeyDecoder::ReadOn::WithinDelay ? sinceGround + 1 : 0;
        }
        check(sinceGround <= 17, "a sequence grew past its limit");
    }
    // Texts of any bytes as the sequences after a 27.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string key = pcKeyForEscapeSequence(bytes);
    check(key.empty() || key.size() <= 2, "a sequence gave a key that is no PC key");
    endsEscapeSequence(bytes);
    pcKeyForTerminfoName(bytes);
    return 0;
}
