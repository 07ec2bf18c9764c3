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

void ConvertText(TextConverter& tc, Direction direction, std::u16string& text) {
    std::u16string out;
    std::vector<char16_t> buffer;
    size_t start = 0;
    for (;;) {
        const size_t nul = text.find(u'\0', start);
        const size_t end = nul == std::u16string::npos ? text.size() : nul;
        if (start == 0 && end == text.size()) {
            // The common case: no NUL, convert the whole text.
            buffer.reserve((direction == Direction::Lat2Tra ? 4 : 2) * text.size() + 1);
            buffer.assign(text.begin(), text.end());
            std::u16string().swap(text);
            ConvertRun(tc, direction, buffer, buffer.size());
            text.assign(buffer.data());
            return;
        }
        buffer.assign(text.begin() + static_cast<std::ptrdiff_t>(start),
                      text.begin() + static_cast<std::ptrdiff_t>(end));
        ConvertRun(tc, direction, buffer, end - start);
        out.append(buffer.data());
        if (nul == std::u16string::npos) break;
        out.push_back(u'\0');
        start = nul + 1;
    }
    text.swap(out);
}

void PrepareStdio() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}
