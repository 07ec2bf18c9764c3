// The conversion frame: walks a text one character at a time and lets the
// letter rules read and change it.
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

#include "TextConverter.h"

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

// Runs a rule on one character and notes whether it looked at anything but
// the character itself or made anything but one character of it.
class ProbeFrame {
public:
    explicit ProbeFrame(char16_t c) : cur_(c) {}

    char16_t Before() { return Touch(); }
    char16_t Current() const { return cur_; }
    char16_t After() { return Touch(); }
    void Write(char16_t c) { cur_ = c; }
    void Insert(char16_t) { Touch(); }
    void EraseAfter() { Touch(); }
    void OverwriteAfter(char16_t) { Touch(); }

    bool ContextFree() const { return !touched_; }

private:
    char16_t Touch() {
        touched_ = true;
        return u'\0';
    }
    char16_t cur_;
    bool touched_ = false;
};

template <class Step>
void TextConverter::BuildQuick(char16_t* quick, Step step) {
    for (uint32_t c = 0; c < kIndexSpan; ++c) {
        ProbeFrame probe(static_cast<char16_t>(c));
        step(probe);
        quick[c] = probe.ContextFree() ? probe.Current() : u'\0';
    }
}

// Lets `fill` write into the first `size` units of `s` (the old content
// kept) and makes `s` as long as `fill` says. Where the library can, the
// room is not zeroed first.
template <class Fill>
void Overwrite(std::u16string& s, size_t size, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    s.resize_and_overwrite(size, [&](char16_t* p, size_t) { return fill(p); });
#else
    s.resize(size);
    s.resize(fill(&s[0]));
#endif
}

template <class Step>
void TextConverter::Run(char16_t* text, uint32_t capacity, const char16_t* quick, Step step) {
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
            while (*in != u'\0' && out <= limit) {
                // Most characters need no look around: one table load, one store.
                const char16_t c = *in;
                const char16_t q = c < kIndexSpan ? quick[c] : c;
                if (q != u'\0') {
                    *out++ = q;
                    ++in;
                    continue;
                }
                StreamFrame frame(in, start, out);
                frame.Begin();
                step(frame);
                frame.End();
                in = frame.Input();
                out = frame.Output();
            }
            produced = static_cast<size_t>(out - start);
            return produced;
        });
        if (*in == u'\0') break;
        room *= 2;
    }
    const size_t m = produced;
    pos = static_cast<uint32_t>(m + 1);

    if (m + 1 <= capacity) {
        copyFrom = work.c_str();
        copyTo = text;
        copyTo = std::copy(copyFrom, copyFrom + m + 1, copyTo);
        copyFrom += m + 1;
    }
}
