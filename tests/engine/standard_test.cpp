// Standard lacinka both ways: the example words, the rules around them, the
// round trip, and properties over generated texts (length, line feeds,
// characters that are not letters).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTestSupport.h"
#include "Paths.h"
#include "StandardLacinka.h"

namespace {

// One table row: the input, the exact text wanted, and a reason that is printed when the row
// fails. The views point at string literals, which live for the whole run, so rows can be copied
// into vectors freely.
struct Case {
    std::u16string_view in, want;
    const char* why;
};

// The latin text is wanted with transit softness written, the plain one without it. Both come from
// the same Cyrillic input.
struct Example {
    std::u16string_view cyrillic, latin, plain;
    const char* why;
};

// The rows are pasted in as text, so each must be a braced initializer in the field order of
// Example. They also feed the round trip and the stress mark test: a new Cyrillic text must come
// back unchanged through lacinka or have its own row in kRoundTripMisses.
const Example kExamples[] = {
#include "standard_examples.inc"
};

// ToLatin and ToCyrillic share one signature, so tests can take either through a function pointer,
// but the bool means softness here and classical there. Default arguments do not apply through
// such a pointer, which is why ExpectAll takes the flag explicitly. The converter appends to its
// output, so each call starts with an empty string.
std::u16string ToLatin(std::u16string_view in, bool softness = true) {
    StandardOptions options;
    options.softness = softness;
    std::u16string out;
    StandardCyr2Lat(in, out, options);
    return out;
}

// With classical left out the result is official orthography, which is what the round trip tests
// rely on when they pass only the text.
std::u16string ToCyrillic(std::u16string_view in, bool classical = false) {
    StandardOptions options;
    options.classical = classical;
    std::u16string out;
    StandardLat2Cyr(in, out, options);
    return out;
}

// The leading :: is needed: inside this namespace the plain name finds this overload first, and a
// std::u16string converts back to a view, so the call would recurse without end.
std::string Describe(std::u16string_view s) { return ::Describe(std::u16string(s)); }

// Runs one table through one converter with one setting of its flag. EXPECT rather than ASSERT
// lets the remaining rows run after a failure, so one run shows each row that a rule change
// breaks.
void ExpectAll(const std::vector<Case>& cases, std::u16string (*convert)(std::u16string_view, bool), bool flag) {
    for (const Case& c : cases) {
        const std::u16string got = convert(c.in, flag);
        EXPECT_EQ(got, c.want) << c.why << ": " << Describe(c.in) << " gave " << Describe(got) << ", want "
                               << Describe(c.want);
    }
}

// Each row is converted twice, so a change to the softness rules shows up in the first check while
// the second shows whether the letters underneath moved too.
TEST(StandardCyr2Lat, Examples) {
    for (const Example& e : kExamples) {
        const std::u16string latin = ToLatin(e.cyrillic, true);
        const std::u16string plain = ToLatin(e.cyrillic, false);
        EXPECT_EQ(latin, e.latin) << e.why << ": " << Describe(e.cyrillic) << " gave " << Describe(latin);
        EXPECT_EQ(plain, e.plain) << e.why << " (no softness): " << Describe(e.cyrillic) << " gave "
                                  << Describe(plain);
    }
}

TEST(StandardCyr2Lat, Rules) {
    // The case of a one-letter capital word comes from the nearest longer word on its line,
    // measured by the gap. In "ХЛЕБ Я хлеб" both gaps are one space, and the small following word
    // wins: Ja. In "ХЛЕБ Я  хлеб" the gaps are one and two, so the capitals before it win: JA.
    // With no longer word on the line it is Ja.
    ExpectAll(
        {
            {u"Я люблю сваю краіну", u"Ja lublu svaju krainu", "і after a vowel is i"},
            {u"Я І ЎВАЛІЎСЯ", u"JA I ŬVALIŬSIA", "one-letter words before a word in capitals"},
            {u"Я", u"Ja", "a one-letter word alone is title case"},
            {u"ХЛЕБ, Я!", u"CHLEB, JA!", "the nearest longer word may come before"},
            {u"ХЛЕБ Я хлеб", u"CHLEB Ja chleb", "on a tie the following word wins"},
            {u"ХЛЕБ  Я хлеб", u"CHLEB  Ja chleb", "the nearer word wins"},
            {u"ХЛЕБ Я  хлеб", u"CHLEB JA  chleb", "the nearer word wins"},
            {u"ХЛЕБ\nЯ", u"CHLEB\nJa", "a one-letter word looks only along its line"},
            {u"лЯ ЗЯпа", u"lA ZIapa", "mixed case keeps each letter's case"},
            {u"Щука ЩУКА", u"Ščuka ŠČUKA", "щ is šč"},
            {u"бясснежны", u"biaśśniežny", "a chain of с before soft н"},
            {u"слесар", u"ślesar", "с before soft л"},
            {u"з'ява Яз'ява", u"źjava Jaźjava", "з before an apostrophe and я"},
            {u"Анан'еў Афанас'еў", u"Anańjeŭ Afanaśjeŭ", "н and с before an apostrophe and е"},
            {u"бяз слёз", u"biaź śloz", "the next word's soft consonant may be soft by a chain"},
            {u"з іншага, з ім, з іх", u"ź inšaha, ź im, ź ich", "the pronouns ім, іх, іншы"},
            {u"з іголкай", u"z ihołkaj", "another word with і"},
            {u"З ВЕРАЮ праз лес цераз мост", u"Ź VIERAJU praź les cieraz most", "prepositions; м before о is hard"},
            {u"з-пад", u"z-pad", "a hyphen is no gap for the preposition"},
            {u"з\nвераю", u"z\nvieraju", "nor is a line feed"},
            {u"вакзал з", u"vakzał z", "nothing after the preposition"},
            {u"сьнег зьвер", u"śnieh źvier", "classical spelling gives the same lacinka"},
            {u"пісьменнік", u"piśmieńnik", "the soft sign absorbed, the н softened"},
            {u"аб’ява абʼява", u"abjava abjava", "every apostrophe goes into the j"},
            {u"д'Арк 'мова'", u"d'Ark 'mova'", "apostrophes elsewhere stay"},
            {u"тьма", u"tma", "a soft sign with no soft form writes nothing"},
            {u"объект щи", u"objekt šči", "Russian ъ like an apostrophe, и as i"},
            {u"подъезд съел", u"podjezd śjeł", "ъ before е softens с like an apostrophe"},
            {u"Україна єя", u"Ukraїna єia", "letters outside the alphabet stay and count as consonants"},
            {u"бе\u0301лы ма\u0301е", u"bie\u0301ły ma\u0301je", "a stress mark stays on its letter and is no boundary"},
            {u"ЛЯ\u0301", u"LA\u0301", "a mark is no letter for the capitals test"},
            {u"я\U0001F600я", u"ja\U0001F600ja", "a character outside the BMP ends a word"},
            {u"Ґ ГІҐС", u"G HIGS", "ґ in capitals"},
        },
        ToLatin, true);
}

// Official spelling does not write softness that only passes on from the next consonant, so ś in
// śnieh becomes a bare с, while ś at the end of Biełaruś keeps its sign. A preposition depends on
// the word after it: biaź before Janki gives бяз, but before a full stop it gives бязь.
TEST(StandardLat2Cyr, Official) {
    ExpectAll(
        {
            {u"Biełaruś, siamja, śnieh", u"Беларусь, сям'я, снег", "softness in a word is not written"},
            {u"siamja padvorji bataljon", u"сям'я падвор'і батальён", "j after a hard consonant, after l"},
            {u"Lavon los biełaruskaja Ščaście", u"Лявон лёс беларуская Шчасце", "the soft l; ie; ść before ie"},
            {u"Ja lublu svaju krainu", u"Я люблю сваю краіну", "i after a vowel"},
            {u"ź vieraju, biaź Janki, ź juškaj, biaź śloz", u"з вераю, бяз Янкі, з юшкай, бяз слёз", "a softened preposition"},
            {u"ź inšaha, praź les, cieraź", u"з іншага, праз лес, церазь", "softened only before a word"},
            {u"biaź. Biaź hrošaj", u"бязь. Бязь грошай", "no softening word after it"},
            {u"źjaŭlacca Afanaśjeŭ kańjak Iljič", u"з'яўляцца Афанасьеў каньяк Ільіч",
             "after з the [j] takes an apostrophe, after с н л a soft sign"},
            {u"jeździać raśćvitaje žyćcio kamieńnie", u"ездзяць расцвітае жыццё каменне", "chains"},
            {u"apovieść chruść Biełaruś", u"аповесць хрусць Беларусь", "at the end of a word the sign stays"},
            {u"Natalla vulli pustazielle", u"Наталля вуллі пустазелле", "ll before a soft vowel"},
            {u"bol Lubań Łošyca Łahojsk", u"боль Любань Лошыца Лагойск", "l and ł"},
            {u"Kijeva zdaroŭje meniu Eŭropa", u"Кіева здароўе мэню Эўропа", "je after a vowel and ŭ; e is э"},
            {u"Ńju-Jorku ale-je-je", u"Нью-Ёрку але-е-е", "j after a hyphen"},
            {u"BIEŁARUŚ ĆMA INTERVJU", u"БЕЛАРУСЬ ЦЬМА ІНТЭРВ'Ю", "capitals"},
            {u"Ćma Ś Ś VIERAJU", u"Цьма Сь СЬ ВЕРАЮ", "a one-letter word's soft sign takes its neighbour's case"},
            {u"MIŚka", u"МІСька", "the sign takes the next letter's case before the one before it"},
            {u"Chata CHATA schibić", u"Хата ХАТА схібіць", "ch is х"},
            {u"Liubań lieta", u"Любань лета", "l with i before a vowel reads like l alone"},
            {u"Higs dž dz", u"Гігс дж дз", "g is г, official Cyrillic has no ґ; no digraphs but ch"},
            {u"ab’java", u"аб’ява", "an apostrophe in lacinka stays"},
            {u"Iŭje", u"Іўе", "ŭ before je"},
            {u"Pieršy I numar", u"Першы І нумар", "a lone I is the conjunction і"},
        },
        ToCyrillic, false);
}

// Several inputs are those of the official table with another result wanted: śnieh is снег there
// and сьнег here. An edit to the softness rules has to be checked against both tables. The
// apostrophe in сям'я is the same in both, since м has no soft sign to take.
TEST(StandardLat2Cyr, Classical) {
    ExpectAll(
        {
            {u"śnieh źvier", u"сьнег зьвер", "transit softness with ь"},
            {u"ź vieraju, biaź Janki, praź les", u"зь вераю, бязь Янкі, празь лес", "softened prepositions"},
            {u"žyćcio kamieńnie viasielle kałośsie", u"жыцьцё каменьне вясельле калосьсе", "long soft consonants"},
            {u"źjezd Afanaśjeŭ", u"зьезд Афанасьеў", "ь before the [j]"},
            {u"Ščaście siamja", u"Шчасьце сям'я", "an apostrophe after a hard consonant still"},
            {u"Ś VIERAJU", u"СЬ ВЕРАЮ", "capitals"},
        },
        ToCyrillic, true);
}

// Text that cannot be Belarusian lacinka stays as it is, in either orthography.
TEST(StandardLat2Cyr, LeavesAloneWhatIsNotLacinka) {
    // The expected result is the input itself, so no second column is needed. What keeps a token
    // out differs from row to row: a letter lacinka lacks (q, w, x, ó, é, ß), a capital after a
    // small letter, the shape of an address, a Roman numeral, or a second acute on one letter.
    const std::u16string_view kAlone[] = {
        u"iPhone", u"WhatsApp", u"McDonald", u"www.example.com", u"WWW.Biełaruś.by", u"name@example.com",
        u"https://example.com/biełaruś?ja=1", u"mailto:ja@mova.by", u"quiz", u"wiatr", u"xata", u"Łódź",
        u"café", u"Straße", u"s\u0301\u0301nieh", u"VIII", u"IV",
    };
    // Whether a word is lacinka at all is decided apart from the orthography, so both settings
    // must leave the same tokens alone.
    for (const bool classical : {false, true}) {
        for (const std::u16string_view in : kAlone) {
            EXPECT_EQ(ToCyrillic(in, classical), in) << Describe(in) << (classical ? " classical" : "");
        }
    }
    // The counterpart of the list above: a token that stays must not keep its neighbours from
    // being converted. A hyphen splits Ja-iPhone into a word that converts and one that stays,
    // whereas the dots inside an address do not split it.
    ExpectAll(
        {
            {u"Moj iPhone i WhatsApp.", u"Мой iPhone і WhatsApp.", "only the foreign words stay"},
            {u"Piša: name@example.com, http://lacinka.by", u"Піша: name@example.com, http://lacinka.by",
             "addresses stay"},
            {u"(www.lacinka.by) vita", u"(www.lacinka.by) віта", "an address after a bracket"},
            {u"Ja-iPhone", u"Я-iPhone", "a hyphen separates words"},
        },
        ToCyrillic, false);
}

// Real text: long дз, ґ, the soft sign official spelling keeps, ĺ and
// mixed case, letters typed as two units, soft hyphens, a lone ъ.
TEST(StandardRealText, LongDz) {
    // In стагоддзе the first д is written dź and the дз after it dz, with i for the softness
    // before е: sta-ho-dź-dz-ie. The plain дд of аддаць has no дз after it and so stays dd.
    ExpectAll(
        {
            {u"стагоддзе суддзя асяроддзе", u"stahodździe sudździa asiarodździe", "the first д takes the softness"},
            {u"СУДДЗЯ Суддзя", u"SUDŹDZIA Sudździa", "its acute letter in the word's case"},
            {u"стагодзьдзе", u"stahodździe", "classical spelling gives the same lacinka"},
            {u"су\u0301ддзя", u"su\u0301dździa", "a mark in the word: the general rules"},
            {u"аддаць", u"addać", "дд before a vowel stays"},
            {u"паддзёўбваць", u"padździoŭbvać", "a prefix before дз too: no word list tells them apart"},
        },
        ToLatin, true);
    // Without softness the first д stays d, which gives ddz. The tables below read both spellings
    // back, so lacinka written with either setting leads to the same official word.
    ExpectAll({{u"стагоддзе СУДДЗЯ", u"stahoddzie SUDDZIA", "no softness: ddz"}}, ToLatin, false);
    ExpectAll(
        {
            {u"stahodździe asiarodździa SUDŹDZIA", u"стагоддзе асяроддзя СУДДЗЯ", "official Cyrillic writes ддз"},
            {u"stahoddzie jeździać", u"стагоддзе ездзяць", "plain ddz, and ź before dź"},
        },
        ToCyrillic, false);
    // Here dź and dz are read one by one, and the first keeps its soft sign: дзь + дз. Official
    // spelling reduces the same four letters to ддз.
    ExpectAll({{u"stahodździe SUDŹDZIA", u"стагодзьдзе СУДЗЬДЗЯ", "classical Cyrillic writes дзьдз"}}, ToCyrillic,
              true);
}

TEST(StandardRealText, NoGheInOfficialCyrillic) {
    ExpectAll({{u"ganak Higs GANAK", u"ганак Гігс ГАНАК", "g is г"}}, ToCyrillic, false);
    // Only classical output has ґ. The same g gives г in the official row above, so ґ is lost on
    // an official round trip; kRoundTripMisses records that with Гіґс.
    ExpectAll({{u"ganak Higs GANAK", u"ґанак Гіґс ҐАНАК", "classical Cyrillic keeps ґ"}}, ToCyrillic, true);
    // Lacinka to the transliteration reads official Cyrillic: ASCII out.
    // Classical Cyrillic's ґ has no letter there: it reads as г, as official.
    for (const bool classical : {false, true}) {
        SCOPED_TRACE(classical ? "classical" : "official");
        std::u16string text = u"ganak Higs GANAK";
        // Conversion happens in place, so the buffer needs room beyond the text: 16 units grow to
        // 4 * 16 + 1 = 65. The units that resize adds are zero, and the first of them marks where
        // the input ends.
        text.resize(4 * text.size() + 1);
        TextConverter tc;
        const RuleSet rules{true, true, classical};
        // The size passed is the capacity of the buffer, not the length of the text; the return
        // value is the length of the result, and only that many units are compared. The type alias
        // Convert declared further down hides this function's name for the code after it, so a
        // call like this one has to stand before the alias or be written with ::.
        const size_t n = Convert(tc, Conversion::Lat2Tra, text.data(), static_cast<uint32_t>(text.size()), rules);
        EXPECT_EQ(text.substr(0, n), u"hanak Hihs HANAK");
    }
}

TEST(StandardRealText, SoftSignOfficialSpellingKeeps) {
    // The pairs here are chosen because the letters near the sign do not settle the matter.
    // kaliści and radaści both end in -ści, yet only the first gets ь; dźmie and Dźmitry both
    // begin with dźm, yet only the first gets ь. A rule widened for one word of a pair is likely
    // to break the other.
    ExpectAll(
        {
            {u"siadźcie budźcie abvoźcie", u"сядзьце будзьце абвозьце", "imperatives before -це"},
            {u"abvoźciesia abvinavaćciesia", u"абвозьцеся абвінавацьцеся", "and before -цеся"},
            {u"zaniaćcie mieście", u"заняцце месце", "nouns in -цце, -сце keep none"},
            {u"kaliści štości Chtości čamuści", u"калісьці штосьці Хтосьці чамусьці", "the particle -сьці"},
            {u"radaści maładości", u"радасці маладосці", "-сці of a noun"},
            {u"vaśmi piśmo piśmiennik Kuźmie", u"васьмі пісьмо пісьменнік Кузьме", "stems the rules name"},
            {u"dźmie abadźmuć ćmiany zaćmiennie", u"дзьме абадзьмуць цьмяны зацьменне", "дзьм, цьм"},
            {u"Dźmitry naćmienšaść biaśpiśmienny", u"Дзмітры нацменшасць бяспісменны", "and where they do not"},
            {u"Ambrośjevič źjava", u"Амбросьевіч з'ява", "сь before je, з' before ja"},
            {u"śnieh jeździć", u"снег ездзіць", "transit softness is still not written"},
        },
        ToCyrillic, false);
    // Classical spelling writes the soft sign for each of these letters, so it needs none of the
    // distinctions between endings and stems that the official table above tests.
    ExpectAll({{u"kaliści vaśmi siadźcie", u"калісьці васьмі сядзьце", "classical writes every sign"}}, ToCyrillic,
              true);
}

TEST(StandardRealText, ModernLAndMixedCase) {
    // One table serves both orthographies because none of its words has transit softness. In
    // lakaĺny the letter ĺ also changes how the plain l is read: л stays hard, where l before a in
    // Lavon gives ля. In BiełTA the ł proves the word is lacinka, so its mixed case no longer
    // keeps it from being converted.
    for (const bool classical : {false, true}) {
        ExpectAll(
            {
                {u"Homieĺ lakaĺny HOMIEĹ", u"Гомель лакальны ГОМЕЛЬ", "ĺ is ль; a word with it has a hard l"},
                {u"BiełTA VkŁ", u"БелТА ВкЛ", "a letter only lacinka has: lacinka, each letter's case"},
                {u"iPhone kB LiM", u"iPhone kB LiM", "mixed case without one stays"},
            },
            ToCyrillic, classical);
    }
}

TEST(StandardRealText, LettersTypedAsTwoUnitsAndSoftHyphens) {
    ExpectAll(
        {
            {u"у\u0306сё ўсе\u0308 И\u0306 мо\u0301й", u"ŭsio ŭsio J mo\u0301j", "й ў ё typed with a mark"},
            {u"пес\u00ADня Пес\u00ADНЯ", u"pieś\u00ADnia Pieś\u00ADNIA", "a soft hyphen is transparent, and stays"},
            {u"адъ ОБЪ", u"ad' OB'", "a lone ъ is written as an apostrophe"},
        },
        ToLatin, true);
    ExpectAll({{u"пес\u00ADня", u"pies\u00ADnia", "no softness"}}, ToLatin, false);
    // The acute has two jobs in lacinka: after s, c, n, z or l it makes a new letter, after a
    // vowel it marks stress and stays. After a space there is no letter it could belong to, so it
    // passes through and the word behind it converts as usual.
    ExpectAll(
        {
            {u"s\u0301nieh z\u030Cyc\u0301cio u\u0306sio S\u0301", u"снег жыццё ўсё Сь", "ś ž ć ŭ typed with a mark"},
            {u"pieś\u00ADnia ma\u0301je", u"пес\u00ADня ма\u0301е", "a soft hyphen, a vowel's stress mark stay"},
            {u"Homiel\u0301", u"Гомель", "l and the acute is ĺ"},
            {u"ab \u0301ab ab \u0301", u"аб \u0301аб аб \u0301", "a mark after a space belongs to no word"},
        },
        ToCyrillic, false);
    // The sign added to ŠčAŚCIE is a capital Ь although the word is in mixed case, because the
    // letters next to it are capitals.
    ExpectAll({{u"pieś\u00ADnia s\u0301nieh ŠčAŚCIE", u"песь\u00ADня сьнег ШчАСЬЦЕ", "classical"}}, ToCyrillic, true);
    ExpectAll({{u"ŠčAŚCIE", u"ШчАСЦЕ", "mixed case, transit softness"}}, ToCyrillic, false);
}

TEST(StandardRealText, RomanNumeralsTypedInCyrillic) {
    // Х and І are Cyrillic letters here, yet in a numeral they must come out as the Latin X and I.
    // It takes a word of at least two such capitals: a lone Х is the letter, Ch, and ХІХа with its
    // small ending is read as letters too, CHICha. Softness plays no part, so both settings share
    // the table.
    for (const bool softness : {false, true}) {
        ExpectAll(
            {
                {u"у ХІХ ст., ХХІ ст., ІІ", u"u XIX st., XXI st., II", "Х and І in capitals"},
                {u"XIХ ХV", u"XIX XV", "beside a Latin numeral's letter"},
                {u"І ён, Х", u"I jon, Ch", "a lone І is the conjunction, a lone Х a letter"},
                {u"ХІХа Хіх ХІХ-ХХ", u"CHICha Chich XIX-XX", "not in a longer word, not in small letters"},
            },
            ToLatin, softness);
    }
}

TEST(StandardRealText, TechnicalTextStays) {
    // Tokens of code and markup must survive byte for byte while the words between them are
    // converted, since a changed %s or tag would break the text for the program that uses it. The
    // last row keeps the test for a token strict: an entity without its semicolon and a tag
    // without its bracket are ordinary letters.
    for (const bool classical : {false, true}) {
        ExpectAll(
            {
                {u"Fajł %s nie znojdzieny: %d, %ld, %.1f, %1$s, %-5s, 100%.",
                 u"Файл %s не знойдзены: %d, %ld, %.1f, %1$s, %-5s, 100%.", "printf specifiers"},
                {u"<b>Tak</b> &amp; &lt; &#160; <a href=\"x.html\">spasyłka</a>",
                 u"<b>Так</b> &amp; &lt; &#160; <a href=\"x.html\">спасылка</a>", "markup tags and entities"},
                {u"nn.by, (be.wikipedia.org) tut.by.", u"nn.by, (be.wikipedia.org) tut.by.", "bare domains"},
                {u"fajł \"index.theme\" z (nn.by) ab me@x", u"файл \"index.theme\" з (nn.by) аб me@x",
                 "a domain or an address after a word"},
                {u"me@nn.by tut, (nn.by tut", u"me@nn.by тут, (nn.by тут", "and before one"},
                {u"gtk_window_get_default_icon_list() printf(\"%d\") _ja", u"gtk_window_get_default_icon_list() printf(\"%d\") _ja",
                 "identifiers with _ or before a bracket"},
                {u"h.zn. t.zv. mova.Potym ja.", u"г.зн. т.зв. мова.Потым я.", "abbreviations and a missing space are text"},
                {u"&amp <bo", u"&амп <бо", "no token unclosed"},
            },
            ToCyrillic, classical);
    }
    for (const bool softness : {false, true}) {
        ExpectAll(
            {
                {u"https://be.wikipedia.org/wiki/Мінск і", u"https://be.wikipedia.org/wiki/Мінск i", "a URL"},
                {u"(імя@пошта.бел) www.мова.бел/Мінск.", u"(імя@пошта.бел) www.мова.бел/Мінск.", "an e-mail address, www."},
                {u"Мінск/Гомель канец.Пачатак", u"Minsk/Homiel kaniec.Pačatak", "a slash or a dot alone is text"},
            },
            ToLatin, softness);
    }
}

// What Cyrillic through lacinka and back in official orthography does not
// give back: what comes back via lacinka without and with softness.
struct Miss {
    // The result via plain lacinka comes before the one via softness, the reverse of the order in
    // MissClass. Swapping the two would go unnoticed in most rows, since their columns are equal.
    std::u16string_view in, viaPlain, viaSoftness;
    const char* why;
};
// These are the accepted losses, pinned to their exact results so that a different loss fails too.
// Анан'еў is the one row with two outcomes: plain Ananjeŭ gives back the apostrophe, while
// softness writes Anańjeŭ, which reads as Ананьеў.
const Miss kRoundTripMisses[] = {
    {u"з’яўляцца", u"з'яўляцца", u"з'яўляцца", "lacinka drops the apostrophe; it comes back as U+0027"},
    {u"зʼяўляцца", u"з'яўляцца", u"з'яўляцца", "lacinka drops the apostrophe; it comes back as U+0027"},
    {u"сям’і", u"сям'і", u"сям'і", "lacinka drops the apostrophe; it comes back as U+0027"},
    {u"Першы I нумар", u"Першы І нумар", u"Першы І нумар", "a Latin capital I reads as the conjunction і"},
    {u"Alliance", u"Аллянцэ", u"Аллянцэ", "a foreign word of lacinka letters reads as lacinka"},
    {u"Анан'еў", u"Анан'еў", u"Ананьеў", "ńj reads as нь, as in каньяк"},
    {u"Йод", u"Ёд", u"Ёд", "jo is ё"},
    {u"піяніна піанер", u"піяніна пянер", u"піяніна пянер", "і before a vowel is i, which reads as softness"},
    {u"щука", u"шчука", u"шчука", "щ is šč"},
    {u"тьма", u"тма", u"тма", "a soft sign with no soft form is not written"},
    {u"Бізон Гіґс", u"Бізон Гігс", u"Бізон Гігс", "official Cyrillic has no ґ: g reads as г"},
};

// These texts must come back unchanged with both softness settings. They also go through the
// stress mark test, letter by letter.
const std::u16string_view kRoundTripExtra[] = {
    u"Беларусь, сям'я, снег", u"з'ява раз'езд", u"Я люблю сваю краіну", u"з вераю бяз Янкі праз лес",
    u"Шчасце ШЧАСЦЕ", u"Гомель Магілёў Віцебск", u"дзень ДЗЕНЬ Цьма ЦЬМА", u"Наталля вуллі", u"пісьменнік",
};

TEST(StandardRoundTrip, OfficialCyrillicComesBack) {
    // Three sources are joined so that each text gets the same treatment. An example row that does
    // not come back is matched with the miss table by its whole text.
    std::vector<std::u16string_view> texts;
    for (const Example& e : kExamples) texts.push_back(e.cyrillic);
    for (const std::u16string_view w : kRoundTripExtra) texts.push_back(w);
    for (const Miss& miss : kRoundTripMisses) texts.push_back(miss.in);
    for (const bool softness : {false, true}) {
        for (const std::u16string_view w : texts) {
            const std::u16string latin = ToLatin(w, softness);
            const std::u16string back = ToCyrillic(latin);
            // A text is expected back as it was unless the miss table names it. The comparison is
            // on the entire string, so a phrase that merely contains a listed word is still
            // expected to come back.
            std::u16string_view want = w;
            const char* why = "comes back";
            for (const Miss& miss : kRoundTripMisses) {
                if (miss.in == w) {
                    want = softness ? miss.viaSoftness : miss.viaPlain;
                    why = miss.why;
                }
            }
            EXPECT_EQ(back, want) << why << (softness ? " (softness)" : "") << ": " << Describe(w) << " via "
                                  << Describe(latin) << " gave " << Describe(back);
        }
    }
}

TEST(StandardRoundTrip, ClassicalCyrillicComesBack) {
    const std::u16string_view kClassical[] = {
        u"сьнег зьвер", u"празь лес", u"калосьсе", u"жыцьцё", u"вясельле", u"зьезд", u"Шчасьце",
        u"бязь Янкі", u"зь вераю", u"Беларусь", u"сям'я падвор'і", u"каменьне",
    };
    // The second argument is needed here: read officially, śnieh would come back as снег, and
    // words like сьнег would fail without any fault in the first conversion.
    for (const std::u16string_view w : kClassical) {
        const std::u16string latin = ToLatin(w);
        EXPECT_EQ(ToCyrillic(latin, true), w) << Describe(w) << " via " << Describe(latin);
    }
}

// Real words: the stems of the machine's Belarusian hunspell dictionary
// (LUNORA_WORDLIST names another), official Cyrillic through lacinka and
// back, with and without transit softness. What does not come back is mostly
// ь before a soft consonant kept by the official spelling (васьмі, возьме:
// ś reads as transit softness), ьё/ьe in names (Аркадзьевіч → Аркадз'евіч),
// i before a vowel in foreign names (Гарсіа → Гарся) and abbreviations with
// a capital after a small letter, which lacinka leaves alone (БелАЗ).
TEST(StandardRoundTrip, AtLeast995PerMilleOfADictionaryComesBack) {
    const char* path = std::getenv("LUNORA_WORDLIST");
    // The variable replaces the path only when it is set. A file that cannot be opened skips the
    // test rather than failing it, so machines without the dictionary still pass.
    if (!path) path = "/usr/share/hunspell/be_BY.dic";
    std::ifstream file(path);
    if (!file) GTEST_SKIP() << path << " is missing (Debian: hunspell-be)";
    std::string line;
    std::getline(file, line);  // the word count
    std::vector<std::u16string> words;
    while (std::getline(file, line)) {
        // A line is the stem, then a slash and its affix flags. Without a slash find returns npos,
        // and substr then yields the whole line.
        const std::string word = line.substr(0, line.find('/'));
        if (!word.empty()) words.push_back(FromUtf8(word));
    }
    // A share of misses means little over a handful of words, so a list that is too short stops
    // the test here.
    ASSERT_GT(words.size(), 10000u) << path;
    for (const bool softness : {true, false}) {
        size_t missed = 0;
        std::string shown;
        for (const std::u16string& w : words) {
            // Words are converted one at a time, so no neighbour can affect the case of a
            // one-letter word or the softness of a preposition.
            const std::u16string latin = ToLatin(w, softness);
            if (ToCyrillic(latin) == w) continue;
            // The increment sits in the condition so that each miss is counted while only the
            // first 20 are spelled out in the message.
            if (++missed <= 20) shown += "\n  " + Describe(w) + " via " + Describe(latin);
        }
        // Both sides are multiplied to stay in whole numbers: at most 5 misses per 1000 words. For
        // 10001 words the right side is 50005, so 50 misses pass and 51 fail.
        EXPECT_LE(missed * 1000, words.size() * 5)
            << missed << " of " << words.size() << " words do not come back" << (softness ? " (softness)" : "")
            << ", among them:" << shown;
    }
}

// Every form of the hunspell-be dictionary: its stems with their affixes
// applied as the affix file says (suffixes, prefixes, and both where both
// allow it). Empty when the dictionary is missing.
std::vector<std::u16string> DictionaryForms() {
    // The paths are fixed, unlike in the test above: the affix file and the stems belong together,
    // and the expected counts in kDictionaryMisses hold for this pair.
    std::ifstream aff("/usr/share/hunspell/be_BY.aff");
    std::ifstream dic("/usr/share/hunspell/be_BY.dic");
    if (!aff || !dic) return {};
    // One way to make a form: take strip off the word's end (or start, for a prefix) and put add
    // in its place, provided the letters there meet the condition.
    struct Affix {
        std::u16string strip, add;
        std::vector<std::u16string> condition;  // per unit: the set it is in ("" any), "^" first for "not in"
    };
    // All affixes that share a flag. The cross field tells whether forms made by this rule may
    // also take an affix from the opposite end; both rules must allow it.
    struct Rule {
        bool prefix = false, cross = false;
        std::vector<Affix> affixes;
    };
    std::map<char, Rule> rules;
    std::string line;
    while (std::getline(aff, line)) {
        std::istringstream in(line);
        std::string kind, flag, cross, count;
        in >> kind >> flag >> cross >> count;
        // Only a rule's header has Y or N as its third field, which separates it from other lines.
        // Flags longer than one byte are passed over, as the map is keyed by a single char.
        if ((kind != "SFX" && kind != "PFX") || flag.size() != 1 || !(cross == "Y" || cross == "N")) continue;
        Rule& r = rules[flag[0]];
        r.prefix = kind == "PFX";
        r.cross = cross == "Y";
        // The entries follow the header directly, so this loop consumes as many lines as the
        // header announces and leaves the outer loop at the line after them.
        for (int k = std::stoi(count); k > 0 && std::getline(aff, line); --k) {
            std::istringstream entry(line);
            // A failed read at the end of the line leaves the string as it was, so an entry that
            // names no condition keeps "." and fits any letter.
            std::string kind2, flag2, strip, add, condition = ".";
            entry >> kind2 >> flag2 >> strip >> add >> condition;
            // A "0" stands for an empty string in the strip and add fields. What follows a slash
            // in the add field is further flags, not letters of the word, and is cut off before
            // the check for "0".
            Affix a{strip == "0" ? u"" : FromUtf8(strip), FromUtf8(add.substr(0, add.find('/'))), {}};
            if (a.add == u"0") a.add.clear();
            const std::u16string c = FromUtf8(condition);
            // Turns the condition into one set for each letter position. For "[^аб]в" the bracket
            // closes at index 4, which gives "^аб"; i then jumps to 4, the loop moves on to 5, and
            // "в" becomes a set of one letter. A dot becomes the empty set, meaning any letter.
            for (size_t i = 0; i < c.size(); ++i) {
                if (c[i] == u'[') {
                    const size_t close = c.find(u']', i);
                    a.condition.push_back(c.substr(i + 1, close - i - 1));
                    i = close;
                } else {
                    a.condition.push_back(c[i] == u'.' ? u"" : std::u16string(1, c[i]));
                }
            }
            r.affixes.push_back(a);
        }
    }
    // The condition is laid against the start of the word for a prefix and against its end for a
    // suffix, so a word shorter than the condition cannot fit. The last step confirms that the
    // word really has the letters to strip, which apply relies on when it cuts by length alone.
    const auto fits = [](const std::u16string& w, const Affix& a, bool prefix) {
        if (w.size() < a.condition.size()) return false;
        const size_t at = prefix ? 0 : w.size() - a.condition.size();
        for (size_t k = 0; k < a.condition.size(); ++k) {
            const std::u16string& set = a.condition[k];
            if (set.empty()) continue;
            const bool negated = set[0] == u'^';
            // For a negated set the search starts at 1 to step over the "^". Being found must
            // differ from being negated: к against "^к" is found and negated, so it is refused; к
            // against "в" is neither, so it is refused as well.
            if ((set.find(w[at + k], negated ? 1 : 0) != std::u16string::npos) == negated) return false;
        }
        const std::u16string_view strip = a.strip;
        return prefix ? std::u16string_view(w).substr(0, strip.size()) == strip
                      : w.size() >= strip.size() && std::u16string_view(w).substr(w.size() - strip.size()) == strip;
    };
    // Hands each form to put, and may do so several times for one word, since more than one affix
    // of a rule can fit. With strip "а" and add "ы", хата becomes хат + ы = хаты.
    const auto apply = [&fits](const std::u16string& w, const Rule& r, auto&& put) {
        for (const Affix& a : r.affixes) {
            if (!fits(w, a, r.prefix)) continue;
            put(r.prefix ? a.add + w.substr(a.strip.size()) : w.substr(0, w.size() - a.strip.size()) + a.add);
        }
    };
    // A set, because different stems and affixes can give the same form. The miss counts are
    // exact, so a form must be counted once however many ways lead to it.
    std::set<std::u16string> forms;
    std::getline(dic, line);  // the stem count
    while (std::getline(dic, line)) {
        const size_t slash = line.find('/');
        const std::u16string stem = FromUtf8(line.substr(0, slash));
        if (stem.empty()) continue;
        forms.insert(stem);
        // The flags end at the first space or tab, where other fields may follow. If there is
        // none, the length worked out from npos is huge and substr clamps it to the end of the
        // line.
        const std::string flags = slash == std::string::npos ? "" : line.substr(slash + 1, line.find_first_of(" \t", slash) - slash - 1);
        std::vector<std::u16string> crossing;
        // Suffixes come first: their forms are gathered in crossing for the prefix pass below to
        // build on. A flag with no rule is skipped, as are prefixes, which wait for that pass.
        for (const char f : flags) {
            const auto r = rules.find(f);
            if (r == rules.end() || r->second.prefix) continue;
            apply(stem, r->second, [&](std::u16string w) {
                // The copy has to be taken before the insert, which moves w away.
                if (r->second.cross) crossing.push_back(w);
                forms.insert(std::move(w));
            });
        }
        for (const char f : flags) {
            const auto r = rules.find(f);
            if (r == rules.end() || !r->second.prefix) continue;
            apply(stem, r->second, [&](std::u16string w) { forms.insert(std::move(w)); });
            if (!r->second.cross) continue;
            // The prefix's condition is tested against the whole suffixed form, not the stem. Both
            // sides have agreed by now: crossing holds only forms of suffix rules that allow it,
            // and the line above has dropped prefixes that do not.
            for (const std::u16string& w : crossing) apply(w, r->second, [&](std::u16string x) { forms.insert(std::move(x)); });
        }
    }
    return {forms.begin(), forms.end()};
}

// What official Cyrillic through lacinka and back misses, by what it gives
// back in place of what: the same with and without transit softness, but
// for ńj, which reads as нь (каньяк) where some words have н'.
struct MissClass {
    // A miss is classed by the smallest stretch that differs: Гарсіа coming back as Гарся shares
    // "Гарс" and no ending, which leaves іа turned into я. The counts are via softness first, then
    // via plain lacinka.
    std::u16string_view was, became;
    size_t viaSoftness, viaPlain;
    const char* why;
};
// The counts depend on the installed dictionary and on how DictionaryForms expands it, so a change
// in either can alter them without any change in the converters.
const MissClass kDictionaryMisses[] = {
    {u"ь", u"", 332, 332, "ь before a soft consonant official spelling keeps where no rule tells it (цьце, сьце, мь)"},
    {u"'", u"ь", 106, 0, "н' before a vowel comes back нь (кан'юнктура)"},
    {u"ь", u"'", 99, 99, "зь before е comes back з' (Аркадзьевіч)"},
    {u"іу", u"ю", 64, 64, "і before a vowel reads as softness (калёквіум)"},
    {u"іа", u"я", 54, 54, "і before a vowel reads as softness (Гарсіа)"},
    {u"іо", u"ё", 37, 37, "і before a vowel reads as softness (Эфіопія)"},
    {u"іэ", u"е", 32, 32, "і before э reads as softness (поліэтылен)"},
    {u"ьэ", u"е", 20, 20, "ьэ comes back е (бельэтаж)"},
    {u"йя", u"іа", 11, 11, "йя is jja (Гойя)"},
    {u"цг", u"х", 5, 5, "ц and г are ch (Альцгеймер)"},
    {u"йю", u"іу", 2, 2, "йю is jju (паранойю)"},
    {u"й", u"", 2, 2, "йі is ji (паранойі)"},
    {u"ЛіМ", u"LiM", 1, 1, "a capital after a small letter, no letter only lacinka has"},
    {u"кВт", u"kVt", 1, 1, "a capital after a small letter, no letter only lacinka has"},
    {u"кГц", u"kHc", 1, 1, "a capital after a small letter, no letter only lacinka has"},
    {u"кОм", u"kOm", 1, 1, "a capital after a small letter, no letter only lacinka has"},
};

// Every form of the dictionary, official Cyrillic through lacinka and back:
// at least 99.85% come back, and each miss is of a class above, as many as
// it names, so that any new miss fails.
TEST(StandardRoundTrip, DictionaryFormsComeBackButForTheirClasses) {
    const std::vector<std::u16string> forms = DictionaryForms();
    if (forms.empty()) GTEST_SKIP() << "/usr/share/hunspell/be_BY.{aff,dic} missing (Debian: hunspell-be)";
    // Guards against a dictionary that was read but hardly expanded: the counts below would then
    // be off for a reason that has nothing to do with the converters.
    ASSERT_GT(forms.size(), 600000u) << forms.size();
    std::u16string text;
    // Joining the forms allows one conversion for all of them instead of one each. It gives the
    // same results because no rule sees past a line feed, which LineFeedEndsWhatARuleSees tests.
    for (const std::u16string& w : forms) text += w + u'\n';
    for (const bool softness : {true, false}) {
        const std::u16string latin = ToLatin(text, softness);
        const std::u16string back = ToCyrillic(latin);
        std::map<std::pair<std::u16string, std::u16string>, size_t> found;
        std::string unknown;
        size_t missed = 0;
        // Both results are walked line by line in step with k. Line feeds pass through unchanged,
        // so line k of each text belongs to forms[k].
        for (size_t b = 0, l = 0, k = 0; k < forms.size(); ++k) {
            const std::u16string& w = forms[k];
            const size_t bEnd = back.find(u'\n', b), lEnd = latin.find(u'\n', l);
            const std::u16string_view got = std::u16string_view(back).substr(b, bEnd - b);
            const std::u16string_view lat = std::u16string_view(latin).substr(l, lEnd - l);
            b = bEnd + 1;
            l = lEnd + 1;
            if (got == w) continue;
            ++missed;
            // i is the length of the common start and j that of the common end. The end may use
            // only what the start has left: for "нн" against "н" the start takes 1, so j must stay
            // 0; without that limit the two would overlap and the length cut from got would wrap
            // below zero.
            size_t i = 0, j = 0;
            while (i < std::min(w.size(), got.size()) && w[i] == got[i]) ++i;
            while (j < std::min(w.size(), got.size()) - i && w[w.size() - 1 - j] == got[got.size() - 1 - j]) ++j;
            // The middle that remains is the class of the miss. For кан'юнктура against
            // каньюнктура the start is 3 units and the end 7 of 11, which leaves the apostrophe
            // against ь.
            const std::pair<std::u16string, std::u16string> key{w.substr(i, w.size() - j - i),
                                                                std::u16string(got.substr(i, got.size() - j - i))};
            // The class is looked up at its first occurrence only, so the message shows one sample
            // word for each unknown class instead of thousands of lines.
            if (++found[key] == 1) {
                bool known = false;
                for (const MissClass& m : kDictionaryMisses) known = known || (m.was == key.first && m.became == key.second);
                if (!known) unknown += "\n  " + Describe(w) + " via " + Describe(lat) + " gave " + Describe(got);
            }
        }
        EXPECT_TRUE(unknown.empty()) << "misses of no known class" << (softness ? " (softness)" : "") << ":" << unknown;
        for (const MissClass& m : kDictionaryMisses) {
            const auto f = found.find({std::u16string(m.was), std::u16string(m.became)});
            // Equality, not an upper bound: a rule that brings more words back also fails here
            // until the count in the table is lowered. A class that did not turn up counts as 0,
            // as н' does via plain lacinka.
            EXPECT_EQ(f == found.end() ? 0 : f->second, softness ? m.viaSoftness : m.viaPlain)
                << m.why << (softness ? " (softness)" : "");
        }
        // At most 15 misses in 10000 forms, again in whole numbers. The table's counts add up to
        // 768 with softness and 662 without, while 600000 forms would allow 900.
        EXPECT_LE(missed * 10000, forms.size() * 15) << missed << " of " << forms.size() << " forms missed";
    }
}

// Declared ahead because the stress mark test uses it before its definition among the helpers
// below.
bool IsCyrillicLetter(char16_t c);

// A stress mark after any letter changes nothing but itself: the word
// converts as it does without it (by whichever rules read it), the mark kept.
TEST(StandardProperties, AStressMarkChangesNothingButItself) {
    std::vector<std::u16string_view> cyrillic;
    std::vector<std::u16string_view> latin;
    for (const Example& e : kExamples) {
        cyrillic.push_back(e.cyrillic);
        latin.push_back(e.latin);
    }
    for (const std::u16string_view w : kRoundTripExtra) cyrillic.push_back(w);
    const std::u16string_view kMore[] = {
        u"праз лес, бяз слёз, цераз мост, з ім, без яго", u"ХІХ стагоддзе, суддзя", u"Я І ЎВАЛІЎСЯ", u"расцвітае бясснежны",
        u"калісьці васьмі сядзьце", u"з'ява ад'езд адъ",
    };
    for (const std::u16string_view w : kMore) cyrillic.push_back(w);
    // Puts one acute after the letter at k, converts, then takes the acutes out and compares with
    // the unmarked conversion. They are counted before they are erased, as otherwise a lost or
    // doubled mark would pass. A text that already holds an acute would count two, so none may be
    // in the lists above.
    const auto check = [](std::u16string_view text, size_t k, std::u16string (*convert)(std::u16string_view, bool),
                          bool flag) {
        std::u16string marked(text);
        marked.insert(k + 1, 1, u'\u0301');
        std::u16string got = convert(marked, flag);
        const size_t marks = static_cast<size_t>(std::count(got.begin(), got.end(), u'\u0301'));
        got.erase(std::remove(got.begin(), got.end(), u'\u0301'), got.end());
        EXPECT_TRUE(marks == 1 && got == convert(text, flag))
            << Describe(marked) << (flag ? " (flag)" : "") << " gave " << Describe(convert(marked, flag)) << ", plain "
            << Describe(convert(text, flag));
    };
    for (const std::u16string_view text : cyrillic) {
        for (size_t k = 0; k < text.size(); ++k) {
            // Spaces, hyphens and apostrophes are passed over, since a mark after one of them is
            // not on a letter.
            if (!IsCyrillicLetter(text[k])) continue;
            for (const bool softness : {false, true}) check(text, k, ToLatin, softness);
        }
    }
    // In lacinka an acute after a consonant makes a letter (s and it are ś):
    // a stress mark stands after a vowel.
    for (const std::u16string_view text : latin) {
        for (size_t k = 0; k < text.size(); ++k) {
            if (std::u16string_view(u"aeiouyAEIOUY").find(text[k]) == std::u16string_view::npos) continue;
            for (const bool classical : {false, true}) check(text, k, ToCyrillic, classical);
        }
    }
}

// ---------------------------------------------------------------------------
// Properties over generated texts.

using Convert = std::u16string (*)(std::u16string_view);
// Binds the flag into the function, so the property tests can loop over all four conversions
// without knowing what the flag means in each.
struct Direction {
    Convert convert;
    const char* name;
};
// The lambdas capture nothing, which is what lets them convert to plain function pointers. kWorst
// refers to these entries by index, so their order matters.
const Direction kDirections[] = {
    {[](std::u16string_view in) { return ToLatin(in, true); }, "Cyr2Lat softness"},
    {[](std::u16string_view in) { return ToLatin(in, false); }, "Cyr2Lat plain"},
    {[](std::u16string_view in) { return ToCyrillic(in, false); }, "Lat2Cyr official"},
    {[](std::u16string_view in) { return ToCyrillic(in, true); }, "Lat2Cyr classical"},
};

// Seeds run from 1 to this number and are printed on failure, so a failing text can be made again.
// The distributions are not fixed by the C++ standard: a seed gives the same text only with the
// same standard library.
constexpr uint32_t kSeeds = 3000;

// Text over the letters both ways, with what the rules look at around them.
std::u16string Mixed(std::mt19937& rng, size_t maxLength) {
    static const std::u16string_view kPieces[] = {
        u"абвгґдеёжзійклмнопрстуўфхцчшщъыьэюяи", u"АБВГҐДЕЁЖЗІЙКЛМНОПРСТУЎФХЦЧШЩЪЫЬЭЮЯИ",
        u"abcćčdefghijklłmnńoprsśštuŭvyzźž", u"ABCĆČDEFGHIJKLŁMNŃOPRSŚŠTUŬVYZŹŽ",
        u"'’ʼ   \t\u00A0\n\n\r-.,@:/w1", u"\u0301\u0306\u0483\u200D",
    };
    std::uniform_int_distribution<size_t> length(0, maxLength);
    // The upper bound is inclusive, so the draw has one value more than there are pieces. That
    // value stands for the character outside the BMP, which takes two units and could be split by
    // a draw of single units.
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces));
    std::u16string s;
    // The two-unit character can take the text one unit past n, so maxLength is not a strict
    // limit.
    for (const size_t n = length(rng); s.size() < n;) {
        const size_t p = piece(rng);
        if (p == std::size(kPieces)) {
            s += u"\U0001F600";
            continue;
        }
        std::uniform_int_distribution<size_t> pick(0, kPieces[p].size() - 1);
        s += kPieces[p][pick(rng)];
    }
    return s;
}

// Any code units but NUL, lone surrogates too, half of them near the letters.
std::u16string AnyUnits(std::mt19937& rng, size_t maxLength) {
    std::uniform_int_distribution<size_t> length(0, maxLength);
    // The range starts at 1 to leave NUL out and ends with the Cyrillic supplement, so about half
    // the units fall among Latin, marks and Cyrillic, where the rules have work to do.
    std::uniform_int_distribution<int> near(1, 0x52F);
    std::uniform_int_distribution<int> anywhere(1, 0xFFFF);
    std::bernoulli_distribution nearLetters(0.5);
    std::u16string s;
    for (size_t n = length(rng); s.size() < n;) {
        s += static_cast<char16_t>(nearLetters(rng) ? near(rng) : anywhere(rng));
    }
    return s;
}

TEST(StandardProperties, NeverLongerThanTwiceTheInput) {
    for (const Direction& d : kDirections) {
        for (const std::u16string_view in : {u"щщщ", u"ЯЯЯ", u"ś l l", u"Ś L L", u"bja", u"ź jija"}) {
            ASSERT_LE(d.convert(in).size(), 2 * in.size()) << d.name << " " << Describe(in);
        }
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            std::mt19937 rng(seed);
            // Both generators draw from the same rng, and the elements of a braced list are
            // evaluated from left to right, so the seed fixes both texts.
            for (const std::u16string& in : {Mixed(rng, 40), AnyUnits(rng, 40)}) {
                const std::u16string out = d.convert(in);
                ASSERT_LE(out.size(), 2 * in.size()) << d.name << " seed " << seed << " " << Describe(in);
            }
        }
    }
    struct Worst {
        const Direction& direction;
        std::u16string_view in;
    };
    // Inputs in which each letter becomes two: щщщ gives ščščšč, 3 units to 6, and ćlćl gives
    // цьльцьль, 4 to 8. They reach the bound exactly, which shows that room for less than twice
    // the input would not do.
    const Worst kWorst[] = {
        {kDirections[0], u"щщщ"}, {kDirections[1], u"ЯЯЯ"},  {kDirections[0], u"ЩЯХЮЁЕ"},
        {kDirections[2], u"ćlćl"}, {kDirections[3], u"śśś"}, {kDirections[3], u"lll"},
    };
    for (const Worst& w : kWorst) {
        const std::u16string out = w.direction.convert(w.in);
        EXPECT_EQ(out.size(), 2 * w.in.size()) << w.direction.name << " " << Describe(w.in) << " gave "
                                               << Describe(out);
    }
}

// Callers cut a text after each line feed and convert the pieces on their own.
TEST(StandardProperties, LineFeedEndsWhatARuleSees) {
    for (const Direction& d : kDirections) {
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            std::mt19937 rng(seed);
            for (const std::u16string& in : {Mixed(rng, 60), AnyUnits(rng, 60)}) {
                std::u16string pieces;
                for (size_t begin = 0; begin < in.size();) {
                    const size_t lf = in.find(u'\n', begin);
                    // Each piece keeps its own line feed, and the last one may have none. The
                    // joined pieces must equal the whole conversion, so neither softness nor the
                    // case of a one-letter word may depend on another line.
                    const size_t end = lf == std::u16string::npos ? in.size() : lf + 1;
                    pieces += d.convert(std::u16string_view(in).substr(begin, end - begin));
                    begin = end;
                }
                ASSERT_EQ(d.convert(in), pieces) << d.name << " seed " << seed << " " << Describe(in);
            }
        }
    }
}

TEST(StandardProperties, AppendsToWhatIsThere) {
    std::u16string out = u"x\n";
    // The second call finds "siamja" at the end of out, with no space or line feed between. Its
    // result must be the same as with an empty string: what is already there is no context for the
    // rules.
    StandardCyr2Lat(u"сям'я", out, {});
    StandardLat2Cyr(u"siamja", out, {});
    EXPECT_EQ(out, u"x\nsiamjaсям'я") << Describe(out);
}

// The gap from 0x0482 to 0x0489 holds the thousands sign and combining marks, which are not
// letters and must pass through conversion unchanged.
bool IsCyrillicLetter(char16_t c) { return c >= 0x0400 && c <= 0x052F && !(c >= 0x0482 && c <= 0x0489); }
// 0x00D7 and 0x00F7 are the multiplication and division signs, which sit in the middle of the
// accented Latin letters.
bool IsLatinLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 &&
                                                                     c != 0x00F7);
}

// Letters of one script among characters that are not letters (no
// apostrophes: those are the rules' business).
std::u16string LettersAmongOthers(std::mt19937& rng, std::u16string_view letters) {
    // The last units matter most: marks that may or may not join the letter before them, an
    // invisible joiner, and letters of scripts that neither direction converts.
    static const std::u16string_view kOthers = u" \t\n\r0123456789.,;!?-–«»()\u0301\u0306\u0483\u200D\u4E2D\u03A9";
    std::uniform_int_distribution<size_t> length(0, 40);
    std::bernoulli_distribution letter(0.6);
    std::bernoulli_distribution astral(0.05);
    std::uniform_int_distribution<size_t> pickLetter(0, letters.size() - 1);
    std::uniform_int_distribution<size_t> pickOther(0, kOthers.size() - 1);
    std::u16string s;
    for (const size_t n = length(rng); s.size() < n;) {
        if (astral(rng)) {
            s += u"\U0001D400";
        } else {
            s += letter(rng) ? letters[pickLetter(rng)] : kOthers[pickOther(rng)];
        }
    }
    return s;
}

// A mark that makes one letter with the letter before it (и and the breve,
// s and the acute) belongs to the letter in what is read.
bool Composes(char16_t letter, char16_t mark) {
    // The letters differ by mark: the acute makes letters only from Latin ones, the diaeresis only
    // from Cyrillic е, the breve from Latin u and from Cyrillic у and и. Any other mark gets an
    // empty list and so composes with nothing.
    const std::u16string_view with = mark == 0x0301   ? u"cnszlCNSZL"
                                     : mark == 0x030C ? u"cszCSZ"
                                     : mark == 0x0306 ? u"uUиуИУ"
                                     : mark == 0x0308 ? u"еЕ"
                                                      : u"";
    return with.find(letter) != std::u16string_view::npos;
}

// Reduces a text to what conversion must leave alone. The ASCII apostrophe is dropped as well,
// since the rules write and absorb it. With read set, for the source side, a mark that forms a
// letter with the unit before it is dropped too: у with a breve comes out as ŭ and leaves no mark
// behind.
std::u16string WithoutLetters(std::u16string_view s, bool read = false) {
    std::u16string kept;
    for (size_t k = 0; k < s.size(); ++k) {
        const char16_t c = s[k];
        if (read && k > 0 && Composes(s[k - 1], c)) continue;
        if (!IsCyrillicLetter(c) && !IsLatinLetter(c) && c != u'\'') kept += c;
    }
    return kept;
}

// Whatever is not a letter comes out as it went in and in the same order;
// every Belarusian letter is converted.
TEST(StandardProperties, OnlyLettersChange) {
    constexpr std::u16string_view kBelarusian = u"абвгґдеёжзійклмнопрстуўфхцчшыьэюяАБВГҐДЕЁЖЗІЙКЛМНОПРСТУЎФХЦЧШЫЬЭЮЯ";
    // Small lacinka only: a capital after a small letter would leave the word alone.
    constexpr std::u16string_view kLacinka = u"abcćčdefghijklłmnńoprsśštuŭvyzźž";
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(seed);
        const std::u16string cyr = LettersAmongOthers(rng, kBelarusian);
        // No letter typed as two units: whether one is read as a letter
        // depends on the rest of its word (the tables cover them).
        std::u16string lat = LettersAmongOthers(rng, kLacinka);
        for (size_t k = 1; k < lat.size(); ++k) {
            if (Composes(lat[k - 1], lat[k])) lat.erase(k, 1);
        }
        for (const bool flag : {false, true}) {
            const std::u16string toLat = ToLatin(cyr, flag);
            // Two checks together: the characters that are not letters kept their number and
            // order, and no Belarusian letter is left over. The first alone would also pass if the
            // converter did nothing.
            ASSERT_EQ(WithoutLetters(toLat), WithoutLetters(cyr, true)) << "seed " << seed << " " << Describe(cyr);
            ASSERT_EQ(toLat.find_first_of(kBelarusian.data(), 0, kBelarusian.size()), std::u16string::npos)
                << "seed " << seed << " " << Describe(cyr) << " gave " << Describe(toLat);
            const std::u16string toCyr = ToCyrillic(lat, flag);
            ASSERT_EQ(WithoutLetters(toCyr), WithoutLetters(lat)) << "seed " << seed << " " << Describe(lat);
        }
    }
}

TEST(StandardProperties, TextWithoutLettersStays) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(seed);
        std::u16string in = AnyUnits(rng, 40);
        for (char16_t& c : in) {
            // IsLatinLetter ends at 0x024F, so the later block of accented Latin letters is named
            // here. Replacing a letter with # rather than erasing it keeps the text's length and
            // the places of the units around it.
            if (IsCyrillicLetter(c) || IsLatinLetter(c) || (c >= 0x1E00 && c <= 0x1EFF)) c = u'#';
        }
        for (const Direction& d : kDirections) {
            ASSERT_EQ(d.convert(in), in) << d.name << " seed " << seed << " " << Describe(in);
        }
    }
}

// Runs no rule touches (ASCII in Cyrillic text, Cyrillic in lacinka) go
// in blocks on a vector path: one unit that ends such a run, at every
// offset of a long one, must give what the scalar path gives.
TEST(StandardProperties, LongRunsEndWhereTheScalarPathEndsThem) {
    // The unit fills a run that the given direction has no rule for; each breaker in turn replaces
    // one unit of it. The breakers include letters to convert, a mark, an apostrophe and a line
    // feed.
    struct Run {
        std::u16string_view unit, breakers;
        std::u16string (*convert)(std::u16string_view, bool);
    };
    const Run runs[] = {
        {u"a", u"щЯ\u00e9\u0301\u2019\n", ToLatin},
        {u"ж", u"lŁa\u20ac\u0301'\n", ToCyrillic},
    };
    for (const Run& r : runs) {
        for (const char16_t breaker : r.breakers) {
            for (size_t at = 0; at < 70; ++at) {
                // The words on both sides mix the two scripts, so either direction has something
                // to convert before and after the run, and an error in leaving or resuming the run
                // shows in the text behind it.
                std::u16string text = u"сям'я, Biełaruś ";
                for (size_t k = 0; k < 70; ++k) text += k == at ? std::u16string(1, breaker) : std::u16string(r.unit);
                text += u" снег śnieh";
                // The path is a setting that outlives the call, so it is saved first and put back
                // before the second conversion. Otherwise both results would come from the scalar
                // path, and so would those of later tests. Where the active path is already the
                // scalar one, the two conversions are the same.
                const KernelPath path = ActiveKernelPath();
                ForceKernelPath(KernelPath::Scalar);
                const std::u16string want = r.convert(text, false);
                ForceKernelPath(path);
                EXPECT_EQ(r.convert(text, false), want) << Describe(text);
            }
        }
    }
}

TEST(StandardProperties, TheFaceCopiesAStartWithNoCyrillicLetterAndConvertsTheRest) {
    // The face leaves a start with no Cyrillic letter as it is and converts
    // from the first one: the result is the rules' own, with that start of
    // any length and in any buffer alignment, whatever stands after it (a
    // one-letter capital word takes the case of a longer word in that start).
    const std::u16string_view tails[] = {u"Я ведаю сям'ю", u"\u00e9 снег", u"’я", u"ЁН", u"\u0501я", u"@пошта.бел"};
    const std::u16string_view fills[] = {u"ABC DEF ", u"x'y 12, "};
    const RuleSet standard{true};
    for (const std::u16string_view fill : fills) {
        for (const std::u16string_view tail : tails) {
            // The length of the start runs from 0 to 100, and the shift of the buffer goes with it
            // from 0 to 15, so the first Cyrillic letter falls at many different places relative
            // to aligned memory.
            for (size_t at = 0; at <= 100; ++at) {
                std::u16string in;
                while (in.size() < at) in += fill;
                // The loop above overshoots by whole fills; cutting to exactly at units puts the
                // tail right behind any character of the fill, even in the middle of a word.
                in.resize(at);
                in += tail;
                const std::u16string want = ToLatin(in);
                TextConverter tc;
                ASSERT_EQ(ConvertShifted(tc, Conversion::Cyr2Lat, in, at % 16, standard), want) << Describe(in);
                // The result must also stand in the converter's own work buffer, not just in what
                // the call returned.
                ASSERT_EQ(tc.work, want) << Describe(in);
            }
        }
    }
    // Such a text alone is its own result.
    std::u16string plain;
    for (size_t k = 0; plain.size() < 150; ++k) plain += fills[k % 2];
    ExpectOwnResult(Conversion::Cyr2Lat, plain + u"\u00ab\u2014", standard, "no Cyrillic letter");
}

// Long texts: a repeated sentence, a word of one long softness chain, and a
// line of one-letter words, converted whole (for correctness, not speed).
TEST(StandardProperties, LongTexts) {
    constexpr size_t kRepeats = 50000;  // about 2 MB of text
    const std::u16string_view cyr = u"Беларусь, сям'я, снег; з вераю Я ЁН.\n";
    const std::u16string_view lat = u"Biełaruś, siamja, śnieh; ź vieraju JA JON.\n";
    const std::u16string_view back = u"Беларусь, сям'я, снег; з вераю Я ЁН.\n";
    std::u16string cyrText, latText, backText;
    for (size_t k = 0; k < kRepeats; ++k) {
        cyrText += cyr;
        latText += lat;
        backText += back;
    }
    // Compared inside EXPECT_TRUE so that a failure does not print both texts of nearly two
    // million units.
    EXPECT_TRUE(ToLatin(cyrText) == latText);
    EXPECT_TRUE(ToCyrillic(latText) == backText);

    constexpr size_t kChain = 1000000;
    // Each с is soft only because the letter after it is, down to н before е, so the first letter
    // depends on one a million units further on. Recursion for each letter would run out of stack
    // here, and a fresh scan from each letter would take quadratic time.
    const std::u16string chain = std::u16string(kChain, u'с') + u"нег";
    EXPECT_TRUE(ToLatin(chain) == std::u16string(kChain, u'ś') + u"nieh");
    // Officially none of this softness is written, so the bare chain comes back. The classical
    // result below writes сь for each ś and is twice as long.
    EXPECT_TRUE(ToCyrillic(std::u16string(kChain, u'ś') + u"nieh") == chain);
    std::u16string classicalChain;
    for (size_t k = 0; k < kChain; ++k) classicalChain += u"сь";
    EXPECT_TRUE(ToCyrillic(std::u16string(kChain, u'ś') + u"nieh", true) == classicalChain + u"нег");

    std::u16string ones, onesLatin;
    // No word on this line is longer than one letter, so each Я looks in vain for a neighbour to
    // take its case from and becomes Ja. Half a million such words make a search along the whole
    // line from each of them far too slow.
    for (size_t k = 0; k < kChain / 2; ++k) {
        ones += u"Я ";
        onesLatin += u"Ja ";
    }
    EXPECT_TRUE(ToLatin(ones) == onesLatin);
}

}  // namespace
