#include "Convert.h"

#include <algorithm>
#include <cctype>
#include <vector>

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

// One NUL-free run, converted in `buffer` with room for the result.
void ConvertRun(TextConverter& tc, Direction direction, std::vector<char16_t>& buffer, size_t n) {
    // Each conversion at most doubles the text; lat2tra runs two of them.
    const size_t capacity = (direction == Direction::Lat2Tra ? 4 * n : 2 * n) + 1;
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
}

}  // namespace

bool ConvertText(TextConverter& tc, Direction direction, std::u16string& text, const Emit& emit) {
    std::vector<char16_t> buffer;
    if (text.find(u'\0') == std::u16string::npos) {
        // The common case, one whole text: keep only the buffer and `work`.
        buffer.reserve((direction == Direction::Lat2Tra ? 4 : 2) * text.size() + 1);
        buffer.assign(text.begin(), text.end());
        const size_t n = text.size();
        std::u16string().swap(text);
        ConvertRun(tc, direction, buffer, n);
        return emit(buffer.data(), std::char_traits<char16_t>::length(buffer.data()));
    }
    static const char16_t kNul = u'\0';
    for (size_t start = 0;;) {
        const size_t nul = text.find(u'\0', start);
        const size_t end = nul == std::u16string::npos ? text.size() : nul;
        buffer.assign(text.begin() + static_cast<std::ptrdiff_t>(start),
                      text.begin() + static_cast<std::ptrdiff_t>(end));
        ConvertRun(tc, direction, buffer, end - start);
        if (!emit(buffer.data(), std::char_traits<char16_t>::length(buffer.data()))) return false;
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
