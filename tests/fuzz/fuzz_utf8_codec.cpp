// The command line's AVX2 UTF-8 codec against ICU's string functions, on
// any bytes: what ICU decodes it decodes to the same units and what ICU
// refuses it declines; the same for the bytes read as UTF-16 and encoded.
// The fuzzer's buffers are exactly as long as the input, so a read past
// either end is the sanitizer's to catch.
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Utf8.h"

namespace {

void Decode(const char* bytes, size_t size) {
    std::u16string want(size + 1, u'\0');
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(want.data()), static_cast<int32_t>(want.size()), &length, bytes,
                  static_cast<int32_t>(size), &err);
    std::vector<char16_t> got(size + kUtf8FastSlack);
    size_t produced = 0;
    const bool ok = DecodeUtf8Avx2(bytes, size, got.data(), produced);
    if (U_FAILURE(err)) {
        if (ok) std::abort();  // took what ICU refuses
        return;
    }
    if (!ok) std::abort();  // declined what ICU decodes
    if (produced != static_cast<size_t>(length) || std::memcmp(got.data(), want.data(), produced * 2) != 0) {
        std::abort();
    }
}

void Encode(const char16_t* units, size_t n) {
    std::string want(3 * n + 1, '\0');
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8(want.data(), static_cast<int32_t>(want.size()), &length, reinterpret_cast<const UChar*>(units),
                static_cast<int32_t>(n), &err);
    std::vector<char> got(3 * n + kUtf8FastSlack);
    size_t produced = 0;
    const bool ok = EncodeUtf8Avx2(units, n, got.data(), produced);
    if (U_FAILURE(err)) {
        if (ok) std::abort();
        return;
    }
    if (!ok || produced != static_cast<size_t>(length) || std::memcmp(got.data(), want.data(), produced) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Utf8Avx2Supported()) return 0;
    Decode(reinterpret_cast<const char*>(data), size);
    // As UTF-16 in a buffer of its own, exactly as long.
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    Encode(units.data(), units.size());
    return 0;
}
