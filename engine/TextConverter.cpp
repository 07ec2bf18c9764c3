// The converter's construction and the face every caller converts through.
#include "TextConverter.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Alphabet.h"
#include "StandardLacinka.h"
#include "Vector.h"

TextConverter::TextConverter() : hardL(0), nextLower(0), prevVowel(0) {
    using namespace alphabet;
    std::copy(std::begin(kCyrLower), std::end(kCyrLower), cyrLower);
    std::copy(std::begin(kCyrUpper), std::end(kCyrUpper), cyrUpper);
    std::copy(std::begin(kLatLower), std::end(kLatLower), latLower);
    std::copy(std::begin(kLatUpper), std::end(kLatUpper), latUpper);
    std::copy(std::begin(kLatVowels), std::end(kLatVowels), latVowels);
    std::copy(std::begin(kHardLNextLower), std::end(kHardLNextLower), hardLNextLower);
    std::copy(std::begin(kHardLNextUpper), std::end(kHardLNextUpper), hardLNextUpper);
}

namespace {

// Standard lacinka through the converter's working text, with the same
// capacity promise as its own conversions. The text's first `same` units
// are their own result: they are not converted, nor copied back.
template <class Standard>
void ConvertStandard(TextConverter& tc, Standard standard, char16_t* text, uint32_t capacity, const RuleSet& rules,
                     size_t same = 0) {
    AssignUnits(tc.work, text, same);
    if (text[same] == u'\0') return;  // the buffer holds the result
    const std::u16string_view in(text, same + TextLength(text + same));
    standard(in, tc.work, StandardOptions{rules.softness, rules.classical}, same);
    if (tc.work.size() < capacity) CopyUnits(tc.work.c_str() + same, tc.work.c_str() + tc.work.size() + 1, text + same);
}

// Lat2Tra's second step, once the first has left its Cyrillic in `work`
// (and not in the buffer): transliterated apart, so that the buffer gets
// only the final result, and only if it fits.
void TransliterateCyrillic(TextConverter& tc, char16_t* text, uint32_t capacity) {
    std::u16string cyrillic = std::move(tc.work);
    cyrillic.resize(Growth(Conversion::Cyr2Tra) * cyrillic.size() + 1);
    tc.Cyr2Tra(cyrillic.data(), static_cast<uint32_t>(std::min<size_t>(cyrillic.size(), UINT32_MAX)));
    if (tc.work.size() < capacity) CopyUnits(tc.work.c_str(), tc.work.c_str() + tc.work.size() + 1, text);
}

}  // namespace

size_t Convert(TextConverter& tc, Conversion c, char16_t* text, uint32_t capacity, const RuleSet& rules) {
    // The standard rules read and write lacinka; the transliteration has one
    // rule set.
    if (rules.standard && c != Conversion::Cyr2Tra) {
        if (c == Conversion::Cyr2Lat) {
            const size_t same = UnitsOutside(text, kStandardCyrFirst, kStandardCyrLast);
            ConvertStandard(tc, StandardCyr2Lat, text, capacity, rules, same);
        } else {
            const bool tra = c == Conversion::Lat2Tra;
            const auto lat2cyr = [](std::u16string_view in, std::u16string& out, const StandardOptions& o, size_t) {
                StandardLat2Cyr(in, out, o);
            };
            ConvertStandard(tc, lat2cyr, text, tra ? 0 : capacity, rules);
            if (tra) {
                // The transliteration has no letter for classical ґ: it is
                // read as official г, so that every lacinka letter ends ASCII.
                if (rules.classical) {
                    for (char16_t& u : tc.work) u = u == u'ґ' ? u'г' : u == u'Ґ' ? u'Г' : u;
                }
                TransliterateCyrillic(tc, text, capacity);
            }
        }
        const size_t m = tc.work.size();
        return m < capacity ? m : TextLength(text);
    }
    switch (c) {
    case Conversion::Cyr2Lat: tc.Cyr2Lat(text, capacity); break;
    case Conversion::Lat2Cyr: tc.Lat2Cyr(text, capacity); break;
    case Conversion::Cyr2Tra: tc.Cyr2Tra(text, capacity); break;
    case Conversion::Lat2Tra:
        tc.Lat2Cyr(text, 0);  // the Cyrillic in `work` only
        TransliterateCyrillic(tc, text, capacity);
        break;
    }
    // `work` holds the last step's result; the buffer holds it only if it fit.
    const size_t m = tc.work.size();
    return m < capacity ? m : TextLength(text);
}
