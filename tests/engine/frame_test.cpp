// The frame the three conversions share: capacity, empty text, state between
// calls, and the fast frame against the literal insert/erase frame.
#include "Cyr2Lat.h"
#include "Cyr2Tra.h"
#include "EngineTestSupport.h"
#include "Lat2Cyr.h"

#include <vector>

namespace {

// For each conversion, a text whose result is longer than the text itself.
struct Growing {
    Conversion conv;
    std::u16string in;
    std::u16string out;
};
const Growing kGrowing[] = {
    {&TextConverter::Cyr2Lat, u"хата і шчасце", u"chata i ščascie"},
    {&TextConverter::Lat2Cyr, u"Ćma ĆMA", u"Цьма ЦЬМА"},
    {&TextConverter::Cyr2Tra, u"Я ведаю", u"Ja viedaju"},
};

TEST(Frame, ResultOfCapacityMinusOneCharactersIsWrittenWithItsNul) {
    for (const Growing& g : kGrowing) {
        SCOPED_TRACE(Describe(g.in));
        std::vector<char16_t> buffer(g.out.size() + 1, u'#');
        std::copy(g.in.begin(), g.in.end(), buffer.begin());
        buffer[g.in.size()] = u'\0';
        TextConverter tc;
        (tc.*g.conv)(buffer.data(), static_cast<uint32_t>(buffer.size()));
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
            (tc.*g.conv)(buffer.data(), static_cast<uint32_t>(capacity));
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
            (tc.*c.conv)(buffer.data(), capacity);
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
        (tc.*c.conv)(buffer.data(), UINT32_MAX);
        EXPECT_EQ(std::u16string(buffer.c_str()), Convert(c.conv, u"Шчасце"));
        EXPECT_LT(tc.work.capacity(), size_t{1} << 17);
    }
}

TEST(Frame, DoublingEveryCharacterNeedsTwiceTheInputPlusOne) {
    // The largest results: every character gives two.
    const Growing doubling[] = {
        {&TextConverter::Cyr2Lat, u"я", u"ja"},
        {&TextConverter::Cyr2Lat, u"яхщ", u"jachšč"},
        {&TextConverter::Lat2Cyr, u"ć", u"ць"},
        {&TextConverter::Cyr2Tra, u"щ", u"sc"},
    };
    for (const Growing& g : doubling) {
        SCOPED_TRACE(Describe(g.in));
        std::vector<char16_t> buffer(2 * g.in.size() + 1, u'\0');
        std::copy(g.in.begin(), g.in.end(), buffer.begin());
        TextConverter tc;
        (tc.*g.conv)(buffer.data(), static_cast<uint32_t>(2 * g.in.size()));
        EXPECT_EQ(std::u16string(buffer.data()), g.in) << "2n units cannot hold 2n and a NUL";
        (tc.*g.conv)(buffer.data(), static_cast<uint32_t>(2 * g.in.size() + 1));
        EXPECT_EQ(std::u16string(buffer.data()), g.out);
    }
}

TEST(Frame, EmptyTextWritesOneNulWhenThereIsRoom) {
    for (const NamedConversion& c : kAllConversions) {
        SCOPED_TRACE(c.name);
        TextConverter tc;
        char16_t buffer[2] = {u'\0', u'#'};
        (tc.*c.conv)(buffer, 1);
        EXPECT_EQ(buffer[0], u'\0');
        EXPECT_EQ(buffer[1], u'#');
        EXPECT_TRUE(tc.work.empty());
        EXPECT_EQ(tc.pos, 1u) << "the walk ends one past the NUL";
    }
}

TEST(Frame, TextAfterTheFirstNulIsNeitherReadNorWritten) {
    for (const NamedConversion& c : kAllConversions) {
        SCOPED_TRACE(c.name);
        TextConverter tc;
        char16_t buffer[] = {u'б', u'\0', u'я', u'ć', u'\0', u'\0', u'\0'};
        (tc.*c.conv)(buffer, 7);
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
    TextConverter literal;  // its rules driven through the literal frame
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
        const std::u16string in = RandomText(seed, seed % 50 == 0 ? 400 : 24);
        const std::u16string cyr2lat = LiteralFrame(in).Walk([&](LiteralFrame& f) { literal.Cyr2LatLetter(f); });
        const std::u16string lat2cyr = LiteralFrame(in).Walk([&](LiteralFrame& f) { literal.Lat2CyrLetter(f); });
        const std::u16string cyr2tra = LiteralFrame(in).Walk([&](LiteralFrame& f) { literal.Cyr2TraLetter(f); });
        ASSERT_EQ(Convert(fast, &TextConverter::Cyr2Lat, in), cyr2lat) << "seed " << seed << " " << Describe(in);
        ASSERT_EQ(Convert(fast, &TextConverter::Lat2Cyr, in), lat2cyr) << "seed " << seed << " " << Describe(in);
        ASSERT_EQ(Convert(fast, &TextConverter::Cyr2Tra, in), cyr2tra) << "seed " << seed << " " << Describe(in);
    }
}

TEST(Frame, TableTestsLeaveScanAtTheMatchingEntry) {
    TextConverter tc;
    EXPECT_TRUE(tc.InCyrLower(u'я'));
    EXPECT_EQ(tc.scan, 34u);
    EXPECT_FALSE(tc.InCyrLower(u'Я'));
    EXPECT_EQ(tc.scan, 35u);
    EXPECT_TRUE(tc.InHardLNextLower(u'\0')) << "the end of the text makes л hard";
    EXPECT_EQ(tc.scan, 30u);
    EXPECT_FALSE(tc.InCyrLower(u'\0'));
    EXPECT_TRUE(tc.InHardLNext(u'Б'));
    EXPECT_EQ(tc.scan, 1u);
    EXPECT_FALSE(tc.InHardLNext(u'Е'));
    EXPECT_FALSE(tc.InLatLower(u'z')) << "plain z is no lacinka letter";
    EXPECT_TRUE(tc.InLatLower(u'ź'));
    EXPECT_FALSE(tc.InLatLower(static_cast<char16_t>(u'a' + 0x400))) << "no aliasing past the index";
}

}  // namespace
