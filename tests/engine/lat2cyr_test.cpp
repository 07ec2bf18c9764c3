// Lacinka to Cyrillic.
#include "EngineTestSupport.h"

namespace {

// Pins the basic lacinka-to-Cyrillic rules row by row, then checks what single rows cannot show:
// no state left between calls on one TextConverter, Cyrillic passed through, a second pass that
// changes nothing, and words sent through lacinka and back. Case rows serve two tests. In
// LetterRules the input is lacinka and the expected text Cyrillic; in KnownLosses both are
// Cyrillic, and the lacinka between them is computed on the way and shown when a row fails.
struct Case {
    std::u16string in;
    std::u16string want;
    // Reaches the failure message through SCOPED_TRACE, so it should tell the row apart from its
    // neighbours.
    const char* why;
};

// Many rows are near twins that differ in the case of one letter, to hold both sides of a
// condition: jana gives яна but jAna gives йАна, and Ie gives Е but iE gives іЭ. When a rule
// changes, check the twin as well as the row that fails.
const Case kCases[] = {
    {u"biełaruski", u"беларускі", "ie merges to е; ł is the hard л"},
    {u"bielaruski", u"белярускі", "l before a vowel is soft"},
    {u"Biełaruś", u"Беларусь", "ś at the end gives сь"},
    {u"BIEŁARUŚ", u"БЕЛАРУСЬ", "capital Ś at the end gives СЬ"},
    {u"Ćma", u"Цьма", "title case: small soft sign"},
    {u"ĆMA", u"ЦЬМА", "all capitals: capital soft sign"},
    {u"Ćma ĆMA", u"Цьма ЦЬМА", "the test is made again for the second Ć"},
    {u"ĆA", u"ЦЬА", "a capital A is not small"},
    {u"Ćz", u"ЦЬз", "z is not a lacinka letter"},
    {u"Ć", u"ЦЬ", "the end of the text is not small"},
    {u"Ńa Śa Źa ńa śa źa ćA", u"Ньа Сьа Зьа ньа сьа зьа цьА", "each soft consonant; after a small one always ь"},
    {u"Chata", u"Хата", "Ch merges"},
    {u"CHATA", u"ХАТА", "CH merges"},
    {u"chata", u"хата", "ch merges"},
    {u"cHata", u"хата", "cH merges too"},
    {u"Cata", u"Цата", "C alone is ц"},
    {u"Jana", u"Яна", "J with a small vowel"},
    {u"JANA", u"ЯНА", "J with a capital vowel"},
    {u"jana", u"яна", "j with a small vowel"},
    {u"jAna", u"йАна", "small j does not merge with a capital"},
    {u"Ianka", u"Янка", "I merges like J"},
    {u"iA", u"іА", "small i does not merge with a capital"},
    {u"ie", u"е", "ie"},
    {u"Ie", u"Е", "Ie"},
    {u"IE", u"Е", "IE"},
    {u"iE", u"іЭ", "iE does not merge"},
    {u"Jo Ju Ja JO JU JA jo ju ja", u"Ё Ю Я Ё Ю Я ё ю я", "each iotated vowel"},
    {u"Lia", u"Ля", "L leaves the i to its own rule"},
    {u"LIA", u"ЛЯ", "the same in capitals"},
    {u"LiA", u"ЛіА", "i before a capital stays і"},
    {u"La LA Le LE Lo LO Lu LU", u"Ля ЛЯ Ле ЛЕ Лё ЛЁ Лю ЛЮ", "L with a vowel keeps each letter's case"},
    {u"la le lo lu", u"ля ле лё лю", "l with a small vowel"},
    {u"l", u"ль", "l alone"},
    {u"L", u"ЛЬ", "L alone"},
    {u"L.", u"ЛЬ.", "L before punctuation"},
    {u"Lk", u"Льк", "L before a small consonant"},
    {u"L k", u"ЛЬ к", "L before a space"},
    {u"l k", u"ль к", "l before a space"},
    {u"LK", u"ЛЬК", "L before a capital consonant"},
    {u"lE", u"льЭ", "small l does not pair with a capital vowel"},
    {u"lI", u"льІ", "nor with a capital I"},
    {u"Ly ly", u"Льы льы", "y is no vowel for l"},
    {u"Lja", u"Лья", "j after L is a consonant"},
    {u"lla", u"льля", "each l decides by the character after it"},
    {u"LLA", u"ЛЬЛЯ", "the same in capitals"},
    {u"Ły", u"Лы", "the hard l takes no soft sign"},
    {u"ŁY", u"ЛЫ", "the same in capitals"},
    {u"dz", u"дз", "no digraph rule"},
    {u"dž", u"дж", "no digraph rule"},
    {u"DŽ", u"ДЖ", "no digraph rule"},
    {u"Hałoŭny", u"Галоўны", "h gives г, ŭ gives ў"},
    {u"Gaz", u"Газ", "g gives г, z gives з"},
    {u"kirylica", u"кірыліца", "i before a consonant"},
    {u"KIRYLICA", u"КІРЫЛІЦА", "the same in capitals"},
    {u"Eŭropa", u"Эўропа", "E gives э"},
    {u"qwx QWX", u"qwx QWX", "letters outside lacinka stay"},
    {u"á ż ň Ä 12,5%", u"á ż ň Ä 12,5%", "marked letters lacinka does not use, digits, punctuation"},
    {u"абв", u"абв", "Cyrillic stays"},
    {u"c\u0301", u"ц\u0301", "a combining accent is not a precomposed ć"},
    {u"", u"", "nothing to convert"},
};

// Expects rather than asserts, so one broken rule shows all the rows it touches in a single run.
TEST(Lat2Cyr, LetterRules) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Convert(Conversion::Lat2Cyr, c.in), c.want);
    }
}

// The order of the calls is the test. Ćma ends with a small letter known to follow Ć; if that
// answer outlived the call, ĆMA would come out with a small soft sign. Lk before L sets the same
// trap for Л, where the end of the text must count as not small.
TEST(Lat2Cyr, NothingCarriesOverBetweenCalls) {
    TextConverter tc;
    EXPECT_EQ(Convert(tc, Conversion::Lat2Cyr, u"Ćma"), u"Цьма");
    EXPECT_EQ(Convert(tc, Conversion::Lat2Cyr, u"ĆMA"), u"ЦЬМА");
    EXPECT_EQ(Convert(tc, Conversion::Lat2Cyr, u"Lk"), u"Льк");
    EXPECT_EQ(Convert(tc, Conversion::Lat2Cyr, u"L"), u"ЛЬ");
}

// The sample must hold no Latin letter. A Latin a or i typed in place of its Cyrillic lookalike
// would be converted and fail the comparison.
TEST(Lat2Cyr, CyrillicTextComesBackUnchanged) {
    const std::u16string text =
        u"Беларуская мова — адна з усходнеславянскіх моў.\r\nЁн сказаў: «Я ведаю!» 1991 г.";
    EXPECT_EQ(Convert(Conversion::Lat2Cyr, text), text);
}

// Holds because a result has no letter left that its own conversion has a rule for. A rule whose
// output is another rule's input would break it.
TEST(Conversions, ConvertingTwiceChangesNothing) {
    TextConverter tc;
    // A structured binding has to name every member, so literal is bound here although the loop
    // compares the conversion with itself.
    for (const auto& [conv, name, literal] : kAllConversions) {
        for (uint32_t seed = 1; seed <= 2000; ++seed) {
            const std::u16string once = Convert(tc, conv, RandomText(seed, 30));
            ASSERT_EQ(Convert(tc, conv, once), once) << name << " seed " << seed;
        }
    }
}

// Words whose letters all have rules that invert cleanly.
const std::u16string kRoundTripWords[] = {
    u"беларуская", u"мова", u"Беларусь", u"БЕЛАРУСЬ", u"Мінск", u"хата", u"Хата",
    u"ХАТА", u"шчасце", u"восень", u"ляльку", u"соль", u"Ёлка", u"ЁЛКА", u"Еўропа",
    u"лес", u"Лес", u"Лёд", u"ЛЁД", u"мае", u"МАЕ", u"аб'ява", u"Янка", u"яя",
    u"цьма", u"Цьма", u"ЦЬМА", u"зялёны", u"сям'я", u"Гомель", u"Магілёў", u"Віцебск",
    u"кірыліца", u"лацінка", u"дзень", u"жыццё", u"пісьменнік", u"Ньютан", u"вучань",
    u"сонца", u"ўсход", u"бульба", u"Радзіма", u"Я", u"ЯК", u"Ёж", u"мал",
};

// For example, шчасце goes out as ščascie, and on the way back ie merges to е. The message prints
// the lacinka, which tells whether the way out or the way back went wrong.
TEST(RoundTrip, CyrillicWordsThroughLacinkaComeBack) {
    TextConverter tc;
    for (const std::u16string& w : kRoundTripWords) {
        const std::u16string lat = Convert(tc, Conversion::Cyr2Lat, w);
        EXPECT_EQ(Convert(tc, Conversion::Lat2Cyr, lat), w) << "via " << Describe(lat);
    }
}

// Words that do not come back, and why: lacinka merges what Cyrillic keeps apart.
const Case kNoRoundTrip[] = {
    {u"Іван", u"Іван", "(control: Belarusian і)"},
    {u"Иван", u"Іван", "Russian и and Belarusian і are both i"},
    {u"щука", u"шчука", "щ is written šč, which reads back as шч"},
    {u"тьма", u"т'ма", "a soft sign after a consonant without a soft form becomes '"},
    {u"мал вы", u"маль вы", "л before a space is written l, and l reads back as soft"},
    {u"Соль!", u"Соль!", "(control: ль before punctuation keeps its sign)"},
    {u"ЛЕС", u"ЛЕС", "(control)"},
    {u"пальё", u"палё", "ль before ё: the soft sign merges into the soft l"},
    {u"Йод", u"Ёд", "й before a vowel is j, and j with a vowel is one iotated letter"},
    {u"піанер", u"пянер", "і before a vowel is i, which merges with it"},
    {u"цг", u"х", "ц then г is c h, which reads back as ch"},
    {u"МАЛ ", u"МАЛЬ ", "Л before a space, as л"},
};

// The expected text is what the rules give today, not the input. A rule change that makes a word
// come back therefore fails here, and the word then belongs in kRoundTripWords. The control rows
// expect their own input and show that the loss comes from the one feature their neighbours vary.
TEST(RoundTrip, KnownLosses) {
    TextConverter tc;
    for (const Case& c : kNoRoundTrip) {
        SCOPED_TRACE(c.why);
        // піанер goes out as pianier, where ia can no longer be told from a softened а, so it
        // returns as пянер.
        const std::u16string lat = Convert(tc, Conversion::Cyr2Lat, c.in);
        EXPECT_EQ(Convert(tc, Conversion::Lat2Cyr, lat), c.want) << "via " << Describe(lat);
    }
}

}  // namespace
