// Properties of the three conversions over generated texts: exactly the
// letters with a rule change, characters outside the BMP and combining marks
// stay whole and in place, and every call keeps the frame's promises.
#include "EngineTestSupport.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

namespace {

struct Named {
    Conversion conv;
    const char* name;
    // Every letter the conversion has a rule for. Cyrillic: all of the
    // alphabet's letters but the hard signs ъ Ъ, which stay. Lacinka: the 31
    // letters and their capitals, and the plain z Z read as з З.
    std::u16string_view ruled;
};
constexpr std::u16string_view kCyrillicRuled =
    u"абвгдеёжзийклмнопрстуўфхцчшщыьэюяіАБВГДЕЁЖЗИЙКЛМНОПРСТУЎФХЦЧШЩЫЬЭЮЯІ";
constexpr std::u16string_view kLacinkaRuled =
    u"abvgdžźijkłlmnńoprsśtuŭfhcćčšyezABVGDŽŹIJKŁLMNŃOPRSŚTUŬFHCĆČŠYEZ";
const Named kConversions[] = {
    {Conversion::Cyr2Lat, "Cyr2Lat", kCyrillicRuled},
    {Conversion::Lat2Cyr, "Lat2Cyr", kLacinkaRuled},
    {Conversion::Cyr2Tra, "Cyr2Tra", kCyrillicRuled},
};

constexpr uint32_t kSeeds = 2000;

// Characters no rule looks at as a letter: NUL aside, any code unit that is
// not in `ruled`. Mostly from U+0001..U+05FF, where the letters and the near
// misses are (the rest of the Cyrillic block, Latin letters with other marks,
// q w x, the other conversion's letters), the rest from anywhere in the BMP,
// lone surrogates included.
std::u16string NoRuleText(uint32_t seed, std::u16string_view ruled, size_t maxLength) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<int> near(1, 0x5FF);
    std::uniform_int_distribution<int> anywhere(1, 0xFFFF);
    std::bernoulli_distribution nearMiss(0.8);
    std::u16string s;
    for (const size_t n = length(rng); s.size() < n;) {
        const auto c = static_cast<char16_t>(nearMiss(rng) ? near(rng) : anywhere(rng));
        if (ruled.find(c) == std::u16string_view::npos) s += c;
    }
    return s;
}

TEST(Properties, TextWithoutALetterThatHasARuleComesBackUnchanged) {
    for (const Named& c : kConversions) {
        TextConverter tc;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            const std::u16string text = NoRuleText(seed, c.ruled, 40);
            ASSERT_EQ(Convert(tc, c.conv, text), text) << c.name << " seed " << seed << " " << Describe(text);
        }
    }
}

TEST(Properties, NoLetterThatHasARuleSurvivesTheConversion) {
    // With the test above: the letters listed are exactly those with a rule.
    for (const Named& c : kConversions) {
        TextConverter tc;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            const std::u16string in = RandomText(seed, 30);
            const std::u16string out = Convert(tc, c.conv, in);
            ASSERT_EQ(out.find_first_of(c.ruled.data(), 0, c.ruled.size()), std::u16string::npos)
                << c.name << " seed " << seed << " " << Describe(in) << " gave " << Describe(out);
        }
    }
}

// Units that belong to the character before them or to a pair, never
// letters: surrogates, combining marks (Cyrillic ones too), variation
// selectors, zero-width joiners.
bool Attached(char16_t c) {
    return (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200C || c == 0x200D;
}

// Generated letters with runs of astral characters and marks between them.
std::u16string TextWithAttachedUnits(uint32_t seed) {
    static const char16_t kMarks[] = {0x0301, 0x0306, 0x0308, 0x030C, 0x0327, 0x036F, 0x0483, 0x0487,
                                      0x0489, 0x1AB0, 0x1DC4, 0x20D7, 0xFE0F, 0xFE20, 0x200D, 0x200C};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> runs(1, 5);
    std::uniform_int_distribution<int> items(1, 3);
    std::uniform_int_distribution<size_t> mark(0, std::size(kMarks) - 1);
    std::uniform_int_distribution<char32_t> astral(0x10000, 0x10FFFF);
    std::bernoulli_distribution pair(0.5);
    std::u16string s;
    for (int r = runs(rng); r > 0; --r) {
        s += RandomText(static_cast<uint32_t>(rng()), 6);
        for (int k = items(rng); k > 0; --k) {
            if (pair(rng)) {
                const char32_t c = astral(rng) - 0x10000;
                s += static_cast<char16_t>(0xD800 + (c >> 10));
                s += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            } else {
                s += kMarks[mark(rng)];
            }
        }
    }
    return s + RandomText(static_cast<uint32_t>(rng()), 6);
}

// What keeping attached units intact and in place means: the letters between
// them convert as they would next to any character without a rule (here #),
// and the attached units come out between those results as they were.
std::u16string WithAttachedUnitsInPlace(TextConverter& tc, Conversion conv, const std::u16string& in) {
    std::u16string want;
    for (size_t i = 0; i < in.size();) {
        size_t j = i;
        while (j < in.size() && Attached(in[j])) ++j;
        want.append(in, i, j - i);
        size_t k = j;
        while (k < in.size() && !Attached(in[k])) ++k;
        if (k > j) {
            const bool first = j == 0;
            const bool last = k == in.size();
            const std::u16string around = (first ? u"" : u"#") + in.substr(j, k - j) + (last ? u"" : u"#");
            const std::u16string out = Convert(tc, conv, around);
            want.append(out, first ? 0 : 1, out.size() - (first ? 0 : 1) - (last ? 0 : 1));
        }
        i = k;
    }
    return want;
}

TEST(Properties, SurrogatePairsAndCombiningMarksStayWholeAndInPlace) {
    for (const Named& c : kConversions) {
        TextConverter tc;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            const std::u16string in = TextWithAttachedUnits(seed);
            const std::u16string want = WithAttachedUnitsInPlace(tc, c.conv, in);
            ASSERT_EQ(Convert(tc, c.conv, in), want) << c.name << " seed " << seed << " " << Describe(in);
        }
    }
}

TEST(Properties, AttachedUnitsAreNeitherLettersNorStarts) {
    struct Case {
        Conversion conv;
        std::u16string in, want;
        const char* why;
    };
    const Case cases[] = {
        {Conversion::Cyr2Lat, u"я\u0301", u"ja\u0301", "the mark follows both letters of я"},
        {Conversion::Cyr2Lat, u"с\u0301ь", u"s\u0301'", "a mark between с and ь keeps the sign from merging"},
        {Conversion::Cyr2Lat, u"л\u0301", u"l\u0301", "л before a mark is not at the end of the text"},
        {Conversion::Cyr2Lat, u"\U0001F600я", u"\U0001F600ia", "a pair before я is no start"},
        {Conversion::Cyr2Lat, u"Х\u0483а", u"CH\u0483a", "a Cyrillic mark is not a small letter"},
        {Conversion::Lat2Cyr, u"c\u0301h", u"ц\u0301г", "a mark keeps c and h apart"},
        {Conversion::Lat2Cyr, u"L\u0301", u"ЛЬ\u0301", "a mark after L is not small"},
        {Conversion::Lat2Cyr, u"\U0001F600ja", u"\U0001F600я", "j and a merge after a pair"},
        {Conversion::Cyr2Tra, u"Я\U0001F600", u"JA\U0001F600", "a pair after Я is not a space"},
        {Conversion::Cyr2Tra, u"\U0001F600е", u"\U0001F600ie", "a pair before е is neither start nor vowel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Convert(c.conv, c.in), c.want) << Describe(c.in);
    }
}

TEST(Properties, EveryCallKeepsTheFramePromises) {
    // One object for every call, in an order the seeds shuffle, against a
    // new object for each.
    TextConverter shared;
    std::mt19937 order(1);
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        const Named& c = kConversions[order() % std::size(kConversions)];
        const std::u16string in = RandomText(seed, 40);
        const std::u16string want = Convert(c.conv, in);
        SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + " " + Describe(in));
        ASSERT_LE(want.size(), 2 * in.size()) << "never longer than twice the input";

        // Exactly room for the result and its NUL: written, and nothing past
        // it. The units past the stated capacity show any stray write.
        std::vector<char16_t> buffer(std::max(in.size(), want.size()) + 4, u'#');
        std::copy(in.begin(), in.end(), buffer.begin());
        buffer[in.size()] = u'\0';
        const std::vector<char16_t> before = buffer;
        Convert(shared, c.conv, buffer.data(), static_cast<uint32_t>(want.size() + 1));
        ASSERT_EQ(std::u16string(buffer.data()), want);
        ASSERT_TRUE(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(want.size() + 1), buffer.end(),
                               before.begin() + static_cast<std::ptrdiff_t>(want.size() + 1)));
        ASSERT_EQ(shared.hardL | shared.nextLower | shared.prevVowel, 0);

        // One unit less: the buffer keeps what it held, byte for byte.
        buffer = before;
        Convert(shared, c.conv, buffer.data(), static_cast<uint32_t>(want.size()));
        ASSERT_EQ(buffer, before);
        ASSERT_EQ(shared.hardL | shared.nextLower | shared.prevVowel, 0);
    }
}

}  // namespace
