// Guesses at an encoding from the bytes: UTF-16 by its zero bytes, the
// Cyrillic code pages by where their letters fall.
#include "EncodingGuess.h"

#include <algorithm>

namespace {

constexpr size_t kSniff = size_t{64} << 10;  // bytes looked at for a hint

// Where an 8-bit Cyrillic code page has Belarusian letters: its small and
// its capital letters, as byte ranges and single bytes (ё і ў, Ё І Ў), and
// the small vowels а о е і ы я у, the commonest letters of a text.
struct CodePage {
    const char* option;
    unsigned char smallFirst, smallLast, capitalFirst, capitalLast;
    unsigned char small[3], capital[3];
    unsigned char vowels[7];
};
constexpr CodePage kCodePages[] = {
    {"-f cp1251", 0xE0, 0xFF, 0xC0, 0xDF, {0xB8, 0xB3, 0xA2}, {0xA8, 0xB2, 0xA1},
     {0xE0, 0xEE, 0xE5, 0xB3, 0xFB, 0xFF, 0xF3}},
    // KOI8-R has no і ў; KOI8-U and KOI8-RU put і at 0xA6 and ў at 0xAE.
    {"-f koi8-r", 0xC0, 0xDF, 0xE0, 0xFF, {0xA3, 0xA6, 0xAE}, {0xB3, 0xB6, 0xBE},
     {0xC1, 0xCF, 0xC5, 0xA6, 0xD9, 0xD1, 0xD5}},
    {"-f iso-8859-5", 0xD0, 0xEF, 0xB0, 0xCF, {0xF1, 0xF6, 0xFE}, {0xA1, 0xA6, 0xAE},
     {0xD0, 0xDE, 0xD5, 0xF6, 0xEB, 0xEF, 0xE3}},
};

}  // namespace

// UTF-16 read as UTF-8: one byte of each pair is mostly NUL (ASCII) or 0x04
// (Cyrillic), the other mostly not. 1 little-endian, 2 big-endian, 0 neither.
int LooksLikeUtf16(const char* s, size_t n) {
    n = std::min(n, kSniff) & ~size_t{1};
    if (n < 4) return 0;
    size_t high[2] = {0, 0}, nul[2] = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        high[i & 1] += b == 0 || b == 4;
        nul[i & 1] += b == 0;
    }
    const size_t half = n / 2;
    for (int p = 0; p < 2; ++p) {
        if (nul[p] > 0 && high[p] * 10 >= half * 9 && high[1 - p] * 2 < half) return p == 1 ? 1 : 2;
    }
    return 0;
}

// An 8-bit Cyrillic text read as UTF-8: nearly every byte above ASCII is
// a letter of the code page, and most letters are small ones. Of the code
// pages that fit, the one with the most vowels wins.
std::string EncodingHint(const char* s, size_t n) {
    const int order = LooksLikeUtf16(s, n);
    if (order != 0) return order == 1 ? "-f utf-16le" : "-f utf-16be";
    n = std::min(n, kSniff);
    size_t upper = 0, pairs = 0;
    size_t small[3] = {}, letters[3] = {}, vowels[3] = {};
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) continue;
        ++upper;
        // Well-formed two-byte UTF-8 (all of Cyrillic) says the text is UTF-8 after all.
        pairs += b >= 0xC2 && b <= 0xDF && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80;
        for (size_t k = 0; k < 3; ++k) {
            const CodePage& p = kCodePages[k];
            const bool isSmall = (b >= p.smallFirst && b <= p.smallLast) || std::count(p.small, p.small + 3, b) > 0;
            const bool isCapital =
                (b >= p.capitalFirst && b <= p.capitalLast) || std::count(p.capital, p.capital + 3, b) > 0;
            small[k] += isSmall;
            vowels[k] += std::count(p.vowels, p.vowels + 7, b) > 0;
            letters[k] += isSmall || isCapital;
        }
    }
    if (upper < 3 || pairs * 4 >= upper) return "";  // a stray byte or two say little
    int best = -1;
    for (int k = 0; k < 3; ++k) {
        if (letters[k] * 10 < upper * 9 || small[k] * 2 < letters[k]) continue;
        if (best < 0 || vowels[k] > vowels[best]) best = k;
    }
    return best < 0 ? "" : kCodePages[best].option;
}
