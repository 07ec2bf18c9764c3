// Cyrillic to the ASCII transliteration.
#include "EngineTestSupport.h"

#include <random>

namespace {

// Has the same fields as the Case of the lacinka tests, but the expected texts follow other rules.
struct Case {
    std::u16string in;
    std::u16string want;
    const char* why;
};

// The soft sign shows the main difference from lacinka: "сь" gives "s'" here, with both characters
// kept, where lacinka has a single ś. In "сям'я" both я give ia, the first after a consonant and
// the second after an apostrophe, hence "siam'ia". The typographic apostrophe and the no-break
// space are written as escapes because they are hard to tell from their ASCII counterparts.
const Case kCases[] = {
    {u"Беларусь", u"Bielarus'", "ie after a consonant, final ь becomes '"},
    {u"БЕЛАРУСЬ", u"BIELARUS'", "capital Е after a consonant gives IE"},
    {u"Еўропа", u"Jeuropa", "Е at the start before a small letter; ў gives u"},
    {u"ЕЎРОПА", u"JEUROPA", "all capitals"},
    {u"Я ведаю", u"Ja viedaju", "a space after Я counts as small; ju after a vowel"},
    {u"Я", u"JA", "a capital alone"},
    {u"Я.", u"JA.", "punctuation after Я"},
    {u"Е ", u"JE ", "the space rule belongs to Я alone"},
    {u"Ю ", u"JU ", "not to Ю"},
    {u"Хата", u"Chata", "Х before a small letter"},
    {u"ХАТА", u"CHATA", "Х before a capital"},
    {u"Х", u"CH", "Х alone"},
    {u"Шчасце", u"Scascie", "ш and ч give one letter each"},
    {u"щука", u"scuka", "щ gives two letters"},
    {u"Щука", u"SCuka", "Щ gives two capitals even in title case"},
    {u"ёлка", u"jolka", "ё at the start"},
    {u"лёд", u"lod", "l suppresses the i"},
    {u"Лёс", u"Lios", "a capital L does not for a small vowel"},
    {u"ЛЁС", u"LOS", "capital L before a capital vowel"},
    {u"ЛЕна", u"LEna", "after L, Е keeps its capital"},
    {u"ЛЁн", u"Lon", "after L, Ё follows the case test"},
    {u"мая", u"maja", "я after a vowel"},
    {u"маё", u"majo", "ё after a vowel"},
    {u"пыё", u"pyjo", "y counts as a vowel"},
    {u"МАЕ", u"MAIE", "the capitals make no vowel test"},
    {u"ЯЮ", u"JAIU", "the same for Ю"},
    {u"сям'я", u"siam'ia", "an apostrophe is not a start"},
    {u"сям\u2019я", u"siam\u2019ia", "nor a typographic one"},
    {u"\r\nе", u"\r\nje", "a line feed is a start (CR LF lines)"},
    {u"\nЕне", u"\nJenie", "a capital after a line feed before a small letter"},
    {u"\rе", u"\rje", "a carriage return is a start"},
    {u"\tЕ", u"\tIE", "a tab is not a start"},
    {u"\u00A0е", u"\u00A0ie", "nor a no-break space"},
    {u"яя", u"jaja", "the second я sees a, not the inserted j"},
    {u"Ее", u"Jeje", "е after the e of Je"},
    {u"aя", u"aja", "an input Latin vowel counts"},
    {u"lя", u"la", "an input Latin l counts"},
    {u"абвгд", u"abvhd", "г gives h"},
    {u"сь", u"s'", "the soft sign is not absorbed"},
    {u"жз ЖЗ", u"zz ZZ", "ж and з share z"},
    {u"ъ Ъ", u"ъ Ъ", "the hard signs stay"},
    {u"Ѓ ї ґ Ґ Ѐ џ", u"Ѓ ї ґ Ґ Ѐ џ", "Cyrillic letters without a rule stay"},
    {u"", u"", "the empty text"},
};

TEST(Cyr2Tra, LetterRules) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // A fresh converter serves each row, and a failing row does not stop the rest.
        EXPECT_EQ(Convert(Conversion::Cyr2Tra, c.in), c.want);
    }
}

// True for the empty text, which agrees with the expectation the random test starts from.
bool IsAscii(const std::u16string& s) {
    for (char16_t c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

// The 68 letters with a rule: all of cyrLower and cyrUpper but ъ and Ъ.
bool HasRuleOrIsAscii(const TextConverter& tc, char16_t c) {
    if (c < 0x80) return true;
    // This test must come before the loop: ъ and Ъ are in the arrays too and would be found there,
    // though the conversion leaves them as they are.
    if (c == u'ъ' || c == u'Ъ') return false;
    for (int k = 0; k < 35; ++k) {
        if (c == tc.cyrLower[k] || c == tc.cyrUpper[k]) return true;
    }
    return false;
}

TEST(Cyr2Tra, OutputIsAsciiExactlyWhenEveryInputCharacterHasARuleOrIsAscii) {
    // One converter serves all the seeds, so a state left behind by one text would reach the next.
    TextConverter tc;
    int ascii = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        std::u16string in = RandomText(seed, 12);
        bool expectAscii = true;
        // The expectation comes from the input alone. One unit without a rule, such as ž or either
        // half of a surrogate pair, makes it false for the whole text.
        for (char16_t c : in) expectAscii = expectAscii && HasRuleOrIsAscii(tc, c);
        const std::u16string out = Convert(tc, Conversion::Cyr2Tra, in);
        ascii += expectAscii;
        // Equality checks both directions: nothing outside ASCII may appear from ruled letters,
        // and an unruled character may not vanish. The first mismatch ends the test and names its
        // seed.
        ASSERT_EQ(IsAscii(out), expectAscii) << "seed " << seed << ": " << Describe(in);
    }
    // If no text were expected to be ASCII, the comparison above would never check the ruled
    // letters by themselves.
    EXPECT_GT(ascii, 100) << "the generator must produce both kinds of text";
}

TEST(Cyr2Tra, EveryLetterWithARuleGivesAscii) {
    TextConverter tc;
    for (int k = 0; k < 35; ++k) {
        for (char16_t c : {tc.cyrLower[k], tc.cyrUpper[k]}) {
            if (c == u'ъ' || c == u'Ъ') continue;
            // Alone, the letter is at the start and the end of the text at once; in the second
            // string it has a small vowel before it and a capital after it, so rules that look at
            // neighbours meet both situations.
            for (const std::u16string& in : {std::u16string(1, c), u"а" + std::u16string(1, c) + u"Б"}) {
                EXPECT_TRUE(IsAscii(Convert(tc, Conversion::Cyr2Tra, in))) << Describe(in);
            }
        }
    }
}

}  // namespace
