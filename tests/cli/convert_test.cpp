// The command line's conversion of a whole input: however it is cut into
// pieces inside, the result is the whole text converted at once.
#include <gtest/gtest.h>

#include "Convert.h"
#include "EngineTestSupport.h"

namespace {

// The whole text in one call, with room for any result.
std::u16string Whole(Direction direction, const std::u16string& in) {
    TextConverter tc;
    std::u16string buffer = in;
    buffer.resize(4 * in.size() + 1);
    ConvertBuffer(tc, direction, buffer.data(), static_cast<uint32_t>(buffer.size()));
    return std::u16string(buffer.c_str());
}

const Direction kDirections[] = {Direction::Cyr2Lat, Direction::Lat2Cyr, Direction::Cyr2Tra, Direction::Lat2Tra};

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
        for (Direction d : kDirections) {
            std::u16string text = in;
            ConvertText(tc, d, text);
            ASSERT_EQ(text, Whole(d, in)) << "seed " << seed << " direction " << static_cast<int>(d);
        }
    }
}

TEST(ConvertText, EachRunBetweenNulsIsATextOfItsOwn) {
    TextConverter tc;
    const std::u16string runs[] = {u"мал", u"", u"Я", u"хата\nя", u""};
    std::u16string in;
    std::u16string want;
    for (const std::u16string& r : runs) {
        if (!in.empty() || &r != &runs[0]) {
            in += u'\0';
            want += u'\0';
        }
        in += r;
        want += Whole(Direction::Cyr2Lat, r);
    }
    std::u16string text = in;
    ConvertText(tc, Direction::Cyr2Lat, text);
    EXPECT_EQ(text, want);
}

}  // namespace
