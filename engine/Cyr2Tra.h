// Cyrillic to the ASCII transliteration: the letter rules.
#pragma once

#include "Letters.h"
#include "SharedRules.h"
#include "TextConverter.h"

namespace cyr2tra {

// Letters that become one ASCII character whatever surrounds them. A soft
// sign is never absorbed here: it becomes an apostrophe of its own.
constexpr CyrillicMap kOneForOne = MakeCyrillicMap({
    {u'а', u'a'}, {u'б', u'b'}, {u'в', u'v'}, {u'г', u'h'}, {u'д', u'd'},
    {u'ж', u'z'}, {u'з', u'z'}, {u'и', u'i'}, {u'і', u'i'}, {u'й', u'j'},
    {u'к', u'k'}, {u'л', u'l'}, {u'м', u'm'}, {u'н', u'n'}, {u'о', u'o'},
    {u'п', u'p'}, {u'р', u'r'}, {u'с', u's'}, {u'т', u't'}, {u'у', u'u'},
    {u'ў', u'u'}, {u'ф', u'f'}, {u'ц', u'c'}, {u'ч', u'c'}, {u'ш', u's'},
    {u'ы', u'y'}, {u'ь', u'\''}, {u'э', u'e'},
    {u'А', u'A'}, {u'Б', u'B'}, {u'В', u'V'}, {u'Г', u'H'}, {u'Д', u'D'},
    {u'Ж', u'Z'}, {u'З', u'Z'}, {u'И', u'I'}, {u'І', u'I'}, {u'Й', u'J'},
    {u'К', u'K'}, {u'Л', u'L'}, {u'М', u'M'}, {u'Н', u'N'}, {u'О', u'O'},
    {u'П', u'P'}, {u'Р', u'R'}, {u'С', u'S'}, {u'Т', u'T'}, {u'У', u'U'},
    {u'Ў', u'U'}, {u'Ф', u'F'}, {u'Ц', u'C'}, {u'Ч', u'C'}, {u'Ш', u'S'},
    {u'Ы', u'Y'}, {u'Ь', u'\''}, {u'Э', u'E'},
});

}  // namespace cyr2tra

template <class Frame>
void TextConverter::Cyr2TraLetter(Frame& f) {
    using namespace cyr2tra;
    const char16_t c = f.Current();
    if (!IsCyrillicBlock(c)) return;
    if (const char16_t out = kOneForOne[c]) {
        f.Write(out);
        return;
    }
    switch (c) {
    case u'х':
    case u'Х':
        ChLetter(f);
        return;
    case u'щ':
        f.Write(u'c');
        f.Insert(u's');
        return;
    case u'Щ':
        f.Write(u'C');
        f.Insert(u'S');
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
        // No look-back at capital vowels here; only Я treats a space after
        // as a small letter (the pronoun: "Я ведаю" gives "Ja viedaju").
        CapitalIotatedLetter(f, c == u'Я', false);
        return;
    default:
        return;  // ъ Ъ and the rest of the block stay as they are
    }
}
