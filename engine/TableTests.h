// The letter rules' table tests: does a character belong to an alphabet
// table, and at which entry (left in `scan`). Answered from the constant
// indexes, so a test costs the same for every character.
#pragma once

#include "Alphabet.h"
#include "TextConverter.h"

namespace table_tests {

inline bool Lookup(const alphabet::Index& index, char16_t c, uint32_t size, uint32_t& found) {
    const uint8_t k = c < alphabet::kIndexSpan ? index.at[c] : alphabet::kAbsent;
    found = k == alphabet::kAbsent ? size : k;
    return k != alphabet::kAbsent;
}

}  // namespace table_tests

inline bool TextConverter::InCyrLower(char16_t c) {
    return table_tests::Lookup(alphabet::kCyrLowerAt, c, 35, scan);
}
inline bool TextConverter::InLatLower(char16_t c) {
    return table_tests::Lookup(alphabet::kLatLowerAt, c, 31, scan);
}
inline bool TextConverter::InLatVowels(char16_t c) {
    return table_tests::Lookup(alphabet::kLatVowelsAt, c, 6, scan);
}
inline bool TextConverter::InHardLNextLower(char16_t c) {
    return table_tests::Lookup(alphabet::kHardLNextLowerAt, c, 35, scan);
}
// Entry k of the lower set is compared before entry k of the upper set.
inline bool TextConverter::InHardLNext(char16_t c) {
    uint32_t lower = 0;
    uint32_t upper = 0;
    const bool inLower = table_tests::Lookup(alphabet::kHardLNextLowerAt, c, 35, lower);
    const bool inUpper = table_tests::Lookup(alphabet::kHardLNextUpperAt, c, 30, upper);
    scan = lower < upper ? lower : upper;
    return inLower || inUpper;
}
