// Small letter helpers shared by the conversions' rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// A one-for-one letter table over a contiguous run of code units, kept as
// data so it reads side by side with the alphabet it encodes. 0: no entry.
template <char16_t First, size_t Count>
struct LetterMap {
    char16_t to[Count] = {};

    static constexpr bool Covers(char16_t c) { return c >= First && static_cast<size_t>(c - First) < Count; }
    constexpr char16_t operator[](char16_t c) const { return Covers(c) ? to[c - First] : 0; }
};

struct LetterPair {
    char16_t from;
    char16_t to;
};

template <char16_t First, size_t Count>
constexpr LetterMap<First, Count> MakeLetterMap(std::initializer_list<LetterPair> pairs) {
    LetterMap<First, Count> map;
    for (const LetterPair& p : pairs) map.to[p.from - First] = p.to;
    return map;
}

// The Cyrillic block U+0400..U+045F holds every letter with a rule.
using CyrillicMap = LetterMap<u'\u0400', 0x60>;
constexpr CyrillicMap MakeCyrillicMap(std::initializer_list<LetterPair> pairs) {
    return MakeLetterMap<u'\u0400', 0x60>(pairs);
}
constexpr bool IsCyrillicBlock(char16_t c) { return CyrillicMap::Covers(c); }

// Basic Latin and Latin Extended-A hold every lacinka letter.
using LatinMap = LetterMap<u'\0', 0x180>;
constexpr LatinMap MakeLatinMap(std::initializer_list<LetterPair> pairs) {
    return MakeLetterMap<u'\0', 0x180>(pairs);
}

constexpr bool IsSoftSign(char16_t c) { return c == u'ь' || c == u'Ь'; }

// Where a word starts: the start of the text (NUL), a space, or a line break.
// A line feed counts like a carriage return so that CR LF lines start right.
// The tests below are bit masks: they run on every iotated vowel, and
// chains of compares there cost mispredicted branches.
constexpr bool IsStart(char16_t c) {
    constexpr uint64_t kStarts = (uint64_t{1} << 0) | (uint64_t{1} << ' ') | (uint64_t{1} << '\r') |
                                 (uint64_t{1} << '\n');
    return c < 64 && ((kStarts >> c) & 1) != 0;
}

// a e i o u y, small or capital: bits counted from 'a' (or 'A').
constexpr uint32_t kVowelBits = (1u << ('a' - 'a')) | (1u << ('e' - 'a')) | (1u << ('i' - 'a')) |
                                (1u << ('o' - 'a')) | (1u << ('u' - 'a')) | (1u << ('y' - 'a'));
constexpr bool IsLatVowel(char16_t c) {
    const unsigned k = static_cast<unsigned>(c) - u'a';
    return k < 26 && ((kVowelBits >> k) & 1) != 0;
}
constexpr bool IsCapitalLatVowel(char16_t c) {
    const unsigned k = static_cast<unsigned>(c) - u'A';
    return k < 26 && ((kVowelBits >> k) & 1) != 0;
}

// The vowel that е ё ю я carry: e o u a (capitals E O U A).
constexpr char16_t SmallIotatedVowel(char16_t c) {
    switch (c) {
    case u'е': return u'e';
    case u'ё': return u'o';
    case u'ю': return u'u';
    case u'я': return u'a';
    default: return 0;
    }
}
constexpr char16_t CapitalIotatedVowel(char16_t c) {
    switch (c) {
    case u'Е': return u'E';
    case u'Ё': return u'O';
    case u'Ю': return u'U';
    case u'Я': return u'A';
    default: return 0;
    }
}
constexpr char16_t ToSmallLatin(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
}
