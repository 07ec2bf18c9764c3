// The converter's tables and its table tests.
#include "TextConverter.h"


#include <algorithm>
#include <iterator>

namespace {

constexpr char16_t kCyrLower[35] = {
    u'а', u'б', u'в', u'г', u'д', u'е', u'ё', u'ж', u'з', u'и', u'і', u'й',
    u'к', u'л', u'м', u'н', u'о', u'п', u'р', u'с', u'т', u'у', u'ў', u'ф',
    u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я'};
constexpr char16_t kCyrUpper[35] = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ё', u'Ж', u'З', u'И', u'І', u'Й',
    u'К', u'Л', u'М', u'Н', u'О', u'П', u'Р', u'С', u'Т', u'У', u'Ў', u'Ф',
    u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я'};
// No plain z: ź stands where z would follow ž.
constexpr char16_t kLatLower[31] = {
    u'a', u'b', u'v', u'g', u'd', u'ž', u'ź', u'i', u'j', u'k', u'ł',
    u'l', u'm', u'n', u'ń', u'o', u'p', u'r', u's', u'ś', u't', u'u',
    u'ŭ', u'f', u'h', u'c', u'ć', u'č', u'š', u'y', u'e'};
constexpr char16_t kLatUpper[31] = {
    u'A', u'B', u'V', u'G', u'D', u'Ž', u'Ź', u'I', u'J', u'K', u'Ł',
    u'L', u'M', u'N', u'Ń', u'O', u'P', u'R', u'S', u'Ś', u'T', u'U',
    u'Ŭ', u'F', u'H', u'C', u'Ć', u'Č', u'Š', u'Y', u'E'};
constexpr char16_t kLatVowels[6] = {u'a', u'e', u'o', u'i', u'u', u'y'};
// Letters before which л stays hard: all but е ё и і ь. The NULs make the
// end of the text count as well.
constexpr char16_t kHardLNextLower[35] = {
    u'а', u'б', u'в', u'г', u'д', u'ж', u'з', u'й', u'к', u'л', u'м', u'н',
    u'о', u'п', u'р', u'с', u'т', u'у', u'ў', u'ф', u'х', u'ц', u'ч', u'ш',
    u'щ', u'ъ', u'ы', u'э', u'ю', u'я', 0, 0, 0, 0, 0};
constexpr char16_t kHardLNextUpper[30] = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Ж', u'З', u'Й', u'К', u'Л', u'М', u'Н',
    u'О', u'П', u'Р', u'С', u'Т', u'У', u'Ў', u'Ф', u'Х', u'Ц', u'Ч', u'Ш',
    u'Щ', u'Ъ', u'Ы', u'Э', u'Ю', u'Я'};

// First index of each code unit in a table, as a walk in table order finds it.
template <size_t N, size_t Span>
void BuildIndex(const char16_t (&table)[N], size_t entries, uint8_t (&at)[Span]) {
    std::fill(std::begin(at), std::end(at), TextConverter::kAbsent);
    for (size_t k = entries; k-- > 0;) {
        if (table[k] < Span) at[table[k]] = static_cast<uint8_t>(k);
    }
}

}  // namespace

TextConverter::TextConverter() : hardL(0), nextLower(0), prevVowel(0) {
    std::copy(std::begin(kCyrLower), std::end(kCyrLower), cyrLower);
    std::copy(std::begin(kCyrUpper), std::end(kCyrUpper), cyrUpper);
    std::copy(std::begin(kLatLower), std::end(kLatLower), latLower);
    std::copy(std::begin(kLatUpper), std::end(kLatUpper), latUpper);
    std::copy(std::begin(kLatVowels), std::end(kLatVowels), latVowels);
    std::copy(std::begin(kHardLNextLower), std::end(kHardLNextLower), hardLNextLower);
    std::copy(std::begin(kHardLNextUpper), std::end(kHardLNextUpper), hardLNextUpper);
    std::fill(hardLNextUpper + 30, hardLNextUpper + 35, u'\0');

    BuildIndex(cyrLower, 35, cyrLowerAt);
    BuildIndex(latLower, 31, latLowerAt);
    BuildIndex(latVowels, 6, latVowelsAt);
    BuildIndex(hardLNextLower, 35, hardLNextLowerAt);
    BuildIndex(hardLNextUpper, 30, hardLNextUpperAt);
}
