// Cyrillic to lacinka, letter by letter.
#include "EngineTestSupport.h"

namespace {

// The unnamed namespace keeps this type apart from the Case in cyr2tra_test.cpp, so the two can be
// linked into one program and changed separately.
struct Case {
    std::u16string in;
    std::u16string want;
    const char* why;
};

// Many rows differ from a neighbour in one condition only, such as "мал" and "мал ", so change
// them together. "Беларусь" shows growth and removal in one word: е becomes two letters, ь
// disappears into ś, and eight units stay eight. Latin a and l in the input rows look like other
// letters on screen; retyping them in Cyrillic would test a different rule.
const Case kCases[] = {
    {u"беларуская мова", u"biełaruskaja mova", "ie after a consonant, hard l before a, ja after a vowel"},
    {u"Беларусь", u"Biełaruś", "с before ь gives ś and the soft sign goes"},
    {u"БЕЛАРУСЬ", u"BIEŁARUŚ", "capitals, Ь absorbed like ь"},
    {u"мае", u"maje", "е after a vowel"},
    {u"МАЕ", u"MAIE", "capital Е has no vowel test"},
    {u"Я і ты", u"Ja i ty", "a space after capital Я counts as small"},
    {u"Я", u"JA", "a capital alone at the end"},
    {u"ЯК", u"JAK", "a word in capitals"},
    {u"Ёлка", u"Jołka", "title case"},
    {u"ЁЛКА", u"JOŁKA", "all capitals"},
    {u"Еўропа", u"Jeŭropa", "Е at the start before a small letter"},
    {u"лес", u"les", "l suppresses the i of е"},
    {u"Лес", u"Lies", "a capital L does not"},
    {u"Лёд", u"Liod", "nor for ё"},
    {u"ЛЁД", u"LOD", "capital L before capital Ё"},
    {u"ляльку", u"łialku", "я is in the hard-l set; ль gives l"},
    {u"соль", u"sol", "final ль"},
    {u"мал", u"mał", "л at the end of the text is hard"},
    {u"мал ", u"mal ", "л before a space is soft"},
    {u"лА", u"lA", "the test for small л looks at small letters only"},
    {u"ЛА", u"ŁA", "capital Л looks at both cases"},
    {u"Ль", u"L", "capital Л with a soft sign"},
    {u"шчасце", u"ščascie", "ш ч ц one letter each"},
    {u"щука", u"ščuka", "щ gives two letters"},
    {u"Щука", u"ŠČuka", "Щ gives two capitals even in title case"},
    {u"хлеб", u"chleb", "х gives ch"},
    {u"Хлеб", u"Chleb", "Х before a small letter"},
    {u"ХЛЕБ", u"CHLEB", "Х before a capital"},
    {u"Х", u"CH", "Х alone"},
    {u"съесть", u"sъiest'", "ъ stays, final ь becomes '"},
    {u"аб'ява", u"ab'iava", "an apostrophe is not a start"},
    {u"Иван", u"Ivan", "capital И"},
    {u"восень", u"vosień", "нь gives ń"},
    {u"зь ЗЬ сЬ Ць", u"ź Ź ś Ć", "either soft sign after either case"},
    {u"тьма", u"t'ma", "a soft sign after т becomes '"},
    {u"\r\nя", u"\r\nja", "a line feed is a start (CR LF lines)"},
    {u"\nЯна", u"\nJana", "a capital after a line feed"},
    {u"\nЕўропа", u"\nJeŭropa", "capital Е after a line feed"},
    {u"\rя", u"\rja", "a carriage return is a start"},
    {u"\tя", u"\tia", "a tab is not a start"},
    {u"\tЯ", u"\tIA", "nor for a capital"},
    {u"яя", u"jaja", "the second я sees a, not the inserted j"},
    {u"aя", u"aja", "an input Latin vowel counts"},
    {u"lя", u"la", "an input Latin l counts"},
    {u"АЁ,ОЮ,aЯ", u"AJO,OJU,aIA", "Ё Ю Я after a capital vowel take J; a small vowel does not count"},
    {u"ЛЮ", u"ŁIU", "Ю makes Л hard"},
    {u"ля", u"łia", "я makes л hard"},
    {u"лЯ", u"lIA", "a small l is no L for a capital vowel"},
    {u"Ёж", u"Jož", "ж gives ž"},
    {u"", u"", "the empty text"},
    {u"Biełaruś 2024!", u"Biełaruś 2024!", "lacinka and digits stay"},
    {u"ЃїґЪ", u"ЃїґЪ", "Cyrillic letters without a rule stay"},
};

TEST(Cyr2Lat, LetterRules) {
    for (const Case& c : kCases) {
        // The trace lasts for one pass of the loop, so a failure is reported with the reason of
        // its own row and no other.
        SCOPED_TRACE(c.why);
        // This overload builds a new TextConverter for each row, so no row depends on the ones
        // before it. The comparison covers the length too, which catches a letter left over after
        // an erase. A mismatch does not end the loop, so one run reports all the failing rows.
        EXPECT_EQ(Convert(Conversion::Cyr2Lat, c.in), c.want);
    }
}

}  // namespace
