// UTF-8 decoding and encoding through the Windows code-page functions.
#include "Utf8.h"

// MSVC's windows.h would otherwise make min and max macros.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace {

// MultiByteToWideChar and WideCharToMultiByte take int lengths.
constexpr size_t kChunk = size_t{1} << 20;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length a well-formed character starting with `lead` has; 1 for a byte
// that cannot start one, so the walk below reports it where it stands.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0xC2) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 1;
}

// Only reached once a whole piece failed: walks it character by character
// and lets the system judge each one, so overlong forms, surrogates and
// values past U+10FFFF are refused by the same rules as the fast path.
size_t FirstInvalidByte(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = SequenceLength(s[i]);
        if (length == 1 || i + length > n) return i;
        wchar_t units[2];
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + i, static_cast<int>(length), units,
                                2) == 0) {
            return i;
        }
        i += length;
    }
    return n;
}

}  // namespace

bool DecodeUtf8(const std::string& bytes, std::u16string& text, size_t& badOffset) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
    // UTF-16 never needs more units than UTF-8 has bytes.
    text.resize(bytes.size());
    size_t total = 0;
    for (size_t i = 0; i < bytes.size();) {
        // Cut pieces at character starts, so no character is split in two.
        size_t end = std::min(bytes.size(), i + kChunk);
        while (end < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[end])) && end > i + 1) --end;
        const auto length = static_cast<int>(end - i);
        const int produced = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + i, length,
                                                 reinterpret_cast<wchar_t*>(text.data() + total), length);
        if (produced == 0) {
            badOffset = FirstInvalidByte(bytes);
            text.clear();
            return false;
        }
        total += static_cast<size_t>(produced);
        i = end;
    }
    text.resize(total);
    return true;
}

bool WriteUtf8(const char16_t* text, size_t count, std::FILE* out) {
    std::string bytes;
    for (size_t i = 0; i < count;) {
        size_t n = std::min(count - i, kChunk);
        // Never split a surrogate pair between two pieces.
        if (i + n < count && text[i + n - 1] >= 0xD800 && text[i + n - 1] <= 0xDBFF) --n;
        bytes.resize(3 * n);
        // CP_UTF8 takes no flags but 0 (or WC_ERR_INVALID_CHARS) and no
        // default character.
        const int produced = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text + i),
                                                 static_cast<int>(n), bytes.data(), static_cast<int>(bytes.size()),
                                                 nullptr, nullptr);
        if (produced == 0) return false;
        if (std::fwrite(bytes.data(), 1, static_cast<size_t>(produced), out) != static_cast<size_t>(produced)) {
            return false;
        }
        i += n;
    }
    return true;
}
