// Lacinka to Cyrillic: the letter rules.
#pragma once

#include "Letters.h"
#include "TableTests.h"

namespace lat2cyr {

// Letters that become one Cyrillic letter whatever surrounds them. G and H
// both give г; E gives э (е comes only from i, j and l before a vowel).
constexpr LatinMap kOneForOne = MakeLatinMap({
    {u'A', u'А'}, {u'B', u'Б'}, {u'V', u'В'}, {u'G', u'Г'}, {u'H', u'Г'},
    {u'D', u'Д'}, {u'Ž', u'Ж'}, {u'Z', u'З'}, {u'K', u'К'}, {u'Ł', u'Л'},
    {u'M', u'М'}, {u'N', u'Н'}, {u'O', u'О'}, {u'P', u'П'}, {u'R', u'Р'},
    {u'S', u'С'}, {u'T', u'Т'}, {u'U', u'У'}, {u'Ŭ', u'Ў'}, {u'F', u'Ф'},
    {u'Č', u'Ч'}, {u'Š', u'Ш'}, {u'Y', u'Ы'}, {u'E', u'Э'},
    {u'a', u'а'}, {u'b', u'б'}, {u'v', u'в'}, {u'g', u'г'}, {u'h', u'г'},
    {u'd', u'д'}, {u'ž', u'ж'}, {u'z', u'з'}, {u'k', u'к'}, {u'ł', u'л'},
    {u'm', u'м'}, {u'n', u'н'}, {u'o', u'о'}, {u'p', u'п'}, {u'r', u'р'},
    {u's', u'с'}, {u't', u'т'}, {u'u', u'у'}, {u'ŭ', u'ў'}, {u'f', u'ф'},
    {u'č', u'ч'}, {u'š', u'ш'}, {u'y', u'ы'}, {u'e', u'э'},
});

// Soft consonants: the consonant, then a soft sign in the letter's place.
constexpr LatinMap kSoftConsonant = MakeLatinMap({
    {u'Ć', u'Ц'}, {u'Ń', u'Н'}, {u'Ś', u'С'}, {u'Ź', u'З'},
    {u'ć', u'ц'}, {u'ń', u'н'}, {u'ś', u'с'}, {u'ź', u'з'},
});

// The iotated vowel that I, J, i, j or l make with the vowel after them.
// After a capital I or J the vowel's own case does not matter.
constexpr LatinMap kCapitalIotated = MakeLatinMap({
    {u'E', u'Е'}, {u'O', u'Ё'}, {u'U', u'Ю'}, {u'A', u'Я'},
    {u'e', u'Е'}, {u'o', u'Ё'}, {u'u', u'Ю'}, {u'a', u'Я'},
});
constexpr LatinMap kSmallIotated = MakeLatinMap({
    {u'e', u'е'}, {u'o', u'ё'}, {u'u', u'ю'}, {u'a', u'я'},
});
// After L the vowel keeps its own case: LA gives ЛЯ, La gives Ля.
constexpr LatinMap kIotatedOwnCase = MakeLatinMap({
    {u'E', u'Е'}, {u'O', u'Ё'}, {u'U', u'Ю'}, {u'A', u'Я'},
    {u'e', u'е'}, {u'o', u'ё'}, {u'u', u'ю'}, {u'a', u'я'},
});

}  // namespace lat2cyr

template <class Frame>
void TextConverter::Lat2CyrLetter(Frame& f) {
    using namespace lat2cyr;
    const char16_t c = f.Current();
    if (!LatinMap::Covers(c)) return;
    if (const char16_t out = kOneForOne[c]) {
        f.Write(out);
        return;
    }
    if (const char16_t consonant = kSoftConsonant[c]) {
        // After a capital the soft sign is small only in a capitalised word.
        const bool capital = c == u'Ć' || c == u'Ń' || c == u'Ś' || c == u'Ź';
        if (capital && InLatLower(f.After())) nextLower = 1;
        f.Write(!capital || nextLower ? u'ь' : u'Ь');
        f.Insert(consonant);
        nextLower = 0;
        return;
    }
    switch (c) {
    case u'C':
    case u'c': {
        // Ch and ch are one letter, х.
        const char16_t after = f.After();
        if (after == u'H' || after == u'h') {
            f.Write(c == u'C' ? u'Х' : u'х');
            f.EraseAfter();
        } else {
            f.Write(c == u'C' ? u'Ц' : u'ц');
        }
        return;
    }
    case u'I':
    case u'J':
        // I or J with a vowel of either case is one capital iotated vowel.
        if (const char16_t vowel = kCapitalIotated[f.After()]) {
            f.Write(vowel);
            f.EraseAfter();
        } else {
            f.Write(c == u'I' ? u'І' : u'Й');
        }
        return;
    case u'i':
    case u'j':
        // A small i or j merges only with a small vowel.
        if (const char16_t vowel = kSmallIotated[f.After()]) {
            f.Write(vowel);
            f.EraseAfter();
        } else {
            f.Write(c == u'i' ? u'і' : u'й');
        }
        return;
    case u'L':
    case u'l': {
        // The soft l: л softening the vowel after it, a bare л before i (its
        // own rule follows), л with a soft sign before anything else.
        const bool capital = c == u'L';
        const char16_t after = f.After();
        if (capital && InLatLower(after)) nextLower = 1;
        const char16_t l = capital ? u'Л' : u'л';
        const char16_t vowel = capital ? kIotatedOwnCase[after] : kSmallIotated[after];
        if (vowel) {
            f.Write(l);
            f.OverwriteAfter(vowel);
        } else if (after == u'i' || (capital && after == u'I')) {
            f.Write(l);
        } else {
            f.Write(capital && !nextLower ? u'Ь' : u'ь');
            f.Insert(l);
        }
        nextLower = 0;
        return;
    }
    default:
        return;  // q w x, letters with marks lacinka does not use, and the rest
    }
}
