// Fuzzes the command line's path from bytes to bytes: DecodeUtf8, then
// the engine's walk writing each piece with WriteUtf8. Invalid UTF-8 must be refused at the right offset with nothing
// decoded; valid UTF-8 must decode to the right text, convert as each of its
// NUL-separated runs converts alone, and come out as valid UTF-8 again.
//
// Input: byte 0 chooses the conversion; the rest is the input file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Convert.h"
#include "EngineTestSupport.h"
#include "FuzzCheck.h"
#include "TextConverter.h"
#include "Utf8.h"
#include "Utf8Check.h"

namespace {

// What the walk promises: each run between NULs converted by itself with
// room for any result, the NULs kept.
std::u16string ConvertEachRun(Conversion conversion, const std::u16string& text) {
    std::u16string out;
    for (size_t start = 0;;) {
        const size_t nul = std::min(text.find(u'\0', start), text.size());
        std::vector<char16_t> buffer(text.begin() + static_cast<std::ptrdiff_t>(start),
                                     text.begin() + static_cast<std::ptrdiff_t>(nul));
        buffer.resize(Growth(conversion) * buffer.size() + 1, u'\0');
        const auto capacity = static_cast<uint32_t>(buffer.size());
        TextConverter tc;
        Convert(tc, conversion, buffer.data(), capacity);
        out += buffer.data();
        if (nul == text.size()) return out;
        out += u'\0';
        start = nul + 1;
    }
}

const char* const kNames[] = {"cyr2lat", "lat2cyr", "cyr2tra", "lat2tra"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Conversion conversion;
    const char* name = kNames[data[0] & 3];
    FUZZ_CHECK(ParseConversion(name, conversion), name);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::Context() = name;

    std::u16string text;
    size_t bad = 0;
    const bool valid = DecodeUtf8(bytes, text, bad);
    std::u16string plain;
    size_t plainBad = 0;
    const bool plainValid = fuzz::PlainDecode(bytes, plain, plainBad);
    FUZZ_CHECK(valid == plainValid, valid ? "decoded invalid UTF-8" : "refused valid UTF-8");
    if (!valid) {
        FUZZ_CHECK(bad == plainBad, "reported byte " + std::to_string(bad) + ", first bad byte is " + std::to_string(plainBad));
        FUZZ_CHECK(bad < bytes.size(), "the offset must lie inside the input");
        FUZZ_CHECK(text.empty(), "nothing of an invalid input may be kept");
        return 0;
    }
    FUZZ_CHECK(text == plain, "decoded text differs from the plain decoder's");
    std::string out;
    FUZZ_CHECK(fuzz::Encode(text, out) && out == bytes, "decoding and encoding valid UTF-8 changed it");

    // As the command line does it: each converted piece written out as it
    // comes. Then the same into one string.
    const std::u16string want = ConvertEachRun(conversion, plain);
    TextConverter tc;
    std::u16string consumed = text;
    FUZZ_CHECK(fuzz::Capture(out,
                             [&](std::FILE* stream) {
                                 return ConvertWhole(tc, conversion, consumed, [&](const char16_t* units, size_t count) {
                                     return WriteUtf8(units, count, stream);
                                 });
                             }),
               "converting and writing valid input failed");
    std::u16string again;
    FUZZ_CHECK(fuzz::PlainDecode(out, again, bad), "output is not valid UTF-8 at byte " + std::to_string(bad));
    FUZZ_CHECK(again == want, "output decodes to " + Describe(again) + ", each run converted alone gives " + Describe(want));
    FUZZ_CHECK(DecodeUtf8(out, again, bad) && again == want, "DecodeUtf8 refuses or changes the output");
    const std::u16string whole = ConvertText(tc, conversion, text);
    FUZZ_CHECK(whole == want, "into one string, ConvertText gave " + Describe(whole));
    return 0;
}
