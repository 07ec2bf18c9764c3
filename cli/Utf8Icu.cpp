// UTF-8 decoding and encoding through ICU.
#include "Utf8.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>

namespace {

// ICU's string functions take int32_t lengths.
constexpr size_t kChunk = size_t{1} << 20;

size_t FirstInvalidByte(const std::string& bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        // U8_NEXT wants int32_t offsets: walk in windows that keep them small.
        const size_t start = i;
        const int32_t length = static_cast<int32_t>(std::min(n - start, kChunk + 4));
        int32_t k = 0;
        while (k < length && static_cast<size_t>(k) < kChunk) {
            const int32_t at = k;
            UChar32 c;
            U8_NEXT(s + start, k, length, c);
            if (c < 0) return start + static_cast<size_t>(at);
        }
        i = start + static_cast<size_t>(k);
    }
    return n;
}

}  // namespace

bool DecodeUtf8(const std::string& bytes, std::u16string& text, size_t& badOffset) {
    // UTF-16 never needs more units than UTF-8 has bytes; the room is only
    // reserved, so the part a Cyrillic text does not need is never touched.
    text.clear();
    text.reserve(bytes.size());
    size_t total = 0;
    // Decode in pieces cut at character starts, so each fits ICU's int32_t.
    for (size_t i = 0; i < bytes.size();) {
        size_t end = std::min(bytes.size(), i + kChunk);
        while (end < bytes.size() && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80 && end > i + 1) --end;
        const auto length = static_cast<int32_t>(end - i);
        int32_t produced = 0;
        UErrorCode status = U_ZERO_ERROR;
        text.resize(total + static_cast<size_t>(length));
        u_strFromUTF8(text.data() + total, length, &produced, bytes.data() + i, length, &status);
        if (U_FAILURE(status)) {
            badOffset = FirstInvalidByte(bytes);
            text.clear();
            return false;
        }
        total += static_cast<size_t>(produced);
        text.resize(total);
        i = end;
    }
    return true;
}

bool WriteUtf8(const char16_t* text, size_t count, std::FILE* out) {
    static std::string bytes;  // reused: the output goes out in small pieces
    for (size_t i = 0; i < count;) {
        size_t n = std::min(count - i, kChunk);
        // Never split a surrogate pair between two pieces.
        if (i + n < count && U16_IS_LEAD(text[i + n - 1])) --n;
        if (bytes.size() < 3 * n) bytes.resize(3 * n);
        int32_t produced = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(bytes.data(), static_cast<int32_t>(3 * n), &produced, text + i, static_cast<int32_t>(n),
                    &status);
        if (U_FAILURE(status)) return false;
        if (std::fwrite(bytes.data(), 1, static_cast<size_t>(produced), out) != static_cast<size_t>(produced)) {
            return false;
        }
        i += n;
    }
    return true;
}
