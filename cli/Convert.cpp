// The command line's conversions: names, and whole texts cut into pieces.
#include "Convert.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace {

const std::pair<const char*, Conversion> kNames[] = {
    {"cyr2lat", Conversion::Cyr2Lat},
    {"lat2cyr", Conversion::Lat2Cyr},
    {"cyr2tra", Conversion::Cyr2Tra},
    {"lat2tra", Conversion::Lat2Tra},
};

// Pieces of about this many units keep the converter's memory small and in
// cache.
constexpr size_t kPiece = size_t{1} << 15;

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

size_t MaxRunLength() { return (UINT32_MAX - 1) / Growth(Conversion::Lat2Tra); }

bool ConvertText(TextConverter& tc, Conversion conversion, std::u16string_view text, const Emit& emit,
                 bool mayHaveNul, const RuleSet& rules) {
    static const char16_t kNul = u'\0';
    const std::u16string_view all = text;
    std::u16string buffer;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t runEnd = mayHaveNul ? all.find(u'\0', pos) : std::u16string_view::npos;
        if (runEnd == std::u16string_view::npos) runEnd = all.size();
        while (pos < runEnd) {
            const size_t n = PieceEnd(all.substr(pos, runEnd - pos), kPiece);
            buffer.assign(all.substr(pos, n));
            buffer.resize(size_t{Growth(conversion)} * n + 1);
            buffer[n] = u'\0';
            const size_t m = Convert(tc, conversion, buffer.data(), static_cast<uint32_t>(buffer.size()), rules);
            if (!emit(buffer.data(), m)) return false;
            pos += n;
        }
        if (runEnd < all.size()) {
            if (!emit(&kNul, 1)) return false;
            pos = runEnd + 1;
        }
    }
    return true;
}

std::u16string ConvertText(TextConverter& tc, Conversion conversion, const std::u16string& text) {
    std::u16string out;
    ConvertText(tc, conversion, text, [&out](const char16_t* units, size_t count) {
        out.append(units, count);
        return true;
    });
    return out;
}
