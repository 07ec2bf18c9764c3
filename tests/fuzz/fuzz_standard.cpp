// Fuzzes the standard lacinka rules both ways. Byte 0 chooses the direction
// and options; the rest is UTF-16 text. Checks what callers rely on: the
// result is at most twice the text, the text may be cut after any line feed,
// and the face keeps its capacity promise with these rules too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "FuzzCheck.h"
#include "StandardLacinka.h"
#include "TextConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool toLacinka = (data[0] & 1) != 0;
    const StandardOptions options{(data[0] & 2) != 0, (data[0] & 4) != 0};
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const auto c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c != u'\0') text += c;  // the rules take runs between NULs
    }
    fuzz::Context() = std::string(toLacinka ? "StandardCyr2Lat" : "StandardLat2Cyr") + " on " + Describe(text);
    const auto convert = [&](std::u16string_view in) {
        std::u16string out;
        if (toLacinka) {
            StandardCyr2Lat(in, out, options);
        } else {
            StandardLat2Cyr(in, out, options);
        }
        return out;
    };

    const std::u16string whole = convert(text);
    FUZZ_CHECK(whole.size() <= 2 * text.size(), std::to_string(whole.size()) + " units from " + std::to_string(text.size()));

    std::u16string pieced;
    for (size_t begin = 0; begin < text.size();) {
        const size_t lf = text.find(u'\n', begin);
        const size_t end = lf == std::u16string::npos ? text.size() : lf + 1;
        pieced += convert(std::u16string_view(text).substr(begin, end - begin));
        begin = end;
    }
    FUZZ_CHECK(pieced == whole, "cut after each line feed it gives " + Describe(pieced) + ", whole " + Describe(whole));

    // Through the face, with a buffer exactly one unit too small and then
    // just large enough.
    const RuleSet rules{true, options.softness, options.classical};
    const Conversion conv = toLacinka ? Conversion::Cyr2Lat : Conversion::Lat2Cyr;
    for (const size_t capacity : {whole.size(), whole.size() + 1}) {
        std::vector<char16_t> buffer(std::max(text.size(), capacity) + 1, u'#');
        std::copy(text.begin(), text.end(), buffer.begin());
        buffer[text.size()] = u'\0';
        const std::vector<char16_t> before = buffer;
        TextConverter tc;
        const size_t m = Convert(tc, conv, buffer.data(), static_cast<uint32_t>(capacity), rules);
        if (capacity > whole.size()) {
            FUZZ_CHECK(m == whole.size() && std::equal(whole.begin(), whole.end(), buffer.begin()) && buffer[m] == 0,
                       "a result that fits is written with its NUL");
        } else {
            FUZZ_CHECK(buffer == before, "a result that does not fit must leave the buffer as it was");
        }
    }
    return 0;
}
