// The command line's conversions: names, and whole texts.
#include "Convert.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <utility>

namespace {

// Looks a lowercased conversion name up in this table, and runs the engine's whole-text walk with
// its failure turned into an exception; an entry with a capital letter would never match.
const std::pair<const char*, Conversion> kNames[] = {
    {"cyr2lat", Conversion::Cyr2Lat},
    {"lat2cyr", Conversion::Lat2Cyr},
    {"cyr2tra", Conversion::Cyr2Tra},
    {"lat2tra", Conversion::Lat2Tra},
};

}  // namespace

bool ParseConversion(const std::string& name, Conversion& conversion) {
    std::string lower(name);
    // tolower is undefined for negative values, so each byte goes in as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [n, c] : kNames) {
        if (lower == n) {
            conversion = c;
            return true;
        }
    }
    // An unknown name leaves the caller's `conversion` as it was.
    return false;
}

std::u16string ConvertText(TextConverter& tc, Conversion conversion, const std::u16string& text) {
    std::u16string out;
    // Only memory stops the walk here.
    if (!ConvertWholeInto(tc, conversion, text, out)) throw std::bad_alloc();
    return out;
}
