#include "Convert.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <cstdio>
#endif

bool ParseDirection(const std::string& name, Direction& direction) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, Direction> kNames[] = {
        {"cyr2lat", Direction::Cyr2Lat},
        {"lat2cyr", Direction::Lat2Cyr},
        {"cyr2tra", Direction::Cyr2Tra},
        {"lat2tra", Direction::Lat2Tra},
    };
    for (const auto& [n, d] : kNames) {
        if (lower == n) {
            direction = d;
            return true;
        }
    }
    return false;
}

namespace {

// Each conversion at most doubles the text; lat2tra runs two of them.
size_t Capacity(Direction direction, size_t n) {
    return (direction == Direction::Lat2Tra ? 4 * n : 2 * n) + 1;
}

// Converts the NUL-free run of `n` units at the start of `buffer`, which is
// resized to room for any result; returns the result's length.
size_t ConvertRun(TextConverter& tc, Direction direction, std::u16string& buffer, size_t n) {
    const size_t capacity = Capacity(direction, n);
    buffer.resize(capacity);
    buffer[n] = u'\0';
    const auto cap = static_cast<uint32_t>(capacity);
    switch (direction) {
    case Direction::Cyr2Lat: tc.Cyr2Lat(buffer.data(), cap); break;
    case Direction::Lat2Cyr: tc.Lat2Cyr(buffer.data(), cap); break;
    case Direction::Cyr2Tra: tc.Cyr2Tra(buffer.data(), cap); break;
    case Direction::Lat2Tra:
        tc.Lat2Cyr(buffer.data(), cap);
        tc.Cyr2Tra(buffer.data(), cap);
        break;
    }
    return tc.work.size();  // the result always fits, so it is the buffer's text
}

}  // namespace

size_t MaxRunLength() { return (UINT32_MAX - 1) / 4; }

bool ConvertText(TextConverter& tc, Direction direction, std::u16string& text, const Emit& emit) {
    if (text.find(u'\0') == std::u16string::npos) {
        // The common case, one whole text, converted where it lies.
        const size_t m = ConvertRun(tc, direction, text, text.size());
        return emit(text.data(), m);
    }
    static const char16_t kNul = u'\0';
    std::u16string buffer;
    for (size_t start = 0;;) {
        const size_t nul = text.find(u'\0', start);
        const size_t end = nul == std::u16string::npos ? text.size() : nul;
        buffer.assign(text, start, end - start);
        const size_t m = ConvertRun(tc, direction, buffer, end - start);
        if (!emit(buffer.data(), m)) return false;
        if (nul == std::u16string::npos) return true;
        if (!emit(&kNul, 1)) return false;
        start = nul + 1;
    }
}

void ConvertText(TextConverter& tc, Direction direction, std::u16string& text) {
    std::u16string out;
    ConvertText(tc, direction, text, [&out](const char16_t* units, size_t count) {
        out.append(units, count);
        return true;
    });
    text.swap(out);
}

void PrepareStdio() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}
