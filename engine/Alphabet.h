// The alphabet tables, entry by entry, as constant data: the converter's
// fields are filled from them and the table tests are indexed from them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace alphabet {

inline constexpr char16_t kCyrLower[35] = {
    u'а', u'б', u'в', u'г', u'д', u'е', u'ё', u'ж', u'з', u'и', u'і', u'й',
    u'к', u'л', u'м', u'н', u'о', u'п', u'р', u'с', u'т', u'у', u'ў', u'ф',
    u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я'};
inline constexpr char16_t kCyrUpper[35] = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ё', u'Ж', u'З', u'И', u'І', u'Й',
    u'К', u'Л', u'М', u'Н', u'О', u'П', u'Р', u'С', u'Т', u'У', u'Ў', u'Ф',
    u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я'};
// No plain z: ź stands where z would follow ž.
inline constexpr char16_t kLatLower[31] = {
    u'a', u'b', u'v', u'g', u'd', u'ž', u'ź', u'i', u'j', u'k', u'ł',
    u'l', u'm', u'n', u'ń', u'o', u'p', u'r', u's', u'ś', u't', u'u',
    u'ŭ', u'f', u'h', u'c', u'ć', u'č', u'š', u'y', u'e'};
inline constexpr char16_t kLatUpper[31] = {
    u'A', u'B', u'V', u'G', u'D', u'Ž', u'Ź', u'I', u'J', u'K', u'Ł',
    u'L', u'M', u'N', u'Ń', u'O', u'P', u'R', u'S', u'Ś', u'T', u'U',
    u'Ŭ', u'F', u'H', u'C', u'Ć', u'Č', u'Š', u'Y', u'E'};
inline constexpr char16_t kLatVowels[6] = {u'a', u'e', u'o', u'i', u'u', u'y'};
// Letters before which л stays hard: all but е ё и і ь. The NULs make the
// end of the text count as well.
inline constexpr char16_t kHardLNextLower[35] = {
    u'а', u'б', u'в', u'г', u'д', u'ж', u'з', u'й', u'к', u'л', u'м', u'н',
    u'о', u'п', u'р', u'с', u'т', u'у', u'ў', u'ф', u'х', u'ц', u'ч', u'ш',
    u'щ', u'ъ', u'ы', u'э', u'ю', u'я', 0, 0, 0, 0, 0};
inline constexpr char16_t kHardLNextUpper[30] = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Ж', u'З', u'Й', u'К', u'Л', u'М', u'Н',
    u'О', u'П', u'Р', u'С', u'Т', u'У', u'Ў', u'Ф', u'Х', u'Ц', u'Ч', u'Ш',
    u'Щ', u'Ъ', u'Ы', u'Э', u'Ю', u'Я'};

// Every unit a table holds lies below this: ASCII, Latin Extended-A and the
// Cyrillic block. No unit at or above it has a rule in any conversion.
inline constexpr uint32_t kIndexSpan = 0x480;
inline constexpr uint8_t kAbsent = 0xFF;

// Where a table test stops for each code unit below kIndexSpan: the first
// equal entry's index, or kAbsent. Built at compile time from the table, so
// every converter shares one copy.
struct Index {
    uint8_t at[kIndexSpan];
};
template <size_t N>
constexpr Index MakeIndex(const char16_t (&table)[N]) {
    Index index{};
    for (uint32_t c = 0; c < kIndexSpan; ++c) index.at[c] = kAbsent;
    for (size_t k = N; k-- > 0;) index.at[table[k]] = static_cast<uint8_t>(k);
    return index;
}

inline constexpr Index kCyrLowerAt = MakeIndex(kCyrLower);
inline constexpr Index kLatLowerAt = MakeIndex(kLatLower);
inline constexpr Index kLatVowelsAt = MakeIndex(kLatVowels);
inline constexpr Index kHardLNextLowerAt = MakeIndex(kHardLNextLower);
inline constexpr Index kHardLNextUpperAt = MakeIndex(kHardLNextUpper);

}  // namespace alphabet
