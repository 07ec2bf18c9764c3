// Fuzzes DecodeUtf8 and WriteUtf8 where they cut a long text into pieces
// (1 MiB of bytes, 1 Mi units): the fuzzed bytes follow an ASCII prefix that
// puts a piece boundary 0 to 7 bytes into them, so characters, invalid
// sequences and surrogate pairs straddle it. Each input costs a megabyte of
// work, so this target runs far fewer inputs than the others.
//
// Input: byte 0 gives the boundary's offset; the rest follows the prefix.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "Utf8.h"
#include "Utf8Check.h"

namespace {

constexpr size_t kPiece = size_t{1} << 20;

// Compared with memcmp: element loops over a megabyte, instrumented for
// coverage, would take most of the run.
bool SameUnits(const char16_t* a, const char16_t* b, size_t count) {
    return count == 0 || std::memcmp(a, b, count * sizeof(char16_t)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::u16string decodedPrefix(kPiece, u'a');
    const size_t prefix = kPiece - (data[0] & 7);
    std::string bytes(prefix, 'a');
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string tail = bytes.substr(prefix);
    fuzz::Context() = std::to_string(prefix) + " bytes of prefix";

    std::u16string text;
    size_t bad = 0;
    const bool valid = DecodeUtf8(bytes, text, bad);
    FUZZ_CHECK(IsValidUtf8(bytes.data(), bytes.size()) == valid, "the check and the decoder disagree");
    std::u16string plain;
    size_t plainBad = 0;
    const bool plainValid = fuzz::PlainDecode(tail, plain, plainBad);
    FUZZ_CHECK(valid == plainValid, valid ? "decoded invalid UTF-8" : "refused valid UTF-8");
    if (!valid) {
        FUZZ_CHECK(bad == prefix + plainBad,
                   "reported byte " + std::to_string(bad) + ", first bad byte is " + std::to_string(prefix + plainBad));
        FUZZ_CHECK(text.empty(), "nothing of an invalid input may be kept");
        return 0;
    }
    FUZZ_CHECK(text.size() == prefix + plain.size() && SameUnits(text.data(), decodedPrefix.data(), prefix) &&
                   SameUnits(text.data() + prefix, plain.data(), plain.size()),
               "decoded text differs from the plain decoder's");
    std::string out;
    FUZZ_CHECK(fuzz::Encode(text, out), "WriteUtf8 failed on decoded valid input");
    FUZZ_CHECK(out.size() == bytes.size() && std::memcmp(out.data(), bytes.data(), out.size()) == 0,
               "decoding and encoding valid UTF-8 changed it");
    return 0;
}
