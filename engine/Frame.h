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
    StreamFrame(const char16_t* in, char16_t* out) : in_(in), out_(out), outStart_(out) {}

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
    size_t Produced() const { return static_cast<size_t>(out_ - outStart_); }

private:
    const char16_t* in_;
    char16_t* out_;
    char16_t* const outStart_;
    char16_t cur_ = 0;
};

template <class Step>
void TextConverter::Run(char16_t* text, uint32_t capacity, Step step) {
    const size_t n = std::char_traits<char16_t>::length(text);
    // A step produces at most two units per input unit it consumes.
    work.resize(2 * n);
    StreamFrame frame(text, work.data());
    const char16_t* end = text + n;
    while (frame.Input() < end) {
        frame.Begin();
        step(frame);
        frame.End();
    }
    const size_t m = frame.Produced();
    work.resize(m);
    pos = static_cast<uint32_t>(m + 1);

    if (m + 1 <= capacity) {
        copyFrom = work.c_str();
        copyTo = text;
        copyTo = std::copy(copyFrom, copyFrom + m + 1, copyTo);
        copyFrom += m + 1;
    }
}
