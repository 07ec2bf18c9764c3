// The conversion frame: walks a text one character at a time and lets the
// letter rules read and change it; on a vector path, whole blocks at a time
// wherever the vector tables decide them (Vector.h).
//
// What a rule sees: the character before is the last character already
// produced (NUL at the start), the character after is the next unconverted
// input character (NUL at the end). A rule may write the current character,
// insert one letter in front of it (the cursor steps over both), erase the
// input character after it, or overwrite that character and step over it.
//
// Done literally on one string, an insert moves the whole tail of the text,
// which is quadratic on large texts. StreamFrame gives the rules exactly the
// same view while appending the output to `work` and reading the
// unconverted input straight from the caller's buffer, so each step is O(1).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Alphabet.h"
#include "Overwrite.h"
#include "Paths.h"
#include "TextConverter.h"
#include "Vector.h"

// Each conversion's walk is a function of its own, and the lambdas that
// carry its rule into it are inlined like the rule (LUNORA_RULE). Left to
// the compiler, a call per step made the scalar Cyr2Lat a quarter slower,
// and a walk inlined into its caller the scalar Lat2Cyr a few percent.
#if defined(__GNUC__) || defined(__clang__)
#define LUNORA_RULE_LAMBDA __attribute__((always_inline))
#define LUNORA_WALK __attribute__((noinline))
#else
#define LUNORA_RULE_LAMBDA
#define LUNORA_WALK
#endif

class StreamFrame {
public:
    // `out` is where the next character goes; `outStart` where the output begins.
    StreamFrame(const char16_t* in, char16_t* outStart, char16_t* out)
        : in_(in), out_(out), outStart_(outStart) {}

    char16_t Before() const { return out_ == outStart_ ? u'\0' : out_[-1]; }
    char16_t Current() const { return cur_; }
    char16_t After() const { return in_[1]; }

    void Write(char16_t c) { cur_ = c; }
    void Insert(char16_t c) { *out_++ = c; }
    void EraseAfter() { ++in_; }
    void OverwriteAfter(char16_t c) {
        *out_++ = cur_;
        cur_ = c;
        ++in_;
    }

    // Frame side: start a step on the input character, then finish it.
    void Begin() { cur_ = *in_; }
    void End() {
        *out_++ = cur_;
        ++in_;
    }
    const char16_t* Input() const { return in_; }
    char16_t* Output() const { return out_; }
    size_t Produced() const { return static_cast<size_t>(out_ - outStart_); }

private:
    const char16_t* in_;
    char16_t* out_;
    char16_t* const outStart_;
    char16_t cur_ = 0;
};

// What the walk does without calling a rule, per code unit below
// kIndexSpan: `to` is what the unit becomes (itself when it has no rule),
// or 0 when its rule must run. A rule that looks only at the character
// after it, and only to tell one or two characters from all the others
// (з before ь, c before h), keeps a `to` for all the others and an
// exception row for those. Derived from the rules by BuildQuick
// (TableBuilder.h).
struct QuickTable {
    struct Exception {
        uint32_t after[2];  // 0x10000: no such character
        char16_t to[2];
        uint8_t takesAfter[2];  // the character after is consumed too
    };
    // Row 0 is no exception; letters beyond the last row run their rule.
    static constexpr size_t kRows = 32;
    char16_t to[alphabet::kIndexSpan];
    uint8_t row[alphabet::kIndexSpan];  // into `exceptions`; 0: none
    Exception exceptions[kRows];
};

// A conversion's tables, as its letter rule makes them: generated into
// engine/tables/ and compiled in (Tables.h), so that no process builds them.
struct ConversionTables {
    bool lookAhead;  // the quick table has look-ahead rows, and the walk reads them
    QuickTable quick;
    VectorTable vector;
};

// One step of the walk at `in`: units with no rule and the quick table's
// answers without a rule, else the rule on a frame.
template <bool LookAhead, class Step>
LUNORA_RULE void QuickStep(const QuickTable& quick, const char16_t*& in, char16_t*& out, char16_t* start,
                           Step& step) {
    const char16_t c = *in;
    if (c >= alphabet::kIndexSpan) {
        *out++ = c;
        ++in;
        return;
    }
    if (const char16_t q = quick.to[c]) {
        if constexpr (LookAhead) {
            const QuickTable::Exception& x = quick.exceptions[quick.row[c]];
            const uint32_t after = in[1];
            if ((after == x.after[0]) | (after == x.after[1])) {
                const int k = after == x.after[1];
                *out++ = x.to[k];
                in += 1 + x.takesAfter[k];
                return;
            }
        }
        *out++ = q;
        ++in;
        return;
    }
    StreamFrame frame(in, start, out);
    frame.Begin();
    step(frame);
    frame.End();
    in = frame.Input();
    out = frame.Output();
}

// The walk's end: the result's length is noted and, when it fits, the result
// with its NUL goes back into the caller's buffer, from `same` on: the
// buffer's first `same` units are the result's already.
inline void CopyBack(TextConverter& tc, char16_t* text, uint32_t capacity, size_t m, size_t same = 0) {
    tc.pos = static_cast<uint32_t>(m + 1);
    if (m + 1 <= capacity) {
        tc.copyFrom = tc.work.c_str() + same;
        tc.copyTo = text + same;
        tc.copyTo = CopyUnits(tc.copyFrom, tc.work.c_str() + m + 1, tc.copyTo);
        tc.copyFrom = tc.work.c_str() + m + 1;
    }
}

template <bool LookAhead, class Step>
void TextConverter::Run(char16_t* text, uint32_t capacity, const QuickTable& quick, Step step) {
    // The output gets the room the caller's buffer has, enough for a result
    // that fits; a longer one grows `work` by doubling. A capacity far beyond
    // the text must not cost memory, so a large one is held to twice the
    // text; below that the text is not counted first.
    constexpr size_t kUncountedRoom = size_t{1} << 16;
    const char16_t* in = text;
    size_t produced = 0;
    size_t room = std::max<size_t>(capacity, 16);
    if (room > kUncountedRoom) {
        room = std::min(room, std::max<size_t>(2 * std::char_traits<char16_t>::length(text), 16));
    }
    for (;;) {
        Overwrite(work, room, [&](char16_t* start) {
            char16_t* out = start + produced;
            // A step writes at most two units.
            char16_t* const limit = start + room - 2;
            while (*in != u'\0' && out <= limit) QuickStep<LookAhead>(quick, in, out, start, step);
            produced = static_cast<size_t>(out - start);
            return produced;
        });
        if (*in == u'\0') break;
        room *= 2;
    }
    CopyBack(*this, text, capacity, produced);
}

// The walk on a vector path: the kernel takes every block it decides, the
// steps above the rest (the first unit, a unit the kernel leaves, the
// tail). The state between steps is only the input position and the last
// unit put out, so either may take over from the other anywhere. The text
// up to its first unit that a rule may touch is its own result: it is
// copied, not walked, and not copied back. False for a text too short to
// fill two blocks: Run walks it.
template <bool LookAhead, class Step>
bool VectorWalk(TextConverter& tc, char16_t* text, uint32_t capacity, const QuickTable& quick,
                const VectorTable& vec, KernelPath path, Step step) {
    const bool avx2 = path == KernelPath::Avx2;
    const size_t block = kVectorBlock[avx2 ? 1 : 0];
    const size_t same = avx2 ? FirstInRangesAvx2(text, vec.ruleLo, vec.ruleHi)
                             : FirstInRangesSse(text, vec.ruleLo, vec.ruleHi);
    const size_t n = same + (avx2 ? TextLengthAvx2(text + same) : TextLengthSse(text + same));
    if (n < 2 * block) return false;
    if (same == n) {  // nothing to convert: the buffer holds the result
        AssignUnits(tc.work, text, n);
        tc.pos = static_cast<uint32_t>(n + 1);
        return true;
    }
    const char16_t* in = text + same;
    const char16_t* const end = text + n;
    size_t produced = 0;
    // Where any result fits, it goes back while it is made, a stretch at a
    // time, while that stretch is still in cache; never over the input not
    // yet read, nor the unit before it, which the kernels read again.
    constexpr size_t kStretch = size_t{1} << 14;
    const bool early = capacity >= 2 * n + 1;
    size_t back = same;  // the buffer's first `back` units are the result's
    // Room for any result, and for the kernels' fixed-width stores past it.
    Overwrite(tc.work, 2 * n + kVectorSlack, [&](char16_t* start) {
        char16_t* out = CopyUnits(text, text + same, start);
        if (same == 0) QuickStep<LookAhead>(quick, in, out, start, step);
        while (in < end) {
            if (static_cast<size_t>(end - in) >= block) {
                const char16_t* const until = early ? in + std::min<size_t>(end - in, kStretch) : end;
                VectorCursor cursor{in, out};
                if (avx2) {
                    VectorRunAvx2(vec, cursor, until);
                } else {
                    VectorRunSse(vec, cursor, until);
                }
                in = cursor.in;
                out = cursor.out;
                if (early) {
                    const size_t safe = std::min<size_t>(out - start, in - text - 1);
                    if (safe > back) {
                        CopyUnits(start + back, start + safe, text + back);
                        back = safe;
                    }
                }
                if (in == end) break;
            }
            QuickStep<LookAhead>(quick, in, out, start, step);
        }
        produced = static_cast<size_t>(out - start);
        return produced;
    });
    CopyBack(tc, text, capacity, produced, back);
    return true;
}

// `letter(converter, frame)` runs the conversion's rule on any frame;
// `Tables` are the ones generated from that rule.
template <const ConversionTables& Tables, class Letter>
LUNORA_WALK void TextConverter::Walk(char16_t* text, uint32_t capacity, Letter letter) {
    constexpr bool kLookAhead = Tables.lookAhead;
    auto step = [this, letter](StreamFrame& f) LUNORA_RULE_LAMBDA { letter(*this, f); };
    const KernelPath path = ActiveKernelPath();
    if (path != KernelPath::Scalar && Tables.vector.usable &&
        VectorWalk<kLookAhead>(*this, text, capacity, Tables.quick, Tables.vector, path, step)) {
        return;
    }
    Run<kLookAhead>(text, capacity, Tables.quick, step);
}
