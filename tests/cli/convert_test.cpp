// The command line's conversion of a whole input: however it is cut into
// pieces inside, the result is the whole text converted at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include <unicode/ustring.h>

#include "Codec.h"
#include "Convert.h"
#include "Pipeline.h"
#include "Utf8.h"
#include "EngineTestSupport.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

// The whole text in one call, with room for any result.
std::u16string Whole(Conversion conversion, const std::u16string& in) { return Convert(conversion, in); }

const Conversion kConversions[] = {Conversion::Cyr2Lat, Conversion::Lat2Cyr, Conversion::Cyr2Tra,
                                   Conversion::Lat2Tra};

// The quick check a regular file gets must agree with the decoder on what
// is well-formed: every sequence class, at the end of the text and inside
// an ASCII run the check reads eight bytes at a time.
TEST(Utf8Check, AgreesWithTheDecoder) {
    const std::string kSequences[] = {
        "a", std::string(1, '\0'), "\x7f", "\xc2\x80", "\xdf\xbf", "\xc1\xbf", "\xc0\x80", "\xe0\xa0\x80",
        "\xe0\x9f\xbf", "\xed\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbf", "\xf0\x90\x80\x80",
        "\xf0\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x80", "\xbf",
        "\xc2", "\xe1\x80", "\xf1\x80\x80", "\xe1\xc0\x80", "\xff", "я", "😀",
    };
    for (const std::string& seq : kSequences) {
        for (const std::string& text : {seq, "abcdefghij" + seq, seq + "abcdefghij", "abcdefg" + seq + "x"}) {
            std::u16string decoded;
            size_t bad = 0;
            EXPECT_EQ(IsValidUtf8(text.data(), text.size()), DecodeUtf8(text, decoded, bad))
                << testing::PrintToString(text);
        }
    }
}

// The AVX2 check against the scalar one: every two-byte string and every
// string of a lead byte E0..FF and two more, each where it straddles a
// 32-byte block; four-byte forms; then random bytes at every length around
// the block size.
TEST(Utf8Check, TheVectorCheckAgreesWithTheScalarOne) {
    if (!Utf8Avx2Supported()) GTEST_SKIP() << "no AVX2 here";
    auto agree = [](const std::string& text) {
        return IsValidUtf8Avx2(text.data(), text.size()) == IsValidUtf8Scalar(text.data(), text.size());
    };
    std::string text(64, 'a');
    for (size_t at : {0, 30, 31, 62}) {
        for (uint32_t v = 0; v < 0x10000; ++v) {
            text[at] = static_cast<char>(v >> 8);
            text[at + 1] = static_cast<char>(v);
            ASSERT_TRUE(agree(text)) << at << ": " << testing::PrintToString(text.substr(at, 2));
        }
        text.assign(64, 'a');
    }
    for (size_t at : {29, 30, 31, 61}) {
        for (uint32_t v = 0xE00000; v < 0x1000000; ++v) {
            text[at] = static_cast<char>(v >> 16);
            text[at + 1] = static_cast<char>(v >> 8);
            text[at + 2] = static_cast<char>(v);
            ASSERT_TRUE(agree(text)) << at << ": " << testing::PrintToString(text.substr(at, 3));
        }
        text.assign(64, 'a');
    }
    const unsigned char kTails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xF4, 0xFF};
    for (size_t at : {28, 29, 30, 31}) {
        for (uint32_t lead = 0xF0; lead <= 0xFF; ++lead) {
            for (uint32_t second = 0; second < 0x100; ++second) {
                for (unsigned char third : kTails) {
                    for (unsigned char fourth : kTails) {
                        text.assign(64, 'a');
                        text[at] = static_cast<char>(lead);
                        text[at + 1] = static_cast<char>(second);
                        text[at + 2] = static_cast<char>(third);
                        text[at + 3] = static_cast<char>(fourth);
                        ASSERT_TRUE(agree(text)) << at << ": " << testing::PrintToString(text.substr(at, 4));
                    }
                }
            }
        }
    }
    std::mt19937 rng(7);
    const std::string kPieces[] = {"a", "\n", std::string(1, '\0'), "\xd1\x8f", "\xe2\x80\x94", "\xf0\x9f\x98\x80",
                                   "\x80", "\xbf", "\xc0", "\xc2", "\xe0\x80", "\xed\xa0\x80", "\xf4\x90", "\xff"};
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        const size_t length = rng() % 140;
        // Mostly valid pieces, so that a fault lands anywhere in a long valid run.
        while (s.size() < length) s += kPieces[rng() % 20 < 16 ? rng() % 6 : rng() % std::size(kPieces)];
        ASSERT_TRUE(agree(s)) << testing::PrintToString(s);
    }
}

// The AVX2 codec against ICU's string functions: whatever ICU decodes
// (or encodes) it gives unit for unit (byte for byte), and whatever ICU
// refuses it declines, leaving it to ICU to name. Every sequence class, at
// every offset around the 32-byte blocks, inside ASCII and inside Cyrillic.
TEST(Utf8Codec, TheVectorCodecAgreesWithIcu) {
    if (!Utf8Avx2Supported()) GTEST_SKIP() << "no AVX2 here";
    auto decodeAgrees = [](const std::string& bytes) {
        std::u16string want(bytes.size() + 1, u'\0');
        int32_t length = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strFromUTF8(reinterpret_cast<UChar*>(want.data()), static_cast<int32_t>(want.size()), &length,
                      bytes.data(), static_cast<int32_t>(bytes.size()), &err);
        std::u16string got(bytes.size() + kUtf8FastSlack, u'\0');
        size_t produced = 0;
        const bool ok = DecodeUtf8Avx2(bytes.data(), bytes.size(), got.data(), produced);
        if (U_FAILURE(err)) return !ok;
        return ok && got.substr(0, produced) == want.substr(0, static_cast<size_t>(length));
    };
    auto encodeAgrees = [](const std::u16string& units) {
        std::string want(3 * units.size() + 1, '\0');
        int32_t length = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strToUTF8(want.data(), static_cast<int32_t>(want.size()), &length,
                    reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &err);
        std::string got(3 * units.size() + kUtf8FastSlack, '\0');
        size_t produced = 0;
        const bool ok = EncodeUtf8Avx2(units.data(), units.size(), got.data(), produced);
        if (U_FAILURE(err)) return !ok;
        return ok && got.substr(0, produced) == want.substr(0, static_cast<size_t>(length));
    };
    const std::string kSequences[] = {
        std::string(1, '\0'), "\x7f", "\xc2\x80", "\xdf\xbf", "\xd1\x8f", "\xc1\xbf", "\xc0\x80", "\xe0\xa0\x80",
        "\xe0\x9f\xbf", "\xed\x9f\xbf", "\xed\xa0\x80", "\xe2\x80\x99", "\xef\xbf\xbf", "\xf0\x90\x80\x80",
        "\xf0\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x80", "\xbf", "\xc2",
        "\xe1\x80", "\xf1\x80\x80", "\xe1\xc0\x80", "\xc2\x41", "\xd1\xd1", "\xff",
    };
    for (const std::string fill : {"a", "\xd1\x8f"}) {
        for (size_t length = 0; length < 100; ++length) {
            std::string base;
            while (base.size() < length) base += fill;
            for (const std::string& seq : kSequences) {
                for (size_t at = 0; at <= base.size(); ++at) {
                    const std::string text = base.substr(0, at) + seq + base.substr(at);
                    ASSERT_TRUE(decodeAgrees(text)) << testing::PrintToString(text);
                }
            }
        }
    }
    const std::u16string kUnits[] = {u"\0", u"\x7f", u"\x80", u"я", u"\x7ff", u"\x800", u"’", u"\xffff",
                                     u"😀", u"\xd800", u"\xdbff", u"\xdc00", u"\xdfff", u"\xd800\x41"};
    // Past 128 units: ASCII goes 64 units at a time.
    for (const std::u16string fill : {u"a", u"я", u"ł"}) {
        for (size_t length = 0; length < 140; ++length) {
            const std::u16string base(length, fill[0]);
            for (const std::u16string& unit : kUnits) {
                for (size_t at = 0; at <= base.size(); ++at) {
                    const std::u16string text = base.substr(0, at) + unit + base.substr(at);
                    ASSERT_TRUE(encodeAgrees(text)) << Describe(text);
                }
            }
        }
    }
    // Random mixtures, mostly well-formed so that a fault lands inside long runs.
    std::mt19937 rng(11);
    const std::string kPieces[] = {"a", " ", "\n", "\xd1\x8f", "\xc5\x82", "\xe2\x80\x94", "\xf0\x9f\x98\x80",
                                   "\x80", "\xc2", "\xe0\x80", "\xed\xa0\x80", "\xff"};
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        const size_t length = rng() % 200;
        while (s.size() < length) s += kPieces[rng() % 50 < 48 ? rng() % 7 : rng() % std::size(kPieces)];
        ASSERT_TRUE(decodeAgrees(s)) << testing::PrintToString(s);
        std::u16string units;
        size_t bad = 0;
        if (DecodeUtf8(s, units, bad)) {
            ASSERT_TRUE(encodeAgrees(units)) << Describe(units);
        }
    }
}

TEST(ConvertText, LongTextsConvertAsOneWholeText) {
    TextConverter tc;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Many short lines, then a line far longer than a piece, then more;
        // lines begin and end with letters whose rules look across the break.
        std::u16string in;
        while (in.size() < 150000) {
            in += RandomText(seed * 100000 + static_cast<uint32_t>(in.size()), 300);
            in += u"мал\nЯ\r\nя л\nЁ";
        }
        std::u16string longLine;
        while (longLine.size() < 80000) longLine += u"мал Я лес ЛЁД Ćma l ";
        in.insert(in.size() / 2, longLine);
        for (Conversion c : kConversions) {
            ASSERT_EQ(ConvertText(tc, c, in), Whole(c, in)) << "seed " << seed << " conversion " << int(c);
        }
    }
}

TEST(ConvertText, EachRunBetweenNulsIsATextOfItsOwn) {
    TextConverter tc;
    // Runs short and long, so that a NUL falls at every place in a word the search reads at once.
    std::vector<std::u16string> runs = {u"мал", u"", u"Я", u"хата\nя", u""};
    for (size_t n = 1; n < 40; ++n) runs.push_back(std::u16string(n, u'л') + u"я");
    runs.push_back(u"");
    std::u16string in;
    std::u16string want;
    for (const std::u16string& r : runs) {
        if (!in.empty() || &r != &runs[0]) {
            in += u'\0';
            want += u'\0';
        }
        in += r;
        want += Whole(Conversion::Cyr2Lat, r);
    }
    EXPECT_EQ(ConvertText(tc, Conversion::Cyr2Lat, in), want);
}



// The pipeline's pieces, on one thread or many, from a file or a stream,
// against the whole text converted at once.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Pipeline::PieceBytes(); }
    void TearDown() override { Pipeline::PieceBytes() = saved_; }

    // `helpers`, when given, gets the threads the pipeline started.
    static std::string Through(const Settings& settings, const std::string& bytes, bool regular,
                               unsigned* helpers = nullptr) {
        std::FILE* in = std::tmpfile();
        std::FILE* out = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), in);
        std::fflush(in);
        std::rewind(in);
        Pipeline pipeline(settings);
        const Outcome o = pipeline.Run(fileno(in), regular, fileno(out));
        EXPECT_TRUE(o.ok) << o.error;
        if (helpers != nullptr) *helpers = pipeline.Helpers();
        std::string got(static_cast<size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        EXPECT_EQ(std::fread(&got[0], 1, got.size(), out), got.size());
        std::fclose(in);
        std::fclose(out);
        return got;
    }

    // The threads a pipeline of at most 4 jobs has besides the caller's once it
    // converted `input`, from a file or as a stream.
    static unsigned HelpersAfter(const std::string& input, bool regular, bool jobsBySize) {
        Settings s;
        s.jobs = 4;
        s.jobsBySize = jobsBySize;
        FindEncoding("UTF-8", s.from);
        FindEncoding("UTF-8", s.to);
        unsigned helpers = 0;
        Through(s, input, regular, &helpers);
        return helpers;
    }

    size_t saved_ = 0;
};

std::string Utf8(const std::u16string& text) {
    std::string out;
    Encoding e;
    FindEncoding("UTF-8", e);
    Encoder encoder(e);
    size_t bad = 0;
    uint64_t replaced = 0;
    encoder.Encode(text.data(), text.size(), false, out, bad, replaced);
    return out;
}

TEST_F(PipelineTest, PiecesOnAnyNumberOfThreadsAreTheWholeText) {
    Pipeline::PieceBytes() = 97;  // many pieces, and lines far longer than one
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::u16string text;
        while (text.size() < 20000) {
            text += RandomText(seed * 7919 + static_cast<uint32_t>(text.size()), 120);
            text += u"мал\nЯ\r\nя л\nЁ";
        }
        const std::u16string exactlyOnePiece = u"мал\nЯ л\n" + std::u16string(97 - 15, u'я');
        for (const std::u16string& in : {text, exactlyOnePiece}) {
            for (Conversion c : kConversions) {
                const std::string want = Utf8(Whole(c, in));
                for (unsigned jobs : {1u, 4u}) {
                    for (bool regular : {true, false}) {
                        Settings s;
                        s.conversion = c;
                        s.jobs = jobs;
                        FindEncoding("UTF-8", s.from);
                        FindEncoding("UTF-8", s.to);
                        const std::string got = Through(s, Utf8(in), regular);
                        const size_t at = static_cast<size_t>(
                            std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()), want.begin()).first -
                            got.begin());
                        ASSERT_TRUE(got == want)
                            << "first difference at byte " << at << ": got '" << got.substr(at > 20 ? at - 20 : 0, 40)
                            << "', want '" << want.substr(at > 20 ? at - 20 : 0, 40) << "'; seed " << seed << " conversion " << int(c) << " jobs " << jobs << " regular " << regular;
                    }
                }
            }
        }
    }
}

// Every input encoding the pipeline cuts its own way (bytes after line
// feeds and spaces, or decoded units), with NULs, lines of words longer
// than a piece and a line with no cut at all, by both rule sets.
TEST_F(PipelineTest, EachEncodingRuleSetAndJobCountGivesTheWholeText) {
    Pipeline::PieceBytes() = 97;
    using namespace std::string_literals;
    std::u16string cyrillic = u"мал\0я\nЯ\r\nя л\nЁ"s;
    // One-letter words between words in capitals, and prepositions before
    // words that soften them: the standard rules look across the space.
    for (int i = 0; i < 40; ++i) cyrillic += u"Ён сеў у лес, і ЛЁД Я ЯЛТА з ёлкай праз ямы бяз ім; ";
    cyrillic += u"\nсня\0сьнег \0\0Ямал\n"s + std::u16string(300, u'л') + u"я\nЯ";
    std::u16string lacinka = u"mał\0ja\nJa\r\nja l\nJo"s;
    for (int i = 0; i < 40; ++i) lacinka += u"Jon sieŭ u les, i ŁOD JA JAŁTA ź jołkaj praź jamy biaź im Ćma; ";
    lacinka += u"\nsnia\0śnieh \0\0Jamał\n"s + std::u16string(300, u'l') + u"a\nLA";
    const char* encodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "windows-1251"};
    const std::pair<RuleSet, const char*> ruleSets[] = {{RuleSet{}, "basic"}, {RuleSet{true, true, false}, "standard"}};
    for (const char* name : encodings) {
        Encoding from;
        ASSERT_TRUE(FindEncoding(name, from)) << name;
        for (Conversion c : kConversions) {
            const bool fromLatin = c == Conversion::Lat2Cyr || c == Conversion::Lat2Tra;
            if (fromLatin && !from.unicode) continue;  // cp1251 has no lacinka
            const std::u16string& in = fromLatin ? lacinka : cyrillic;
            std::string bytes;
            {
                Encoder encoder(from);
                size_t bad = 0;
                uint64_t replaced = 0;
                ASSERT_TRUE(encoder.Encode(in.data(), in.size(), false, bytes, bad, replaced)) << name;
            }
            for (const auto& [rules, rulesName] : ruleSets) {
                const std::string want = Utf8(ConvertRuns(c, in, rules));
                for (unsigned jobs : {1u, 4u}) {
                    for (bool regular : {true, false}) {
                        Settings s;
                        s.conversion = c;
                        s.rules = rules;
                        s.jobs = jobs;
                        s.fromGiven = true;
                        s.from = from;
                        FindEncoding("UTF-8", s.to);
                        EXPECT_TRUE(Through(s, bytes, regular) == want)
                            << name << " " << rulesName << " conversion " << int(c) << " jobs " << jobs
                            << " regular " << regular;
                    }
                }
            }
        }
    }
}

// Threads and pipes as on Linux (the Windows build converts on one core).
#if defined(__linux__)

// A batch converts on the caller's thread unless it has two pieces to
// share, and starts no more threads than it has pieces: each one that
// found nothing to take cost a small input most of its time.
TEST_F(PipelineTest, ThreadsStartOnlyForPiecesToTake) {
    Pipeline::PieceBytes() = 97;
    const std::string line(60, 'a');
    const struct {
        const char* name;
        std::string input;
        size_t helpers;
    } cases[] = {
        {"empty", "", 0},
        {"no line feed", Utf8(u"беларуская мова"), 0},
        {"one piece", Utf8(u"мал\nЯ л\n"), 0},
        {"two pieces", line + "\n" + line + "\n", 1},
        {"ten pieces", [&] {
             std::string ten;
             for (int k = 0; k < 10; ++k) ten += line + "\n";
             return ten;
         }(), 3},
    };
    for (const auto& c : cases) {
        for (bool regular : {true, false}) {
            EXPECT_EQ(HelpersAfter(c.input, regular, false), c.helpers) << c.name << (regular ? ", file" : ", stream");
        }
    }
}

// Unless the jobs were asked for, a file gets one for each eight pieces of
// it (still no more than the jobs there are); a stream, whose size is not
// known, as many as its batches have pieces.
TEST_F(PipelineTest, ADefaultJobCountFollowsAFilesSize) {
    Pipeline::PieceBytes() = 97;
    const std::string line(60, 'a');
    const struct {
        size_t lines;
        size_t fileHelpers, streamHelpers;
    } cases[] = {{10, 0, 3}, {40, 2, 3}, {200, 3, 3}};
    for (const auto& c : cases) {
        std::string text;
        for (size_t k = 0; k < c.lines; ++k) text += line + "\n";
        for (bool regular : {true, false}) {
            EXPECT_EQ(HelpersAfter(text, regular, true), regular ? c.fileHelpers : c.streamHelpers)
                << c.lines << " lines" << (regular ? ", file" : ", stream");
        }
    }
}

// A stream's later batch with more pieces than the first starts more
// threads, which take that batch's pieces and no earlier one's.
TEST_F(PipelineTest, ThreadsStartedForALaterBatchTakeItsPieces) {
    Pipeline::PieceBytes() = 97;
    std::u16string firstText, laterText;
    for (int k = 0; k < 2; ++k) firstText += std::u16string(60, static_cast<char16_t>(u'a' + k)) + u"\n";
    for (int k = 0; k < 10; ++k) laterText += std::u16string(30, static_cast<char16_t>(u'а' + k)) + u"\n";
    const std::string first = Utf8(firstText), later = Utf8(laterText);
    Settings s;
    s.jobs = 4;
    FindEncoding("UTF-8", s.from);
    FindEncoding("UTF-8", s.to);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The pause makes the two lines a batch of their own; were they read
    // with the rest, the threads and the output would be the same.
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(fds[1], later.data(), later.size()), static_cast<ssize_t>(later.size()));
        close(fds[1]);
    });
    std::FILE* out = std::tmpfile();
    {
        Pipeline pipeline(s);
        EXPECT_TRUE(pipeline.Run(fds[0], false, fileno(out)).ok);
        writer.join();
        EXPECT_EQ(pipeline.Helpers(), 3u);
    }
    close(fds[0]);
    std::string got(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(&got[0], 1, got.size(), out), got.size());
    std::fclose(out);
    EXPECT_EQ(got, Utf8(Whole(Conversion::Cyr2Lat, firstText + laterText)));
}
#endif

}  // namespace
