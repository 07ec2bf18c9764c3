// Checks shared by the UTF-8 fuzz targets: a second decoder of our own to
// hold DecodeUtf8 against, and WriteUtf8 into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "Utf8.h"

namespace fuzz {

// A second, plain decoder written from the table of well-formed byte
// sequences: returns false with the offset of the first byte that does not
// start a well-formed sequence.
inline bool PlainDecode(const std::string& bytes, std::u16string& text, size_t& bad) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    text.clear();
    for (size_t i = 0; i < n;) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            text.push_back(b);
            ++i;
            continue;
        }
        size_t length = 0;
        uint8_t low = 0x80;  // the range of the second byte
        uint8_t high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b == 0xE0) {
            length = 3, low = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            length = 3;
        } else if (b == 0xED) {
            length = 3, high = 0x9F;  // no surrogates
        } else if (b == 0xF0) {
            length = 4, low = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            length = 4;
        } else if (b == 0xF4) {
            length = 4, high = 0x8F;  // nothing past U+10FFFF
        } else {
            bad = i;
            return false;
        }
        char32_t c = b & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const uint8_t t = i + k < n ? s[i + k] : 0;
            const bool ok = k == 1 ? t >= low && t <= high : t >= 0x80 && t <= 0xBF;
            if (i + k >= n || !ok) {
                bad = i;
                return false;
            }
            c = c << 6 | (t & 0x3F);
        }
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        i += length;
    }
    return true;
}

// What `write` writes to a stream, kept in memory; false when it failed.
template <class Write>
bool Capture(std::string& bytes, Write write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    FUZZ_CHECK(out != nullptr, "open_memstream");
    const bool ok = write(out);
    std::fclose(out);
    bytes.assign(data, size);
    std::free(data);
    return ok;
}

// WriteUtf8 into memory.
inline bool Encode(const std::u16string& text, std::string& bytes) {
    return Capture(bytes, [&](std::FILE* out) { return WriteUtf8(text.data(), text.size(), out); });
}

}  // namespace fuzz
