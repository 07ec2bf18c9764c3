// Helpers for the engine tests: readable UTF-16 in failure messages, a call
// with a capacity the result always fits, and the literal insert/erase frame
// the fast frame is compared with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "TextConverter.h"

// The text as UTF-8 and its code units in hex, for failure messages.
std::string Describe(const std::u16string& s);

// UTF-8 to UTF-16, for files the tests read (the corpus, word lists): valid
// UTF-8 only.
std::u16string FromUtf8(const std::string& bytes);

// GoogleTest prints a u16string as escapes only; show the text too.
namespace testing::internal {
template <>
class UniversalPrinter<std::u16string> {
public:
    static void Print(const std::u16string& s, std::ostream* os) { *os << Describe(s); }
};
}  // namespace testing::internal

// The engine's own conversions, each with its letter rule for the literal
// frame. Lat2Tra is made of two of them and has no rule of its own.
struct NamedConversion {
    Conversion conv;
    const char* name;
    std::u16string (*literal)(const std::u16string&);  // the rule over LiteralFrame
};
extern const NamedConversion kAllConversions[3];

// Converts `in` through the engine's face with room for any result.
std::u16string Convert(TextConverter& tc, Conversion conv, const std::u16string& in);
std::u16string Convert(Conversion conv, const std::u16string& in);

// The whole text converted at once, NULs kept: each run between them in
// one call with room for any result (the walk's reference).
std::u16string ConvertRuns(Conversion conv, const std::u16string& text, const RuleSet& rules = {});

// The same in a buffer `shift` units into its storage, so that it may lie
// at any alignment: what the buffer then holds (`tc.work` as the face leaves it).
std::u16string ConvertShifted(TextConverter& tc, Conversion conv, const std::u16string& in, size_t shift,
                              const RuleSet& rules = {});

// `text` converts to itself through the face with no room, with room for
// all but its NUL and with just enough: the return value and `work` say so,
// and the buffer is untouched. Inline: the fuzzers share this file without
// GoogleTest's library.
inline void ExpectOwnResult(Conversion conv, const std::u16string& text, const RuleSet& rules, const char* what) {
    for (size_t capacity : {size_t{0}, text.size(), text.size() + 1}) {
        std::vector<char16_t> buffer(2 * text.size() + 1, u'#');
        std::copy(text.begin(), text.end(), buffer.begin());
        buffer[text.size()] = u'\0';
        const std::vector<char16_t> before = buffer;
        TextConverter tc;
        const size_t m = ::Convert(tc, conv, buffer.data(), static_cast<uint32_t>(capacity), rules);
        EXPECT_EQ(tc.work, text) << what << " capacity " << capacity;
        EXPECT_EQ(m, text.size()) << what << " capacity " << capacity;
        EXPECT_TRUE(buffer == before) << what << " capacity " << capacity;
    }
}

// The frame done literally on one string: a rule's insert and erase move the
// tail of the text. Quadratic, and the reference for the fast frame.
class LiteralFrame {
public:
    explicit LiteralFrame(std::u16string text) : work_(std::move(text)) {}

    char16_t Before() const { return pos_ == 0 ? u'\0' : work_[pos_ - 1]; }
    char16_t Current() const { return work_[pos_]; }
    char16_t After() const { return work_[pos_ + 1]; }  // [size()] is the NUL
    void Write(char16_t c) { work_[pos_] = c; }
    void Insert(char16_t c) {
        work_.insert(pos_, 1, c);
        ++pos_;
    }
    void EraseAfter() { work_.erase(pos_ + 1, 1); }
    void OverwriteAfter(char16_t c) {
        work_[pos_ + 1] = c;
        ++pos_;
    }

    // Visits every position up to and including the NUL; the NUL has no rule.
    template <class Rule>
    std::u16string Walk(Rule rule) {
        for (pos_ = 0; pos_ <= work_.size(); ++pos_) {
            if (pos_ < work_.size()) rule(*this);
        }
        return work_;
    }

private:
    std::u16string work_;
    size_t pos_ = 0;
};

// Random texts over the characters the rules care about, reproducible by seed.
std::u16string RandomText(uint32_t seed, size_t maxLength);

inline void PrintTo(const NamedConversion& c, std::ostream* os) { *os << c.name; }
