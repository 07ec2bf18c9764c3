// The whole-text walk and the stream: a text cut where the rules allow, in
// pieces or in parts as they come, converts as the whole text does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TextConverter.h"

using namespace std::string_literals;

namespace {

const Conversion kConversions[] = {Conversion::Cyr2Lat, Conversion::Lat2Cyr, Conversion::Cyr2Tra,
                                   Conversion::Lat2Tra};

struct NamedRules {
    RuleSet rules;
    const char* name;
};
const NamedRules kRuleSets[] = {
    {{false, true, false}, "basic"},
    {{true, true, false}, "standard"},
    {{true, false, true}, "standard-plain-classical"},
};

// Units every rule tells apart: each letter with a rule in either
// alphabet, the units that end words, lines and texts, the marks and
// apostrophes the standard rules read, and surrogate halves.
std::u16string Alphabet() {
    std::u16string a;
    for (char16_t u = 0x0400; u < 0x0460; ++u) a += u;
    a += u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    a += u"ćčłńśšŭźžĆČŁŃŚŠŬŹŽ";
    a += u" \n\r\t\0'’-.,1V\u00AD\u00A0\u2028"s;
    for (char16_t half : {0xD800, 0xDC00, 0xD834, 0xDD1E}) a += half;
    return a;
}

std::u16string RandomText(std::mt19937& rng, const std::u16string& alphabet, size_t n) {
    std::u16string text;
    // Mostly letters, so that words are long enough for the word rules.
    for (size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    return text;
}

std::u16string Streamed(Conversion c, const RuleSet& rules, const std::vector<std::u16string_view>& parts) {
    TextConverter tc;
    TextStream stream(tc, c, rules);
    std::u16string out;
    const TextSink append = [&out](const char16_t* units, size_t count) {
        out.append(units, count);
        return true;
    };
    for (std::u16string_view part : parts) EXPECT_TRUE(stream.Put(part, append));
    EXPECT_TRUE(stream.End(append));
    EXPECT_EQ(stream.Held(), 0u);
    return out;
}

}  // namespace

// The cut rule's contract over every unit: cut after each cut unit, with
// every unit after it and letters around whose rules look across.
TEST(CutsAfter, EveryUnitAfterABasicCutConvertsAsAtAStart) {
    const std::u16string before[] = {u"Ё", u"L"};
    const std::u16string after[] = {u"", u"ь", u"е"};
    const RuleSet basic;
    for (Conversion c : kConversions) {
        for (char16_t cut = 1; cut < 0x80; ++cut) {
            if (!CutsAfter(cut, c, basic)) continue;
            for (uint32_t u = 1; u <= 0xFFFF; ++u) {
                for (const std::u16string& b : before) {
                    for (const std::u16string& a : after) {
                        const std::u16string left = b + cut;
                        const std::u16string right = char16_t(u) + a;
                        const std::u16string want = ConvertRuns(c, left + right, basic);
                        const std::u16string got = ConvertRuns(c, left, basic) + ConvertRuns(c, right, basic);
                        if (got != want) {
                            FAIL() << "conversion " << int(c) << " cut after " << Describe(left) << " before "
                                   << Describe(right) << ": " << Describe(got) << " against " << Describe(want);
                        }
                    }
                }
            }
        }
    }
}

TEST(CutsAfter, EachRuleSetCutsAfterALineFeedAndTheBasicRulesAfterASpace) {
    for (Conversion c : kConversions) {
        for (const NamedRules& r : kRuleSets) {
            SCOPED_TRACE(r.name);
            EXPECT_TRUE(CutsAfter(u'\n', c, r.rules));
            EXPECT_TRUE(CutsAfter(u'\0', c, r.rules));
            EXPECT_FALSE(CutsAfter(u'a', c, r.rules));
            const bool standard = r.rules.standard && c != Conversion::Cyr2Tra;
            EXPECT_EQ(CutsAfter(u' ', c, r.rules), !standard);
        }
    }
}

// Generated texts cut at every place the rule allows, each piece converted
// on its own: every unit of the alphabet lands on each side of a cut.
TEST(PieceEnd, PiecesCutWhereTheRulesAllowConvertAsTheWhole) {
    const std::u16string alphabet = Alphabet();
    for (const NamedRules& r : kRuleSets) {
        for (Conversion c : kConversions) {
            std::mt19937 rng(17);
            for (int trial = 0; trial < 300; ++trial) {
                SCOPED_TRACE(std::string(r.name) + " conversion " + std::to_string(int(c)) + " trial " +
                             std::to_string(trial));
                const std::u16string text = RandomText(rng, alphabet, 1 + rng() % 60);
                std::u16string joined;
                size_t pieces = 0;
                for (size_t at = 0; at < text.size(); ++pieces) {
                    const size_t n = PieceEnd(std::u16string_view(text).substr(at), 1, c, r.rules);
                    ASSERT_GT(n, 0u);
                    joined += ConvertRuns(c, text.substr(at, n), r.rules);
                    at += n;
                }
                ASSERT_EQ(joined, ConvertRuns(c, text, r.rules)) << Describe(text) << " in " << pieces << " pieces";
            }
        }
    }
}

// Each letter between words, at every offset of a two-part stream.
TEST(TextStream, EveryCutOffsetGivesTheWholeResult) {
    const std::u16string alphabet = Alphabet();
    for (const NamedRules& r : kRuleSets) {
        for (Conversion c : kConversions) {
            for (char16_t u : alphabet) {
                const std::u16string text = u"Ял Ё\nл"s + u + u"ь I"s + u + u" ха\0Я"s + u;
                const std::u16string want = ConvertRuns(c, text, r.rules);
                for (size_t at = 0; at <= text.size(); ++at) {
                    const std::u16string_view v(text);
                    ASSERT_EQ(Streamed(c, r.rules, {v.substr(0, at), v.substr(at)}), want)
                        << r.name << " conversion " << int(c) << " " << Describe(text) << " cut at " << at;
                }
            }
        }
    }
}

TEST(TextStream, RandomPartsGiveTheWholeResult) {
    const std::u16string alphabet = Alphabet();
    std::mt19937 rng(29);
    for (const NamedRules& r : kRuleSets) {
        for (Conversion c : kConversions) {
            for (int trial = 0; trial < 200; ++trial) {
                const std::u16string text = RandomText(rng, alphabet, rng() % 200);
                std::vector<std::u16string_view> parts;
                for (size_t at = 0; at < text.size();) {
                    const size_t n = std::min<size_t>(rng() % 9, text.size() - at);
                    parts.push_back(std::u16string_view(text).substr(at, n));
                    at += n;
                }
                ASSERT_EQ(Streamed(c, r.rules, parts), ConvertRuns(c, text, r.rules))
                    << r.name << " conversion " << int(c) << " trial " << trial << " " << Describe(text);
            }
        }
    }
}

// Lines far longer than a piece, with and without cuts in them, and NULs.
TEST(ConvertWhole, LongTextsConvertAsOneText) {
    std::u16string words;
    while (words.size() < 200000) words += u"мал Я лес ЛЁД Ćma l Ja ŁA\r";
    std::u16string letters(100000, u'л');
    letters += u"я";
    const std::u16string texts[] = {
        words,
        letters,
        words + u'\n' + letters + u'\0' + words.substr(0, 70001) + u'\0',
        std::u16string(70000, u'\0') + u"я",
    };
    TextConverter tc;
    for (const NamedRules& r : kRuleSets) {
        for (Conversion c : kConversions) {
            for (const std::u16string& text : texts) {
                std::u16string out;
                size_t calls = 0;
                ASSERT_TRUE(ConvertWhole(
                    tc, c, text,
                    [&](const char16_t* units, size_t count) {
                        out.append(units, count);
                        ++calls;
                        return true;
                    },
                    r.rules));
                ASSERT_TRUE(out == ConvertRuns(c, text, r.rules)) << r.name << " conversion " << int(c);
                std::u16string inPlace = text, spare;
                ASSERT_TRUE(ConvertInPlace(tc, c, inPlace, spare, r.rules));
                ASSERT_TRUE(inPlace == out) << r.name << " in place, conversion " << int(c);
            }
        }
    }
}

// The basic rules cut a long line at its spaces: the walk's pieces stay
// small, and so does what a stream holds.
TEST(ConvertWhole, ALongLineOfWordsGoesInSmallPieces) {
    std::u16string line;
    while (line.size() < 1000000) line += u"беларуская мова ";
    TextConverter tc;
    size_t largest = 0;
    ASSERT_TRUE(ConvertWhole(tc, Conversion::Cyr2Lat, line, [&](const char16_t*, size_t count) {
        largest = std::max(largest, count);
        return true;
    }));
    EXPECT_LT(largest, size_t{200000});
    TextStream stream(tc, Conversion::Cyr2Lat);
    const TextSink ignore = [](const char16_t*, size_t) { return true; };
    for (size_t at = 0; at < line.size(); at += 1000) {
        ASSERT_TRUE(stream.Put(std::u16string_view(line).substr(at, 1000), ignore));
        ASSERT_LT(stream.Held(), 1000u);
    }
}

TEST(ConvertWhole, AStopFromTheSinkEndsTheWalk) {
    std::u16string text;
    while (text.size() < 300000) text += u"мова\n";
    TextConverter tc;
    size_t calls = 0;
    EXPECT_FALSE(ConvertWhole(tc, Conversion::Cyr2Lat, text, [&](const char16_t*, size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
}
