// Rules that Cyrillic to lacinka and Cyrillic to transliteration share:
// х/Х and the iotated vowels е ё ю я.
#pragma once

#include "Letters.h"
#include "TableTests.h"

// х gives ch; Х gives Ch in a capitalised word, CH in capitals or alone.
template <class Frame>
void TextConverter::ChLetter(Frame& f) {
    if (f.Current() == u'х') {
        f.Write(u'h');
        f.Insert(u'c');
        return;
    }
    if (InCyrLower(f.After())) nextLower = 1;
    f.Write(nextLower ? u'h' : u'H');
    f.Insert(u'C');
    nextLower = 0;
}

// Small е ё ю я: j at a word's start or after a vowel, the bare vowel after
// a soft l, i (the consonant's softness) after anything else.
template <class Frame>
void TextConverter::SmallIotatedLetter(Frame& f) {
    const char16_t c = f.Current();
    const char16_t before = f.Before();
    if (c == u'е' && InLatVowels(before)) prevVowel = 1;
    const bool vowelBefore = c == u'е' ? prevVowel != 0 : IsLatVowel(before);
    const char16_t prefix = IsStart(before) || vowelBefore ? u'j' : before == u'l' ? u'\0' : u'i';
    f.Write(SmallIotatedVowel(c));
    if (prefix != u'\0') f.Insert(prefix);
    prevVowel = 0;
}

// Capital Е Ё Ю Я: J or I in front, the vowel small in a capitalised word.
// `spaceIsSmall`: a space after counts as a small letter (a one-letter word
// such as Я). `afterCapitalVowel`: a capital vowel before counts as a start.
template <class Frame>
void TextConverter::CapitalIotatedLetter(Frame& f, bool spaceIsSmall, bool afterCapitalVowel) {
    const char16_t c = f.Current();
    const char16_t before = f.Before();
    const char16_t after = f.After();
    if (InCyrLower(after)) nextLower = 1;
    if (spaceIsSmall && after == u' ') nextLower = 1;
    const char16_t capital = CapitalIotatedVowel(c);
    const char16_t vowel = nextLower ? ToSmallLatin(capital) : capital;
    if (IsStart(before) || (afterCapitalVowel && IsCapitalLatVowel(before))) {
        f.Write(vowel);
        f.Insert(u'J');
    } else if (before == u'L') {
        // After L, Е keeps its capital even in a capitalised word.
        f.Write(c == u'Е' ? u'E' : vowel);
    } else {
        f.Write(vowel);
        f.Insert(u'I');
    }
    nextLower = 0;
}
