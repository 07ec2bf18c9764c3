// How a whole text is walked: cut at NULs, and into pieces where the rules
// let it be cut, each piece converted on its own.
#include "TextConverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Letters.h"
#include "Overwrite.h"

namespace {

// Pieces of about this many units keep the converter's memory small and in
// cache.
constexpr size_t kPiece = size_t{1} << 15;

// A text longer than this converts through pieces even in place: its
// result's room, and the converter's working text, stay a few MiB.
constexpr size_t kLongestInPlace = size_t{1} << 20;

// The longest run the engine's 32-bit capacity takes with room for any
// result.
constexpr size_t kLongestRun = (UINT32_MAX - 1) / Growth(Conversion::Lat2Tra);

bool Standard(Conversion c, const RuleSet& rules) { return rules.standard && c != Conversion::Cyr2Tra; }

// The first NUL from `pos`, or npos: sixteen units a step, each word of
// four tested for a zero unit at once.
size_t FindNul(std::u16string_view text, size_t pos) {
    constexpr uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
    const char16_t* p = text.data();
    const size_t n = text.size();
    for (; pos + 16 <= n; pos += 16) {
        uint64_t w[4];
        std::memcpy(w, p + pos, sizeof w);
        uint64_t zero = 0;
        for (const uint64_t x : w) zero |= (x - kLow) & ~x & kHigh;
        if (zero != 0) break;
    }
    for (; pos < n; ++pos) {
        if (p[pos] == u'\0') return pos;
    }
    return std::u16string_view::npos;
}

// A piece with no cut in it may be far longer than kPiece; its result and
// the converter's working text are allocated inside the conversion, where
// running out would end the program (no exceptions in WebAssembly). Looked
// at first, with room for both.
bool RoomFor(size_t units, Conversion c) {
    if (units > kLongestRun) return false;
    if (units <= 4 * kPiece) return true;
    void* probe = std::malloc((size_t{Growth(c)} * units + 1) * sizeof(char16_t) * 2);
    std::free(probe);
    return probe != nullptr;
}

// One run with no NUL, `n` units at most kLongestRun, into the converter's piece.
size_t ConvertPiece(TextConverter& tc, Conversion c, const char16_t* text, size_t n, const RuleSet& rules) {
    const size_t room = size_t{Growth(c)} * n + 1;
    if (tc.piece.size() < room) tc.piece.resize(room);  // grows, never shrinks: no piece pays for zeroing it
    std::copy(text, text + n, tc.piece.begin());
    tc.piece[n] = u'\0';
    return Convert(tc, c, tc.piece.data(), static_cast<uint32_t>(room), rules);
}

}  // namespace

// Every basic rule looks at most one unit back, at what is already
// converted, and one ahead. A space, a carriage return and a line feed
// have no rule of their own and stay as they are, and before a letter
// each reads as the start of a text (IsStart, as a NUL would): no rule
// tells them apart there. Cut after one, the unit before it still sees it
// ahead, and the unit after it sees a start behind as it did, so both
// sides convert as within the whole. Lat2Tra's second step cuts its
// Cyrillic after the same unit, which the first step left as it was.
//
// The standard rules look along a line, at whole words and their
// neighbours, and never past a line break: only a line feed is a cut.
bool CutsAfter(char16_t unit, Conversion c, const RuleSet& rules) {
    if (Standard(c, rules)) return unit == u'\n' || unit == u'\0';
    return IsStart(unit);
}

size_t PieceEnd(std::u16string_view text, size_t target) {
    if (text.size() <= target) return text.size();
    size_t lf = target > 0 ? text.rfind(u'\n', target - 1) : std::u16string_view::npos;
    if (lf == std::u16string_view::npos) lf = text.find(u'\n', target);
    return lf == std::u16string_view::npos ? text.size() : lf + 1;
}

size_t PieceEnd(std::u16string_view text, size_t target, Conversion c, const RuleSet& rules) {
    if (text.size() <= target) return text.size();
    for (size_t i = target; i > 0; --i) {
        if (CutsAfter(text[i - 1], c, rules)) return i;
    }
    for (size_t i = target; i < text.size(); ++i) {
        if (CutsAfter(text[i], c, rules)) return i + 1;
    }
    return text.size();
}

size_t LastCut(std::u16string_view text, Conversion c, const RuleSet& rules) {
    for (size_t i = text.size(); i > 0; --i) {
        if (CutsAfter(text[i - 1], c, rules)) return i;
    }
    return 0;
}

bool ConvertWhole(TextConverter& tc, Conversion c, std::u16string_view text, const TextSink& emit,
                  const RuleSet& rules) {
    static const char16_t kNul = u'\0';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t runEnd = FindNul(text, pos);
        if (runEnd == std::u16string_view::npos) runEnd = text.size();
        while (pos < runEnd) {
            const size_t n = PieceEnd(text.substr(pos, runEnd - pos), kPiece, c, rules);
            if (!RoomFor(n, c)) return false;
            const size_t m = ConvertPiece(tc, c, text.data() + pos, n, rules);
            if (!emit(tc.piece.data(), m)) return false;
            pos += n;
        }
        if (runEnd < text.size()) {
            if (!emit(&kNul, 1)) return false;
            pos = runEnd + 1;
        }
    }
    return true;
}

bool ConvertWholeInto(TextConverter& tc, Conversion c, std::u16string_view text, std::u16string& out,
                      const RuleSet& rules) {
    out.clear();
    return ConvertWhole(
        tc, c, text,
        [&out](const char16_t* units, size_t count) {
            out.append(units, count);
            return true;
        },
        rules);
}

bool ConvertInPlace(TextConverter& tc, Conversion c, std::u16string& text, std::u16string& spare,
                    const RuleSet& rules, bool mayHaveNul) {
    const size_t n = text.size();
    if (n > kLongestInPlace || (mayHaveNul && FindNul(text, 0) != std::u16string_view::npos)) {
        const bool done = ConvertWholeInto(tc, c, text, spare, rules);
        text.swap(spare);
        return done;
    }
    const size_t room = size_t{Growth(c)} * n + 1;
    Overwrite(text, room, [n, room](char16_t* p) {
        p[n] = u'\0';
        return room;
    });
    text.resize(Convert(tc, c, text.data(), static_cast<uint32_t>(room), rules));
    return true;
}

TextStream::TextStream(TextConverter& tc, Conversion c, const RuleSet& rules) : tc_(tc), c_(c), rules_(rules) {}

bool TextStream::Put(std::u16string_view part, const TextSink& emit) {
    const size_t cut = LastCut(part, c_, rules_);
    if (cut == 0) {
        held_.append(part);
        return true;
    }
    bool done;
    if (held_.empty()) {
        done = ConvertWhole(tc_, c_, part.substr(0, cut), emit, rules_);
    } else {
        held_.append(part.substr(0, cut));
        done = ConvertWhole(tc_, c_, held_, emit, rules_);
    }
    held_.assign(part.substr(cut));
    return done;
}

bool TextStream::End(const TextSink& emit) {
    const bool done = ConvertWhole(tc_, c_, held_, emit, rules_);
    held_.clear();
    return done;
}

void ReleaseMemory(TextConverter& tc) {
    for (std::u16string* s : {&tc.work, &tc.piece}) {
        s->clear();
        s->shrink_to_fit();
    }
}
