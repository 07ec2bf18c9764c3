// Fuzzes the three conversions on arbitrary UTF-16 text with an arbitrary
// capacity and checks what the frame promises, not only that it survives:
// the capacity rule, the length bound, no state left between calls, and the
// same result as the rules run over the plain insert/erase frame.
//
// Input: byte 0 chooses the conversions and how the capacity is read,
// bytes 1-2 are the capacity, the rest is the buffer as UTF-16LE units. The
// text ends at the first NUL; the units after it belong to the buffer too and
// must come through a call untouched unless the result overwrites them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Cyr2Lat.h"
#include "Cyr2Tra.h"
#include "EngineTestSupport.h"
#include "FuzzCheck.h"
#include "Lat2Cyr.h"

namespace {

TextConverter Fresh() { return TextConverter(); }

// The rules over the literal frame: the reference result.
std::u16string Reference(size_t which, const std::u16string& text) { return kAllConversions[which].literal(text); }

bool FlagsClear(const TextConverter& tc) { return tc.hardL == 0 && tc.nextLower == 0 && tc.prevVowel == 0; }

// `text` converted in a buffer with room for any result.
std::u16string Ample(TextConverter& tc, Conversion conv, const std::u16string& text) {
    std::vector<char16_t> buffer(2 * text.size() + 1, u'\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    Convert(tc, conv, buffer.data(), static_cast<uint32_t>(buffer.size()));
    FUZZ_CHECK(std::char_traits<char16_t>::find(buffer.data(), buffer.size(), u'\0') != nullptr,
               "an ample buffer must end up NUL-terminated");
    return std::u16string(buffer.data());
}

// The capacity as byte 0 says to read bytes 1-2: relative to the text, close
// to the result's own length, as a plain number, or (for a buffer that has
// room for any result) near the largest value.
uint32_t ChooseCapacity(uint8_t mode, uint16_t raw, size_t n, size_t m) {
    switch (mode) {
    case 0: return static_cast<uint32_t>(raw % (2 * n + 3));
    case 1: {
        const size_t fits = m + 1;  // m - 1 .. m + 3 around the boundary
        const size_t delta = raw % 5;
        return static_cast<uint32_t>(fits + delta >= 2 ? fits + delta - 2 : 0);
    }
    case 2: return raw & 0xFFF;
    default: return std::numeric_limits<uint32_t>::max() - raw % 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t control = data[0];
    const size_t first = (control & 3) % 3;
    const size_t second = ((control >> 2) & 3) % 3;
    const uint8_t mode = (control >> 4) & 3;
    const uint16_t raw = static_cast<uint16_t>(data[1] | data[2] << 8);

    std::vector<char16_t> units;
    for (size_t i = 3; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const std::u16string text(units.begin(), std::find(units.begin(), units.end(), u'\0'));
    const size_t n = text.size();
    if (n == units.size()) units.push_back(u'\0');

    const NamedConversion& conv = kAllConversions[first];
    const std::u16string want = Reference(first, text);
    const size_t m = want.size();
    const uint32_t capacity = ChooseCapacity(mode, raw, n, m);
    fuzz::Context() = std::string(conv.name) + " capacity " + std::to_string(capacity) + " on " + Describe(text);

    FUZZ_CHECK(m <= 2 * n, "result of " + std::to_string(m) + " units for " + std::to_string(n));

    // The buffer is exactly as large as the capacity says (at least the
    // input), so a write past it is a heap overflow. With the largest
    // capacities it holds what any result needs: twice the text and a NUL.
    size_t allocated = std::max(units.size(), mode == 3 ? 2 * n + 1 : size_t{capacity});
    std::vector<char16_t> buffer(units);
    for (size_t i = buffer.size(); i < allocated; ++i) buffer.push_back(static_cast<char16_t>(0xA500 + i % 0x100));
    buffer.shrink_to_fit();
    const std::vector<char16_t> before = buffer;

    TextConverter shared = Fresh();
    Convert(shared, conv.conv, buffer.data(), capacity);

    FUZZ_CHECK(shared.work == want, "fast frame gave " + Describe(shared.work) + ", literal frame " + Describe(want));
    FUZZ_CHECK(FlagsClear(shared), "flags left set");
    if (m + 1 <= capacity) {
        FUZZ_CHECK(std::equal(want.begin(), want.end(), buffer.begin()) && buffer[m] == u'\0',
                   "a result that fits is written with its NUL");
        FUZZ_CHECK(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(m + 1), buffer.end(),
                              before.begin() + static_cast<std::ptrdiff_t>(m + 1)),
                   "units after the written result changed");
    } else {
        FUZZ_CHECK(buffer == before, "a result that does not fit must leave the buffer byte for byte");
    }

    // The next call on the same object sees nothing of the last one: the
    // units after the first NUL (or the text again) through the second
    // conversion, then the first result through the first conversion again,
    // which must leave it as it is.
    const auto tail = units.begin() + static_cast<std::ptrdiff_t>(n + 1);
    std::u16string next(tail, std::find(tail, units.end(), u'\0'));
    if (next.empty()) next = text;
    const NamedConversion& then = kAllConversions[second];
    TextConverter fresh = Fresh();
    const std::u16string nextWant = Ample(fresh, then.conv, next);
    FUZZ_CHECK(Ample(shared, then.conv, next) == nextWant, std::string("second call, ") + then.name + " on " + Describe(next));
    FUZZ_CHECK(nextWant == Reference(second, next), std::string(then.name) + " on " + Describe(next));
    FUZZ_CHECK(FlagsClear(shared), "flags left set by the second call");
    FUZZ_CHECK(Ample(shared, conv.conv, want) == want, "converting the result again changed it: " + Describe(want));
    FUZZ_CHECK(FlagsClear(shared), "flags left set by the third call");
    return 0;
}
