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
#include <vector>

#include "Alphabet.h"
#include "Overwrite.h"
#include "Paths.h"
#include "TextConverter.h"
#include "Vector.h"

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
// exception row for those. Derived from the rules by BuildQuick, once.
struct QuickTable {
    struct Exception {
        uint32_t after[2];  // 0x10000: no such character
        char16_t to[2];
        uint8_t takesAfter[2];  // the character after is consumed too
    };
    char16_t to[alphabet::kIndexSpan];
    uint8_t row[alphabet::kIndexSpan];  // into `exceptions`; 0: none
    std::vector<Exception> exceptions;
};

// Runs a rule on one character, with a given character after it, and notes
// what it did and looked at.
class ProbeFrame {
public:
    ProbeFrame(char16_t c, char16_t after) : cur_(c), after_(after) {}

    char16_t Before() { return Touch(); }
    char16_t Current() const { return cur_; }
    char16_t After() {
        readAfter = true;
        if (erased) touched = true;  // it would see past the erased character
        return after_;
    }
    void Write(char16_t c) { cur_ = c; }
    void Insert(char16_t) { Touch(); }
    void EraseAfter() { erased = true; }
    void OverwriteAfter(char16_t) { Touch(); }

    bool touched = false;  // it looked back, or made more than one unit
    bool readAfter = false;
    bool erased = false;

private:
    char16_t Touch() {
        touched = true;
        return u'\0';
    }
    char16_t cur_;
    char16_t after_;
};

// Probes the rule on every unit below kIndexSpan; a rule that reads the
// character after is probed on every value of it. Units at or above
// kIndexSpan have no rule and look alike to every rule, so 0xFFFF stands
// for them, and for "all the others".
// With `lookAhead` false, letters that read the character after always run
// their rule.
template <class Rule>
QuickTable BuildQuick(Rule rule, bool lookAhead) {
    constexpr uint32_t kSpan = alphabet::kIndexSpan;
    constexpr uint32_t kNone = 0x10000;
    auto probe = [&](uint32_t c, char16_t after) {
        ProbeFrame f(static_cast<char16_t>(c), after);
        rule(f);
        return f;
    };
    QuickTable quick;
    quick.exceptions.push_back({{kNone, kNone}, {0, 0}, {0, 0}});
    for (uint32_t c = 0; c < kSpan; ++c) {
        quick.to[c] = 0;
        quick.row[c] = 0;
        const ProbeFrame plain = probe(c, u'\uFFFF');
        if (c == 0 || plain.touched || plain.erased) continue;  // NUL ends the walk
        if (!plain.readAfter) {
            quick.to[c] = plain.Current();
            continue;
        }
        if (!lookAhead) continue;
        QuickTable::Exception row{{kNone, kNone}, {0, 0}, {0, 0}};
        int found = 0;
        for (uint32_t a = 0; a < kSpan && found <= 2; ++a) {
            const ProbeFrame f = probe(c, static_cast<char16_t>(a));
            if (f.touched) {
                found = 3;
            } else if (f.Current() != plain.Current() || f.erased) {
                if (found < 2) {
                    row.after[found] = a;
                    row.to[found] = f.Current();
                    row.takesAfter[found] = f.erased;
                }
                ++found;
            }
        }
        if (found > 2 || quick.exceptions.size() == 0xFF) continue;
        quick.to[c] = plain.Current();
        quick.row[c] = static_cast<uint8_t>(quick.exceptions.size());
        quick.exceptions.push_back(row);
    }
    return quick;
}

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

// Whether a NUL-terminated text ends within its first n units, read one at
// a time: never past its NUL.
inline bool EndsWithin(const char16_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == u'\0') return true;
    }
    return false;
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

// `letter(converter, frame)` runs the conversion's rule on any frame. Its
// quick table, and its vector table on a vector path, are derived on first
// use, once for the whole program.
template <bool LookAhead, class Letter>
void TextConverter::Walk(char16_t* text, uint32_t capacity, Letter letter) {
    static const QuickTable quick =
        BuildQuick([letter, probe = TextConverter()](ProbeFrame& f) mutable { letter(probe, f); }, LookAhead);
    auto step = [this, letter](StreamFrame& f) { letter(*this, f); };
    const KernelPath path = ActiveKernelPath();
    // A text too short for the vector walk does not build its table: a
    // clipboard's or a short command line's would wait a millisecond for it.
    if (path != KernelPath::Scalar && !EndsWithin(text, 2 * kVectorBlock[path == KernelPath::Avx2 ? 1 : 0])) {
        static const VectorTable vec =
            BuildVectorTable([letter, probe = TextConverter()](EmitProbe& f) mutable { letter(probe, f); });
        if (vec.usable && VectorWalk<LookAhead>(*this, text, capacity, quick, vec, path, step)) return;
    }
    Run<LookAhead>(text, capacity, quick, step);
}
