// The kernel paths (scalar, SSE, AVX2) against the literal frame: every
// letter between every two neighbours and every unit around every letter,
// at every offset in a block; random texts; a NUL at every offset; the
// capacity promise on long texts; the benchmark corpus when there is one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "Cyr2Lat.h"
#include "Cyr2Tra.h"
#include "EngineTestSupport.h"
#include "Frame.h"
#include "Lat2Cyr.h"
#include "Paths.h"
#include "TableBuilder.h"
#include "Tables.h"

namespace {

constexpr KernelPath kPaths[] = {KernelPath::Scalar, KernelPath::Sse, KernelPath::Avx2};

// The tables the engine runs, compiled in (tables_test.cpp holds them to
// the rules).
const VectorTable& TableOf(size_t which) {
    static const VectorTable* const tables[3] = {&kCyr2LatTables.vector, &kLat2CyrTables.vector,
                                                 &kCyr2TraTables.vector};
    return *tables[which];
}

// The units the conversion's table gives a code of their own.
std::u16string Coded(const VectorTable& t) {
    std::u16string units;
    for (uint32_t u = 1; u < 0x80; ++u) {
        if (t.code[0][u]) units += static_cast<char16_t>(u);
    }
    for (uint32_t d = 0; d < 0x80; ++d) {
        if (t.code[1][d]) units += static_cast<char16_t>(t.window + d);
    }
    return units;
}

// Pieces, each ending in a line feed, joined with their literal results.
struct Pieces {
    std::u16string text;
    std::u16string want;
    size_t count = 0;
    std::u16string (*piece)(size_t k, const std::u16string& units) = nullptr;
    std::u16string units;
};
Pieces Join(const NamedConversion& conv, size_t count, std::u16string (*piece)(size_t, const std::u16string&),
            const std::u16string& units) {
    Pieces p{{}, {}, count, piece, units};
    for (size_t k = 0; k < count; ++k) {
        const std::u16string s = piece(k, units);
        p.text += s;
        p.want += conv.literal(s);
    }
    return p;
}

// A piece after a line feed converts as it does alone, so the joined text
// must give the joined results; line feeds in front move every piece across
// every offset of a block. On a mismatch, names the first piece that fails
// alone (padded so that the kernels see it).
void ExpectAgree(const NamedConversion& conv, const Pieces& p) {
    for (size_t shift = 0; shift < 4; ++shift) {
        const std::u16string lead(shift, u'\n');
        if (Convert(conv.conv, lead + p.text) == lead + p.want) continue;
        const std::u16string pad(40, u'\n');
        for (size_t k = 0; k < p.count; ++k) {
            const std::u16string s = p.piece(k, p.units);
            ASSERT_EQ(Convert(conv.conv, pad + s + pad), pad + conv.literal(s) + pad) << conv.name;
        }
        FAIL() << conv.name << ": only the joined text differs, shifted by " << shift;
    }
}

class OnPath : public testing::TestWithParam<KernelPath> {
protected:
    void SetUp() override {
        if (!KernelPathSupported(GetParam())) GTEST_SKIP() << "no " << KernelPathName(GetParam()) << " here";
        ForceKernelPath(GetParam());
        ASSERT_EQ(ActiveKernelPath(), GetParam());
    }
    void TearDown() override { ForceKernelPath(KernelPath::Auto); }
};

TEST(VectorTables, EveryConversionHasAUsableTable) {
    // A rule the tables cannot say would leave its conversion to the scalar
    // rule alone, silently.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(TableOf(i).usable) << kAllConversions[i].name;
}

TEST(VectorTables, KernelsDecideOrdinaryTextToTheEnd) {
    // Letters, spaces and punctuation are the vector path's to decide, and
    // so are capital е ё ю я at a word's start and among capitals after a
    // consonant (only rarer contexts go to the rule); a table that marked
    // them undecided would still convert right, at the scalar rule's speed.
    const std::u16string cyrillic =
        u"мы ведаем, што зіма халодная, а лета цёплае; ён ідзе дамоў. Яна і Ён, Юрась: ЯНЫ СЁННЯ.\n";
    std::u16string lacinka(2 * cyrillic.size() + 1, u'\0');
    std::copy(cyrillic.begin(), cyrillic.end(), lacinka.begin());
    TextConverter tc;
    lacinka.resize(Convert(tc, Conversion::Cyr2Lat, lacinka.data(), static_cast<uint32_t>(lacinka.size())));
    for (size_t i = 0; i < 3; ++i) {
        std::u16string text;
        while (text.size() < 4000) text += i == 1 ? lacinka : cyrillic;
        std::vector<char16_t> out(2 * text.size() + kVectorSlack);
        for (KernelPath path : {KernelPath::Sse, KernelPath::Avx2}) {
            if (!KernelPathSupported(path)) continue;
            VectorCursor cursor{text.data() + 1, out.data()};
            const char16_t* end = text.data() + text.size();
            (path == KernelPath::Avx2 ? VectorRunAvx2 : VectorRunSse)(TableOf(i), cursor, end);
            EXPECT_LT(end - cursor.in, 32) << kAllConversions[i].name << " on " << KernelPathName(path) << " stopped at "
                                           << Describe(std::u16string(cursor.in, std::min<size_t>(8, end - cursor.in)));
        }
    }
}

TEST(VectorTables, TodaysTablesEachHaveAKernelOfTheirOwn) {
    // A rule change that moves a table off its kernel's shape still converts
    // right, on the slower kernel that reads every row: this says so.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(kKernelShapes[i].Covers(TableOf(i).shape)) << kAllConversions[i].name;
        EXPECT_FALSE(kKernelShapes[(i + 1) % 3].Covers(TableOf(i).shape)) << kAllConversions[i].name;
        EXPECT_EQ(TableOf(i).kernel, i) << kAllConversions[i].name;
        // Each kernel takes some rows as one value: a table whose rows there
        // hold more than one must not run on it.
        VectorShape mixed = TableOf(i).shape;
        for (uint8_t& rows : mixed.uniform) rows = 0;
        EXPECT_FALSE(kKernelShapes[i].Covers(mixed)) << kAllConversions[i].name;
        // A kernel that takes output bytes for ASCII must not run a table
        // whose bytes are not.
        VectorShape latin = TableOf(i).shape;
        latin.ascii = 0;
        EXPECT_EQ(kKernelShapes[i].Covers(latin), kKernelShapes[i].ascii == 0) << kAllConversions[i].name;
    }
}

TEST(VectorTables, TheKernelWithEveryFeatureAgreesWithEachTablesOwn) {
    // A table whose features no specialised kernel has takes the one with
    // every feature; given today's tables it must say what their own say.
    std::mt19937 rng(5);
    for (size_t i = 0; i < 3; ++i) {
        VectorTable every = TableOf(i);
        every.shape.features = VectorTable::kEveryFeature;
        every.kernel = KernelFor(every.shape);
        ASSERT_EQ(every.kernel, std::size(kKernelShapes));
        const std::u16string units = Coded(TableOf(i)) + u" \n.,'’\u0301";
        std::u16string text(u"\n");
        while (text.size() < 20000) text += units[rng() % units.size()];
        for (KernelPath path : {KernelPath::Sse, KernelPath::Avx2}) {
            if (!KernelPathSupported(path)) continue;
            const auto run = path == KernelPath::Avx2 ? VectorRunAvx2 : VectorRunSse;
            // Block by block from every place the kernel stops, as the walk does.
            std::vector<char16_t> want(2 * text.size() + kVectorSlack), got(want.size());
            for (const char16_t* at = text.data() + 1; at < text.data() + text.size() - 40; ++at) {
                VectorCursor own{at, want.data()}, all{at, got.data()};
                const char16_t* end = text.data() + text.size();
                run(TableOf(i), own, end);
                run(every, all, end);
                ASSERT_EQ(own.in, all.in) << kAllConversions[i].name << " on " << KernelPathName(path);
                ASSERT_EQ(own.out - want.data(), all.out - got.data());
                ASSERT_TRUE(std::equal(want.data(), own.out, got.data())) << kAllConversions[i].name;
                at = own.in;
            }
        }
    }
}

// A made-up rule with a little of every kind: a variant (a before a
// hyphen), plain letters, a letter that reads the one before it, and a
// taker without a variant whose code comes after the variants'.
template <class F>
void MadeUpLetter(F& f) {
    const char16_t c = f.Current();
    if (c == u'a') {
        if (f.After() == u'-') f.Write(u'A');
    } else if (c >= u'b' && c <= u'm') {
        f.Write(u'B');
    } else if (c == u'y') {
        if (f.Before() == u'q') f.Insert(u'j');
    } else if (c == u'z') {
        if (f.After() == u'-') f.EraseAfter();
    }
}

TEST(VectorTables, AMadeUpRulesTableConvertsAsTheRuleDoes) {
    const VectorTable t = BuildVectorTable([](ProbeFrame& f) { MadeUpLetter(f); });
    ASSERT_TRUE(t.usable);
    std::mt19937 rng(11);
    const std::u16string units = u"a-bmqyz .";
    // Whole blocks and a space: the kernel takes every block, and the space
    // it leaves is the same after them in the rule's text. Not y after a
    // hyphen, which may be taken: the kernel leaves that y to the rule.
    std::u16string text(u"\n");
    while (text.size() < 1 + 8 * 32) {
        const char16_t u = units[rng() % units.size()];
        if (!(u == u'y' && text.back() == u'-')) text += u;
    }
    text += u' ';
    const std::u16string body = text.substr(1);
    const std::u16string want = LiteralFrame(body).Walk([](LiteralFrame& f) { MadeUpLetter(f); });
    for (KernelPath path : {KernelPath::Sse, KernelPath::Avx2}) {
        if (!KernelPathSupported(path)) continue;
        std::vector<char16_t> out(2 * text.size() + kVectorSlack);
        VectorCursor cursor{text.data() + 1, out.data()};
        (path == KernelPath::Avx2 ? VectorRunAvx2 : VectorRunSse)(t, cursor, text.data() + text.size());
        ASSERT_EQ(cursor.in, text.data() + text.size() - 1) << KernelPathName(path);
        EXPECT_EQ(std::u16string(out.data(), cursor.out) + u' ', want) << KernelPathName(path);
    }
}

// A made-up rule through the walk on each vector path (the kernel, and the
// rule wherever the kernel stops) against the literal frame, on `middle`
// between 40 b's either side, which the rule makes B's: whole blocks for
// the kernel around it. A table the vector path refuses leaves the whole
// text to the rule, which is right.
template <class Letter>
void ExpectWalkAgrees(const char* what, Letter letter, const std::u16string& middle) {
    const auto rule = [letter](auto& f) {
        if (f.Current() == u'b') {
            f.Write(u'B');
        } else {
            letter(f);
        }
    };
    const std::u16string text = std::u16string(40, u'b') + middle + std::u16string(40, u'b');
    const VectorTable t = BuildVectorTable([rule](ProbeFrame& f) { rule(f); });
    if (!t.usable) return;
    const QuickTable quick = BuildQuick([rule](ProbeFrame& f) { rule(f); }, false);
    const std::u16string want = LiteralFrame(text).Walk([rule](LiteralFrame& f) { rule(f); });
    for (KernelPath path : {KernelPath::Sse, KernelPath::Avx2}) {
        if (!KernelPathSupported(path)) continue;
        std::vector<char16_t> buffer(text.begin(), text.end());
        buffer.resize(2 * text.size() + 1, u'\0');
        TextConverter tc;
        ASSERT_TRUE(VectorWalk<false>(tc, buffer.data(), static_cast<uint32_t>(buffer.size()), quick, t, path,
                                      [rule](StreamFrame& f) { rule(f); }));
        EXPECT_EQ(std::u16string(buffer.data()), want) << what << " on " << KernelPathName(path);
    }
}

TEST(VectorTables, MadeUpRulesWalkAsTheRuleDoes) {
    // x before + is left to the rule (x has a variant, X, and a second
    // outcome); the + after it reads the rule's Y, not the table's x.
    ExpectWalkAgrees(
        "a class after a unit left to the rule",
        [](auto& f) {
            if (f.Current() == u'x') {
                const char16_t a = f.After();
                if (a == u'-' || a == u'.' || a == u',') {
                    f.Write(u'X');
                } else if (a == u'+') {
                    f.Write(u'Y');
                }
            } else if (f.Current() == u'+' && f.Before() == u'Y') {
                f.Insert(u'j');
            }
        },
        u"x+");
    // A letter that reads the one before sees a unit merged into its
    // taker's output there, and one taken whole by the taker's own.
    ExpectWalkAgrees(
        "a class after a taken unit",
        [](auto& f) {
            const char16_t c = f.Current();
            if (c == u'm' && f.After() == u'-') {
                f.OverwriteAfter(u'=');
            } else if (c == u'm' && f.After() == u'.') {
                f.OverwriteAfter(u':');
            } else if (c == u'w' && f.After() == u'-') {
                f.Write(u'=');
                f.EraseAfter();
            } else if (c == u'y' && f.Before() == u'=') {
                f.Insert(u'j');
            }
        },
        u"m-y m.y w-y");
    // Units below the table's span outside its windows (here д, with only
    // the ASCII window) have the code of every other unit.
    ExpectWalkAgrees(
        "a unit outside the windows after a letter",
        [](auto& f) { if (f.Current() == u'c' && f.After() == u'д') f.Write(u'X'); }, u"cд");
    ExpectWalkAgrees(
        "a unit outside the windows before a letter",
        [](auto& f) { if (f.Current() == u'y' && f.Before() == u'д') f.Insert(u'j'); }, u"дy");
}

TEST_P(OnPath, EveryLetterBetweenEveryTwoNeighbours) {
    // Every unit with a code of its own, and units no rule knows (a line
    // feed, a space, a combining acute, a right quote, a surrogate pair's
    // halves, the last unit), three at a time.
    static Pieces joined[3];
    for (size_t i = 0; i < 3; ++i) {
        const NamedConversion& conv = kAllConversions[i];
        if (joined[i].count == 0) {
            const std::u16string units = Coded(TableOf(i)) + u"\n \u0301\u2019\xD83D\xDE00\xFFFF";
            const size_t n = units.size();
            joined[i] = Join(conv, n * n * n, [](size_t k, const std::u16string& u) {
                const size_t n = u.size();
                return std::u16string{u[k / (n * n)], u[k / n % n], u[k % n], u'\n'};
            }, units);
        }
        ExpectAgree(conv, joined[i]);
        if (HasFatalFailure()) return;
    }
}

TEST_P(OnPath, EveryUnitBeforeAndAfterEveryLetter) {
    // The tables give most units code 0 and were probed with one of them
    // standing for all; here is every unit either side of every letter.
    static Pieces joined[3];
    for (size_t i = 0; i < 3; ++i) {
        const NamedConversion& conv = kAllConversions[i];
        if (joined[i].count == 0) {
            const VectorTable& t = TableOf(i);
            std::u16string letters;
            for (char16_t l : Coded(t)) {
                const int w = l < 0x80 ? 0 : 1;
                if (l >= t.ruleLo[w] && l <= t.ruleHi[w]) letters += l;
            }
            joined[i] = Join(conv, 0xFFFF * letters.size(), [](size_t k, const std::u16string& l) {
                const auto u = static_cast<char16_t>(1 + k / l.size());
                return std::u16string{u, l[k % l.size()], u, u'\n'};
            }, letters);
        }
        ExpectAgree(conv, joined[i]);
        if (HasFatalFailure()) return;
    }
}

TEST_P(OnPath, ALetterThatTakesTheUnitAfterItAtEveryOffsetAmongDecidedBlocks) {
    // A block that ends on a taker stops a unit short, and the next block
    // starts at the taker: not where the kernel had already looked ahead.
    // Each pair whose output is shorter than its units' apart, at every
    // offset of the first blocks, with decided blocks after it.
    for (size_t i = 0; i < 3; ++i) {
        const NamedConversion& conv = kAllConversions[i];
        const std::u16string units = Coded(TableOf(i));
        const char16_t filler = i == 1 ? u'b' : u'б';
        size_t pairs = 0;
        for (char16_t u : units) {
            for (char16_t v : units) {
                const std::u16string pair{u, v};
                if (conv.literal(pair).size() >= conv.literal({u}).size() + conv.literal({v}).size()) continue;
                ++pairs;
                for (size_t offset = 0; offset <= 2 * kVectorBlock[1]; ++offset) {
                    const std::u16string text = std::u16string(offset, filler) + pair + std::u16string(160, filler);
                    ASSERT_EQ(Convert(conv.conv, text), conv.literal(text)) << conv.name << " offset " << offset;
                }
            }
        }
        if (i != 2) {
            EXPECT_GT(pairs, 0u) << conv.name << " has letters that take the unit after them";
        }
    }
}

// Random texts with runs: of letters the rules care about (with surrogate
// pairs and combining marks), of ASCII, of CJK, so that blocks go both the
// direct way and the decided way and change between them anywhere.
std::u16string RunsText(uint32_t seed) {
    std::mt19937 rng(seed);
    std::u16string s;
    const size_t runs = rng() % 12;
    for (size_t r = 0; r < runs; ++r) {
        const size_t n = rng() % 70;
        switch (rng() % 3) {
        case 0: s += RandomText(rng(), n); break;
        case 1:
            for (size_t k = 0; k < n; ++k) s += static_cast<char16_t>(u' ' + rng() % 95);
            break;
        default:
            for (size_t k = 0; k < n; ++k) s += static_cast<char16_t>(0x4E00 + rng() % 64);
        }
    }
    return s;
}

TEST_P(OnPath, GeneratedTextsAgreeWithTheLiteralFrame) {
    TextConverter fast;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        const std::u16string in = seed % 2 ? RunsText(seed) : RandomText(seed, 300);
        for (const NamedConversion& c : kAllConversions) {
            ASSERT_EQ(Convert(fast, c.conv, in), c.literal(in)) << c.name << " seed " << seed;
            ASSERT_EQ(fast.hardL | fast.nextLower | fast.prevVowel, 0) << c.name << " seed " << seed;
        }
    }
}

TEST_P(OnPath, ANulAtEveryOffsetEndsTheText) {
    // The text ends at its NUL wherever it falls in a block and however the
    // buffer is aligned; what follows it is neither converted nor written.
    // Letters that take the next unit, at every offset, end up right before
    // the text's last units, where the scalar steps take over.
    std::u16string base = RunsText(11).substr(0, 40);
    for (size_t r = 0; r < 6; ++r) base += u"зьСЬнЬцьльЛь IoJAieju CHchlaLEЛЯ" + std::u16string(r, u'x');
    for (const NamedConversion& c : kAllConversions) {
        for (size_t k = 0; k <= base.size(); ++k) {
            const std::u16string want = c.literal(base.substr(0, k));
            const size_t shift = k % 16;
            std::vector<char16_t> storage(shift + 2 * k + 1 + 8, u'я');
            char16_t* text = storage.data() + shift;
            std::copy(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(k), text);
            text[k] = u'\0';
            std::vector<char16_t> expected = storage;
            std::copy(want.begin(), want.end(), expected.begin() + static_cast<std::ptrdiff_t>(shift));
            expected[shift + want.size()] = u'\0';
            TextConverter tc;
            const size_t m = Convert(tc, c.conv, text, static_cast<uint32_t>(2 * k + 1));
            ASSERT_EQ(tc.work, want) << c.name << " NUL at " << k;
            ASSERT_EQ(m, want.size()) << c.name << " NUL at " << k;
            ASSERT_TRUE(storage == expected)
                << c.name << " NUL at " << k << ": written past the result";
        }
    }
}

TEST_P(OnPath, ALongResultThatDoesNotFitLeavesTheBuffer) {
    // The capacity promise where the kernels run: one unit short of the
    // result's NUL leaves the buffer as it was; exactly enough writes it.
    const std::u16string in = RunsText(3) + RandomText(9, 300);
    for (const NamedConversion& c : kAllConversions) {
        const std::u16string want = c.literal(in);
        for (size_t capacity : {want.size(), want.size() + 1}) {
            std::vector<char16_t> buffer(2 * in.size() + 1, u'#');
            std::copy(in.begin(), in.end(), buffer.begin());
            buffer[in.size()] = u'\0';
            const std::vector<char16_t> before = buffer;
            TextConverter tc;
            Convert(tc, c.conv, buffer.data(), static_cast<uint32_t>(capacity));
            EXPECT_EQ(tc.work, want) << c.name;
            if (capacity > want.size()) {
                EXPECT_EQ(std::u16string(buffer.data()), want) << c.name;
                EXPECT_TRUE(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end(),
                                       before.begin() + static_cast<std::ptrdiff_t>(capacity)))
                    << c.name;
            } else {
                EXPECT_EQ(buffer, before) << c.name;
            }
        }
    }
}

TEST_P(OnPath, CopyUnitsCopiesEveryLengthAtEveryAlignmentAndNothingElse) {
    // Results go back to the caller's buffer through it: every length across
    // the vector steps and their tails, from and to addresses that differ
    // by any number of units, and not a unit written outside the copy.
    std::u16string from(200, u'\0');
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char16_t>(0x400 + i);
    for (size_t n = 0; n <= 140; ++n) {
        for (size_t at = 0; at < 4; ++at) {
            for (size_t to = 0; to < 17; ++to) {
                std::u16string out(n + 40, u'#');
                char16_t* const end = CopyUnits(from.data() + at, from.data() + at + n, out.data() + to);
                ASSERT_EQ(end, out.data() + to + n) << n << " " << at << " " << to;
                const std::u16string want = std::u16string(to, u'#') + from.substr(at, n) +
                                            std::u16string(out.size() - to - n, u'#');
                ASSERT_EQ(out, want) << n << " units from " << at << " to " << to;
            }
        }
    }
}

TEST_P(OnPath, ATextNoRuleTouchesIsItsOwnResultAndALetterAnywhereEndsThat) {
    // Units no rule of any conversion touches, far past two blocks. As they
    // stand they are the result, in `work` too, whatever the capacity; with
    // a letter at any place (in any buffer alignment) the text up to it is
    // copied, the rest walked.
    const std::u16string plain = u"0123456789 .,;:!?()\n\u4E00\u4E01\u00AB\u00BB\u2014";
    std::u16string run;
    for (size_t k = 0; run.size() < 150; k += 7) run += plain[k % plain.size()];
    const std::u16string letters[3] = {u"ся", u"sia", u"ЯХ"};
    for (size_t i = 0; i < 3; ++i) {
        const NamedConversion& c = kAllConversions[i];
        ExpectOwnResult(c.conv, run, {}, c.name);
        for (size_t at = 0; at <= run.size(); ++at) {
            const std::u16string in = run.substr(0, at) + letters[i] + run.substr(at);
            const std::u16string want = c.literal(in);
            TextConverter tc;
            ASSERT_EQ(ConvertShifted(tc, c.conv, in, at % 16), want) << c.name << " letter at " << at;
            ASSERT_EQ(tc.work, want) << c.name << " letter at " << at;
        }
    }
}

TEST_P(OnPath, ALongTextGivesTheScalarPathsResultAtEveryCapacity) {
    // Long enough that a result with room for any result goes back into the
    // buffer in stretches as it is made; with less room it goes back at the
    // end, or not at all.
    std::u16string in;
    for (uint32_t seed = 1; in.size() < 100000; ++seed) in += (seed % 2 ? RunsText(seed) : RandomText(seed, 300)) + u"\n";
    for (const NamedConversion& c : kAllConversions) {
        ForceKernelPath(KernelPath::Scalar);
        const std::u16string want = Convert(c.conv, in);
        ForceKernelPath(GetParam());
        for (size_t capacity : {2 * in.size() + 1, want.size() + 1, want.size()}) {
            std::vector<char16_t> buffer(2 * in.size() + 1, u'#');
            std::copy(in.begin(), in.end(), buffer.begin());
            buffer[in.size()] = u'\0';
            std::vector<char16_t> expected = buffer;
            if (capacity > want.size()) {
                std::copy(want.begin(), want.end(), expected.begin());
                expected[want.size()] = u'\0';
            }
            TextConverter tc;
            Convert(tc, c.conv, buffer.data(), static_cast<uint32_t>(capacity));
            ASSERT_EQ(tc.work, want) << c.name << " capacity " << capacity;
            ASSERT_TRUE(buffer == expected) << c.name << " capacity " << capacity;
        }
    }
}

TEST_P(OnPath, TheBenchmarkCorpusAgreesWithTheLiteralFrame) {
    const char* path = std::getenv("LUNORA_BENCH_CORPUS");
    if (!path) GTEST_SKIP() << "no corpus: set LUNORA_BENCH_CORPUS to a file bench/make-corpus wrote";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::u16string cyrillic = FromUtf8(std::string(std::istreambuf_iterator<char>(file), {}));
    ASSERT_FALSE(cyrillic.empty());
    // Line by line the literal frame stays linear; the lacinka is the
    // literal Cyr2Lat's, so Lat2Cyr reads what it would be given.
    auto literal = [](const NamedConversion& c, const std::u16string& text) {
        std::u16string out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = at + PieceEnd(std::u16string_view(text).substr(at), 1);
            out += c.literal(text.substr(at, end - at));
            at = end;
        }
        return out;
    };
    const std::u16string lacinka = literal(kAllConversions[0], cyrillic);
    for (const NamedConversion& c : kAllConversions) {
        const std::u16string& in = c.conv == Conversion::Lat2Cyr ? lacinka : cyrillic;
        const std::u16string want = literal(c, in);
        EXPECT_TRUE(Convert(c.conv, in) == want) << c.name;
        EXPECT_TRUE(Convert(c.conv, u"\n" + in) == u"\n" + want) << c.name << ", shifted by one";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OnPath, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<KernelPath>& info) { return KernelPathName(info.param); });

}  // namespace
