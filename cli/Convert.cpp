// The command line's conversions: names, and whole texts cut into pieces.
#include "Convert.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Overwrite.h"

namespace {

// Matches conversion names to enum values and runs the engine over texts of any length. At the
// core is the streaming ConvertText: it splits the text at NULs, cuts each run into pieces,
// converts each piece in a scratch buffer and hands the result to a callback. ConvertTextInto
// gathers those results in a string. ConvertInPlace makes a single engine call in the text's own
// buffer, and takes the piecewise path when a NUL or the size rules that out.
const std::pair<const char*, Conversion> kNames[] = {
    {"cyr2lat", Conversion::Cyr2Lat},
    {"lat2cyr", Conversion::Lat2Cyr},
    {"cyr2tra", Conversion::Cyr2Tra},
    {"lat2tra", Conversion::Lat2Tra},
};

// Pieces of about this many units keep the converter's memory small and in
// cache.
constexpr size_t kPiece = size_t{1} << 15;

// The first NUL from `pos`, or npos: sixteen units a step, each word of
// four tested for a zero unit at once.
size_t FindNul(std::u16string_view text, size_t pos) {
    constexpr uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
    const char16_t* p = text.data();
    const size_t n = text.size();
    for (; pos + 16 <= n; pos += 16) {
        uint64_t w[4];
        std::memcpy(w, p + pos, sizeof w);
        uint64_t zero = 0;
        // A zero unit wraps to 0xFFFF and keeps its top bit; units from 0x8000 up are masked out
        // by ~x. The borrow can also flag a 0x0001 just above a zero, so this tells that the step
        // holds a NUL, not where.
        for (const uint64_t x : w) zero |= (x - kLow) & ~x & kHigh;
        if (zero != 0) break;
    }
    // Finds the exact place in the flagged step, or searches a tail of under sixteen units.
    for (; pos < n; ++pos) {
        if (p[pos] == u'\0') return pos;
    }
    return std::u16string_view::npos;
}

}  // namespace

bool ParseConversion(const std::string& name, Conversion& conversion) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [n, c] : kNames) {
        if (lower == n) {
            conversion = c;
            return true;
        }
    }
    return false;
}

// The 1 leaves room for the closing NUL: were the growth 3, 1431655764 units would need
// 4294967293.
size_t MaxRunLength() { return (UINT32_MAX - 1) / Growth(Conversion::Lat2Tra); }

bool ConvertText(TextConverter& tc, Conversion conversion, std::u16string_view text, const Emit& emit,
                 bool mayHaveNul, const RuleSet& rules) {
    static const char16_t kNul = u'\0';
    const std::u16string_view all = text;
    std::u16string buffer;  // grows, never shrinks: no piece pays for zeroing it
    size_t pos = 0;
    while (pos < all.size()) {
        size_t runEnd = mayHaveNul ? FindNul(all, pos) : std::u16string_view::npos;
        if (runEnd == std::u16string_view::npos) runEnd = all.size();
        while (pos < runEnd) {
            const size_t n = PieceEnd(all.substr(pos, runEnd - pos), kPiece);
            const size_t room = size_t{Growth(conversion)} * n + 1;
            if (buffer.size() < room) buffer.resize(room);
            std::copy(all.begin() + pos, all.begin() + pos + n, buffer.begin());
            // Set for every piece, as the buffer still holds the previous result.
            buffer[n] = u'\0';
            const size_t m = Convert(tc, conversion, buffer.data(), static_cast<uint32_t>(room), rules);
            if (!emit(buffer.data(), m)) return false;
            pos += n;
        }
        // Short of the end, runEnd is always at a NUL: "a\0b" emits a, the NUL, then b.
        if (runEnd < all.size()) {
            if (!emit(&kNul, 1)) return false;
            pos = runEnd + 1;
        }
    }
    return true;
}

void ConvertTextInto(TextConverter& tc, Conversion conversion, std::u16string_view text, std::u16string& out,
                     const RuleSet& rules) {
    // `text` must not view `out`, which is emptied before `text` is read.
    out.clear();
    ConvertText(
        tc, conversion, text,
        [&out](const char16_t* units, size_t count) {
            out.append(units, count);
            return true;
        },
        true, rules);
}

void ConvertInPlace(TextConverter& tc, Conversion conversion, std::u16string& text, std::u16string& spare,
                    const RuleSet& rules, bool mayHaveNul) {
    const size_t n = text.size();
    const size_t room = size_t{Growth(conversion)} * n + 1;
    // The result goes to `spare` because `text` is still being read.
    if (room > UINT32_MAX || (mayHaveNul && FindNul(text, 0) != std::u16string_view::npos)) {
        ConvertTextInto(tc, conversion, text, spare, rules);
        text.swap(spare);
        return;
    }
    Overwrite(text, room, [n, room](char16_t* p) {
        p[n] = u'\0';
        return room;
    });
    text.resize(Convert(tc, conversion, text.data(), static_cast<uint32_t>(room), rules));
}

std::u16string ConvertText(TextConverter& tc, Conversion conversion, const std::u16string& text) {
    std::u16string out;
    ConvertTextInto(tc, conversion, text, out);
    return out;
}
