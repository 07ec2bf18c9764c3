// Cyrillic to lacinka: the letter rules.
#pragma once

#include "Letters.h"
#include "SharedRules.h"
#include "TextConverter.h"

namespace cyr2lat {

// Letters that become one Latin letter whatever surrounds them.
constexpr CyrillicMap kOneForOne = MakeCyrillicMap({
    {u'а', u'a'}, {u'б', u'b'}, {u'в', u'v'}, {u'г', u'h'}, {u'д', u'd'},
    {u'ж', u'ž'}, {u'и', u'i'}, {u'і', u'i'}, {u'й', u'j'}, {u'к', u'k'},
    {u'м', u'm'}, {u'о', u'o'}, {u'п', u'p'}, {u'р', u'r'}, {u'т', u't'},
    {u'у', u'u'}, {u'ў', u'ŭ'}, {u'ф', u'f'}, {u'ч', u'č'}, {u'ш', u'š'},
    {u'ы', u'y'}, {u'э', u'e'},
    {u'А', u'A'}, {u'Б', u'B'}, {u'В', u'V'}, {u'Г', u'H'}, {u'Д', u'D'},
    {u'Ж', u'Ž'}, {u'И', u'I'}, {u'І', u'I'}, {u'Й', u'J'}, {u'К', u'K'},
    {u'М', u'M'}, {u'О', u'O'}, {u'П', u'P'}, {u'Р', u'R'}, {u'Т', u'T'},
    {u'У', u'U'}, {u'Ў', u'Ŭ'}, {u'Ф', u'F'}, {u'Ч', u'Č'}, {u'Ш', u'Š'},
    {u'Ы', u'Y'}, {u'Э', u'E'},
});

// Consonants that absorb a following soft sign: plain and soft forms.
constexpr CyrillicMap kPlain = MakeCyrillicMap({
    {u'з', u'z'}, {u'З', u'Z'}, {u'с', u's'}, {u'С', u'S'},
    {u'н', u'n'}, {u'Н', u'N'}, {u'ц', u'c'}, {u'Ц', u'C'},
});
constexpr CyrillicMap kSoft = MakeCyrillicMap({
    {u'з', u'ź'}, {u'З', u'Ź'}, {u'с', u'ś'}, {u'С', u'Ś'},
    {u'н', u'ń'}, {u'Н', u'Ń'}, {u'ц', u'ć'}, {u'Ц', u'Ć'},
});

}  // namespace cyr2lat

template <class Frame>
void TextConverter::Cyr2LatLetter(Frame& f) {
    using namespace cyr2lat;
    const char16_t c = f.Current();
    if (!IsCyrillicBlock(c)) return;
    if (const char16_t out = kOneForOne[c]) {
        f.Write(out);
        return;
    }
    if (const char16_t plain = kPlain[c]) {
        const bool soft = IsSoftSign(f.After());
        f.Write(soft ? kSoft[c] : plain);
        if (soft) f.EraseAfter();
        return;
    }
    switch (c) {
    case u'л':
    case u'Л': {
        // л is hard (ł) before a back vowel, a consonant or the end of the text.
        if (c == u'л' ? InHardLNextLower(f.After()) : InHardLNext(f.After())) hardL = 1;
        const bool small = c == u'л';
        f.Write(hardL ? (small ? u'ł' : u'Ł') : (small ? u'l' : u'L'));
        if (!hardL && IsSoftSign(f.After())) f.EraseAfter();
        hardL = 0;
        return;
    }
    case u'х':
    case u'Х':
        ChLetter(f);
        return;
    case u'щ':
        f.Write(u'č');
        f.Insert(u'š');
        return;
    case u'Щ':
        f.Write(u'Č');
        f.Insert(u'Š');
        return;
    case u'е':
    case u'ё':
    case u'ю':
    case u'я':
        SmallIotatedLetter(f);
        return;
    case u'Е':
    case u'Ё':
    case u'Ю':
    case u'Я':
        // For Ё Ю Я a space after counts as a small letter (a one-letter
        // word such as Я), and a capital vowel before counts as a start.
        CapitalIotatedLetter(f, c != u'Е', c != u'Е');
        return;
    case u'ь':
    case u'Ь':
        // A soft sign no consonant absorbed.
        f.Write(u'\'');
        return;
    default:
        return;  // ъ and the rest of the block stay as they are
    }
}
