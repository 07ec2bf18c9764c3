// Whole-text UTF-8 over the streaming codec.
#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Codec.h"

namespace {

// Converts whole texts between UTF-8 and UTF-16 through the streaming codec, and checks UTF-8 or
// counts line feeds without converting. DecodeUtf8 and WriteUtf8 share one encoding record, looked
// up on first use and kept. IsValidUtf8 and CountLineFeeds each ask once whether AVX2 is there,
// then keep to the vector or the scalar routine.
const Encoding& Utf8() {
    static const Encoding e = [] {
        Encoding found;
        FindEncoding("UTF-8", found);
        return found;
    }();
    return e;
}

}  // namespace

bool DecodeUtf8(const std::string& bytes, std::u16string& text, size_t& badOffset) {
    Decoder decoder(Utf8());
    text.clear();
    int64_t bad = 0;
    uint64_t replaced = 0;
    if (decoder.Decode(bytes.data(), bytes.size(), true, false, text, bad, replaced)) return true;
    badOffset = static_cast<size_t>(bad);
    // Drops what was decoded before the fault, so a failure leaves no partial text.
    text.clear();
    return false;
}

bool WriteUtf8(const char16_t* text, size_t count, std::FILE* out) {
    Encoder encoder(Utf8());
    std::string bytes;
    size_t bad = 0;
    uint64_t replaced = 0;
    constexpr size_t kChunk = size_t{1} << 20;
    for (size_t i = 0; i < count;) {
        // Memory stays bounded by the piece, not the text. If unit 1048575 of a longer text is a
        // high surrogate, the piece ends before it and the next one starts with the whole pair.
        // Only a full piece is shortened, so n stays above zero.
        size_t n = std::min(count - i, kChunk);
        // Never split a surrogate pair between two pieces.
        if (i + n < count && text[i + n - 1] >= 0xD800 && text[i + n - 1] <= 0xDBFF) --n;
        bytes.clear();
        if (!encoder.Encode(text + i, n, false, bytes, bad, replaced)) return false;
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return false;
        i += n;
    }
    return true;
}

bool IsValidUtf8Scalar(const char* bytes, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + size;
    auto in = [](unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; };
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            // Runs of ASCII: eight bytes at a time.
            uint64_t word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) p += 8;
            while (p < end && *p < 0x80) ++p;
            continue;
        }
        // Cyrillic and most other letters are two bytes.
        if (in(b, 0xC2, 0xDF) && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        // The well-formed sequences: the lead byte fixes the length and the
        // range of the second byte (no overlong forms, surrogates or values
        // past U+10FFFF); the rest are 80..BF.
        size_t n;
        // Four leads narrow this range: E0 9F BF would be U+07FF, which fits two bytes; ED A0 80
        // would be U+D800; F0 8F BF BF would be U+FFFF; F4 90 80 80 would be U+110000.
        unsigned char lo = 0x80, hi = 0xBF;
        if (in(b, 0xC2, 0xDF)) {
            n = 2;
        } else if (in(b, 0xE0, 0xEF)) {
            n = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (in(b, 0xF0, 0xF4)) {
            n = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so p[1] and the bytes after it are read only if they lie
        // before the end.
        if (static_cast<size_t>(end - p) < n || !in(p[1], lo, hi)) return false;
        for (size_t k = 2; k < n; ++k) {
            if (!in(p[k], 0x80, 0xBF)) return false;
        }
        p += n;
    }
    return true;
}

bool IsValidUtf8(const char* bytes, size_t size) {
    static const bool avx2 = Utf8Avx2Supported();
    return avx2 ? IsValidUtf8Avx2(bytes, size) : IsValidUtf8Scalar(bytes, size);
}

size_t CountLineFeeds(const char* bytes, size_t size) {
    static const bool avx2 = Utf8Avx2Supported();
    return avx2 ? CountLineFeedsAvx2(bytes, size) : static_cast<size_t>(std::count(bytes, bytes + size, '\n'));
}
