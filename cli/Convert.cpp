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

void ConvertBuffer(TextConverter& tc, Direction direction, char16_t* text, uint32_t capacity) {
    switch (direction) {
    case Direction::Cyr2Lat: tc.Cyr2Lat(text, capacity); break;
    case Direction::Lat2Cyr: tc.Lat2Cyr(text, capacity); break;
    case Direction::Cyr2Tra: tc.Cyr2Tra(text, capacity); break;
    case Direction::Lat2Tra:
        tc.Lat2Cyr(text, capacity);
        tc.Cyr2Tra(text, capacity);
        break;
    }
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
    ConvertBuffer(tc, direction, buffer.data(), static_cast<uint32_t>(capacity));
    return tc.work.size();  // the result always fits, so it is the buffer's text
}

}  // namespace

size_t MaxRunLength() { return (UINT32_MAX - 1) / 4; }

// A text is converted in pieces of about kPiece units, each cut right after
// a line feed: the rules look one character back and one ahead, and a line
// feed before a letter counts as the start of a text, so each piece
// converts exactly as it does within the whole. Small pieces keep the
// converter's memory small and in cache.
constexpr size_t kPiece = size_t{1} << 15;

bool ConvertText(TextConverter& tc, Direction direction, std::u16string& text, const Emit& emit,
                 bool mayHaveNul) {
    static const char16_t kNul = u'\0';
    const size_t n = text.size();
    std::u16string buffer;
    size_t pos = 0;
    while (pos < n) {
        size_t runEnd = mayHaveNul ? text.find(u'\0', pos) : std::u16string::npos;
        if (runEnd == std::u16string::npos) runEnd = n;
        while (pos < runEnd) {
            size_t end = runEnd;
            if (runEnd - pos > kPiece) {
                size_t lf = text.rfind(u'\n', pos + kPiece - 1);
                if (lf == std::u16string::npos || lf < pos) lf = text.find(u'\n', pos + kPiece);
                if (lf < runEnd) end = lf + 1;
            }
            buffer.assign(text, pos, end - pos);
            const size_t m = ConvertRun(tc, direction, buffer, end - pos);
            if (!emit(buffer.data(), m)) return false;
            pos = end;
        }
        if (runEnd < n) {
            if (!emit(&kNul, 1)) return false;
            pos = runEnd + 1;
        }
    }
    return true;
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
