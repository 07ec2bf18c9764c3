// The frame the three conversions share: capacity, empty text, state between
// calls, and the fast frame against the literal insert/erase frame.
#include "TableTests.h"
#include "EngineTestSupport.h"

#include <algorithm>
#include <vector>

namespace {

// For each conversion, a text whose result is longer than the text itself.
struct Growing {
    Conversion conv;
    std::u16string in;
    std::u16string out;
};
const Growing kGrowing[] = {
    {Conversion::Cyr2Lat, u"хата і шчасце", u"chata i ščascie"},
    {Conversion::Lat2Cyr, u"Ćma ĆMA", u"Цьма ЦЬМА"},
    {Conversion::Cyr2Tra, u"Я ведаю", u"Ja viedaju"},
};

TEST(Frame, ResultOfCapacityMinusOneCharactersIsWrittenWithItsNul) {
    for (const Growing& g : kGrowing) {
        SCOPED_TRACE(Describe(g.in));
        std::vector<char16_t> buffer(g.out.size() + 1, u'#');
        std::copy(g.in.begin(), g.in.end(), buffer.begin());
        buffer[g.in.size()] = u'\0';
        TextConverter tc;
        Convert(tc, g.conv, buffer.data(), static_cast<uint32_t>(buffer.size()));
        EXPECT_EQ(std::u16string(buffer.begin(), buffer.end() - 1), g.out);
        EXPECT_EQ(buffer.back(), u'\0');
    }
}

TEST(Frame, ResultOfCapacityCharactersLeavesTheBufferByteForByte) {
    for (const Growing& g : kGrowing) {
        for (size_t capacity : {g.out.size(), g.in.size() + 1, size_t{1}, size_t{0}}) {
            SCOPED_TRACE(Describe(g.in) + " capacity " + std::to_string(capacity));
            // Room beyond the stated capacity shows any write past it.
            std::vector<char16_t> buffer(g.out.size() + 4, u'#');
            std::copy(g.in.begin(), g.in.end(), buffer.begin());
            buffer[g.in.size()] = u'\0';
            const std::vector<char16_t> before = buffer;
            TextConverter tc;
            Convert(tc, g.conv, buffer.data(), static_cast<uint32_t>(capacity));
            EXPECT_EQ(buffer, before);
            EXPECT_EQ(tc.work, g.out) << "work holds the result even when it does not fit";
        }
    }
}

TEST(Frame, WorkHoldsAWholeLongResultWhateverTheCapacity) {
    // The output room starts at the caller's capacity and has to grow.
    std::u16string in;
    while (in.size() < 20000) in += u"Шчасце яе, хлеб і соль. ";
    for (const NamedConversion& c : kAllConversions) {
        SCOPED_TRACE(c.name);
        const std::u16string want = Convert(c.conv, in);
        for (uint32_t capacity : {0u, 1u, 17u, static_cast<uint32_t>(in.size() + 1)}) {
            std::u16string buffer = in;  // its NUL is the string's own
            TextConverter tc;
            Convert(tc, c.conv, buffer.data(), capacity);
            EXPECT_EQ(tc.work, want) << "capacity " << capacity;
        }
    }
}

TEST(Frame, AHugeStatedCapacityCostsNoMemory) {
    // The room follows the text, not what the caller says the buffer holds.
    for (const NamedConversion& c : kAllConversions) {
        SCOPED_TRACE(c.name);
        std::u16string buffer = u"Шчасце";
        buffer.resize(2 * buffer.size() + 1);
        TextConverter tc;
        Convert(tc, c.conv, buffer.data(), UINT32_MAX);
        EXPECT_EQ(std::u16string(buffer.c_str()), Convert(c.conv, u"Шчасце"));
        EXPECT_LT(tc.work.capacity(), size_t{1} << 17);
    }
}

TEST(Frame, DoublingEveryCharacterNeedsTwiceTheInputPlusOne) {
    // The largest results: every character gives two.
    const Growing doubling[] = {
        {Conversion::Cyr2Lat, u"я", u"ja"},
        {Conversion::Cyr2Lat, u"яхщ", u"jachšč"},
        {Conversion::Lat2Cyr, u"ć", u"ць"},
        {Conversion::Cyr2Tra, u"щ", u"sc"},
    };
    for (const Growing& g : doubling) {
        SCOPED_TRACE(Describe(g.in));
        std::vector<char16_t> buffer(2 * g.in.size() + 1, u'\0');
        std::copy(g.in.begin(), g.in.end(), buffer.begin());
        TextConverter tc;
        Convert(tc, g.conv, buffer.data(), static_cast<uint32_t>(2 * g.in.size()));
        EXPECT_EQ(std::u16string(buffer.data()), g.in) << "2n units cannot hold 2n and a NUL";
        Convert(tc, g.conv, buffer.data(), static_cast<uint32_t>(2 * g.in.size() + 1));
        EXPECT_EQ(std::u16string(buffer.data()), g.out);
    }
}

TEST(Frame, EmptyTextWritesOneNulWhenThereIsRoom) {
    for (const NamedConversion& c : kAllConversions) {
        SCOPED_TRACE(c.name);
        TextConverter tc;
        char16_t buffer[2] = {u'\0', u'#'};
        Convert(tc, c.conv, buffer, 1);
        EXPECT_EQ(buffer[0], u'\0');
        EXPECT_EQ(buffer[1], u'#');
        EXPECT_TRUE(tc.work.empty());
    }
}

TEST(Frame, TextAfterTheFirstNulIsNeitherReadNorWritten) {
    for (const NamedConversion& c : kAllConversions) {
        SCOPED_TRACE(c.name);
        TextConverter tc;
        char16_t buffer[] = {u'б', u'\0', u'я', u'ć', u'\0', u'\0', u'\0'};
        Convert(tc, c.conv, buffer, 7);
        EXPECT_EQ(buffer[1], u'\0');
        EXPECT_EQ(buffer[2], u'я');
        EXPECT_EQ(buffer[3], u'ć');
        EXPECT_EQ(tc.work.size(), 1u);
    }
}

TEST(Frame, CallsOnOneObjectEqualCallsOnFreshObjects) {
    // Texts whose last letter sets a flag, then texts that would see it.
    const std::u16string texts[] = {u"Ćma", u"ĆMA", u"ХЯ", u"Я", u"мал", u"ЛЁН", u"Ć", u"ае", u"е", u"L"};
    TextConverter shared;
    for (uint32_t round = 0; round < 3; ++round) {
        for (const NamedConversion& c : kAllConversions) {
            for (const std::u16string& t : texts) {
                SCOPED_TRACE(std::string(c.name) + " " + Describe(t));
                EXPECT_EQ(Convert(shared, c.conv, t), Convert(c.conv, t));
                EXPECT_EQ(shared.hardL | shared.nextLower | shared.prevVowel, 0);
            }
        }
    }
}

TEST(Frame, GeneratedTextsAgreeWithTheLiteralFrame) {
    TextConverter fast;
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
        const std::u16string in = RandomText(seed, seed % 50 == 0 ? 400 : 24);
        for (const NamedConversion& c : kAllConversions) {
            ASSERT_EQ(Convert(fast, c.conv, in), c.literal(in)) << c.name << " seed " << seed;
        }
    }
}

TEST(Frame, TableTestsAgreeWithTheirTablesForEveryUnit) {
    // The tests answer from indexes built from the tables; a walk over the
    // object's own table is what they stand for.
    TextConverter tc;
    auto walk = [](const char16_t* table, size_t size, char16_t c) {
        return std::find(table, table + size, c) != table + size;
    };
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const auto c = static_cast<char16_t>(u);
        ASSERT_EQ(tc.InCyrLower(c), walk(tc.cyrLower, 35, c)) << u;
        ASSERT_EQ(tc.InLatLower(c), walk(tc.latLower, 31, c)) << u;
        ASSERT_EQ(tc.InLatVowels(c), walk(tc.latVowels, 6, c)) << u;
        ASSERT_EQ(tc.InHardLNextLower(c), walk(tc.hardLNextLower, 35, c)) << u;
        ASSERT_EQ(tc.InHardLNext(c), walk(tc.hardLNextLower, 35, c) || walk(tc.hardLNextUpper, 30, c)) << u;
    }
}

// The walk answers most characters from a table derived by probing each
// rule with every character after it below U+0480 and one stand-in for all
// the others, and copies every unit from U+0480 up without a rule. Both hold
// only while every rule is a pure function of its neighbours that treats
// those units alike: each letter is checked here with every unit after it.
class QuickPath : public testing::TestWithParam<NamedConversion> {};

// Converts the pieces joined in one call and says which piece, if any,
// came out otherwise than the literal frame makes it alone.
std::string FirstMismatch(const NamedConversion& conv, const std::vector<std::u16string>& pieces) {
    std::u16string text;
    std::u16string want;
    for (const std::u16string& p : pieces) {
        text += p;
        want += conv.literal(p);
    }
    TextConverter fast;
    if (Convert(fast, conv.conv, text) == want) return "";
    for (const std::u16string& p : pieces) {
        const std::u16string got = Convert(fast, conv.conv, p);
        if (got != conv.literal(p)) return Describe(p) + " gives " + Describe(got);
    }
    return "only joined";
}

TEST_P(QuickPath, EveryCharacterWithEveryUnitAfterItAgreesWithTheLiteralFrame) {
    const NamedConversion& conv = GetParam();
    std::vector<std::u16string> pieces(0x10000);
    for (uint32_t c = 1; c < alphabet::kIndexSpan; ++c) {
        // c, one unit and a line feed, for every unit; then c at the end.
        // Pieces after a line feed are independent, so the whole text must
        // be the pieces done one by one.
        for (uint32_t a = 1; a <= 0xFFFF; ++a) {
            pieces[a - 1] = {static_cast<char16_t>(c), static_cast<char16_t>(a), u'\n'};
        }
        pieces.back() = std::u16string(1, static_cast<char16_t>(c));
        const std::string mismatch = FirstMismatch(conv, pieces);
        ASSERT_EQ(mismatch, "") << conv.name << " U+" << std::hex << c;
    }
}

TEST_P(QuickPath, UnitsFromU0480UpHaveNoRuleWhateverSurroundsThem) {
    const NamedConversion& conv = GetParam();
    // Neighbours that make rules look hardest: letters with context rules
    // of both alphabets, a start, a vowel.
    const std::u16string neighbours = u"\n лЛяЯзЗхХеЕьЬlLcCiIjJśŚa";
    std::vector<std::u16string> pieces;
    for (const char16_t n : neighbours) {
        pieces.clear();
        for (uint32_t c = alphabet::kIndexSpan; c <= 0xFFFF; ++c) {
            pieces.push_back({n, static_cast<char16_t>(c), n == u'\n' ? u'я' : n, u'\n'});
        }
        ASSERT_EQ(FirstMismatch(conv, pieces), "") << conv.name << " beside " << Describe(std::u16string(1, n));
    }
}

INSTANTIATE_TEST_SUITE_P(Conversions, QuickPath, testing::ValuesIn(kAllConversions),
                         [](const testing::TestParamInfo<NamedConversion>& info) { return info.param.name; });

}  // namespace

namespace {

// The face's capacity promise for every kind of call, at every capacity: a
// result that fits is written with its NUL and nothing after it; one that
// does not fit leaves the buffer as it was, Lat2Tra's Cyrillic step too.
TEST(Face, EveryCallKeepsTheCapacityPromise) {
    const RuleSet basic;
    const RuleSet standard{true, true, false};
    const struct {
        Conversion conv;
        RuleSet rules;
        std::u16string in, want;
    } kCases[] = {
        {Conversion::Cyr2Lat, standard, u"Я люблю сваю краіну", u"Ja lublu svaju krainu"},
        {Conversion::Lat2Tra, basic, u"ćб", u"c'b"},
        {Conversion::Lat2Tra, basic, u"Ćma i ćma", u"C'ma i c'ma"},
        {Conversion::Lat2Tra, standard, u"Śnieh i ćma", u"Snieh i c'ma"},
    };
    for (const auto& c : kCases) {
        for (size_t capacity = 1; capacity <= c.want.size() + 1; ++capacity) {
            std::vector<char16_t> buffer(Growth(c.conv) * c.in.size() + 1, u'#');
            std::copy(c.in.begin(), c.in.end(), buffer.begin());
            buffer[c.in.size()] = u'\0';
            const std::vector<char16_t> before = buffer;
            TextConverter tc;
            const size_t m = Convert(tc, c.conv, buffer.data(), static_cast<uint32_t>(capacity), c.rules);
            if (capacity > c.want.size()) {
                EXPECT_EQ(std::u16string(buffer.data(), m), c.want);
                EXPECT_EQ(buffer[m], u'\0');
                EXPECT_TRUE(std::equal(buffer.begin() + m + 1, buffer.end(), before.begin() + m + 1));
            } else {
                EXPECT_EQ(buffer, before) << Describe(c.in) << " at capacity " << capacity
                                          << ": a result that does not fit leaves the buffer";
                EXPECT_EQ(m, c.in.size());
            }
        }
    }
}

TEST(Face, RuleSetsChooseTheRules) {
    struct Case {
        Conversion conv;
        RuleSet rules;
        std::u16string in, want;
        const char* why;
    };
    const Case cases[] = {
        {Conversion::Cyr2Lat, {}, u"Я люблю", u"Ja łiubłiu", "the basic rules by default"},
        {Conversion::Cyr2Lat, {true, true, false}, u"снег", u"śnieh", "standard, with transit softness"},
        {Conversion::Cyr2Lat, {true, false, false}, u"снег", u"snieh", "standard, without"},
        {Conversion::Lat2Cyr, {true, true, false}, u"Biełaruś, siamja, śnieh", u"Беларусь, сям'я, снег", "official"},
        {Conversion::Lat2Cyr, {true, true, true}, u"śnieh", u"сьнег", "classical"},
        {Conversion::Lat2Tra, {true, true, false}, u"siamja", u"siam'ia", "standard lacinka read, then transliterated"},
        {Conversion::Cyr2Tra, {true, false, true}, u"Я ведаю", u"Ja viedaju", "one rule set for Cyr2Tra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<char16_t> buffer(Growth(c.conv) * c.in.size() + 1, u'\0');
        std::copy(c.in.begin(), c.in.end(), buffer.begin());
        TextConverter tc;
        const size_t m = Convert(tc, c.conv, buffer.data(), static_cast<uint32_t>(buffer.size()), c.rules);
        EXPECT_EQ(std::u16string(buffer.data(), m), c.want);
    }
}

}  // namespace
