// The conversion engine: Belarusian text between Cyrillic (kirylica), the
// Latin alphabet (lacinka) and an ASCII transliteration. No OS calls.
//
// Every text is UTF-16 code units (char16_t); a "character" is one unit.
#pragma once

#include <cstdint>
#include <string>

// The letter rules run once per character inside the frame's loop; inlined
// there, the frame's cursors stay in registers.
#if defined(_MSC_VER)
#define LUNORA_RULE __forceinline
#else
#define LUNORA_RULE inline __attribute__((always_inline))
#endif

struct QuickTable;

class TextConverter {
public:
    TextConverter();

    // Each conversion takes a NUL-terminated UTF-16 text and converts it in
    // place. `capacity` is the number of UTF-16 units the buffer holds, its
    // terminating NUL included. Afterwards the buffer holds the converted
    // text with its NUL or, when that would not fit, exactly what it held
    // before. No result, no error: characters without a rule pass through.
    // The converted text is never longer than twice the input.
    void Cyr2Lat(char16_t* text, uint32_t capacity);  // Cyrillic to lacinka
    void Lat2Cyr(char16_t* text, uint32_t capacity);  // lacinka to Cyrillic
    void Cyr2Tra(char16_t* text, uint32_t capacity);  // Cyrillic to ASCII

    // The letter rules, one character at a time, over any frame that offers
    // Before/Current/After/Write/Insert/EraseAfter/OverwriteAfter (see
    // engine/Frame.h). The conversions above run them over a fast frame; the
    // tests run them over a literal insert/erase frame as well.
    template <class Frame> LUNORA_RULE void Cyr2LatLetter(Frame& f);
    template <class Frame> LUNORA_RULE void Lat2CyrLetter(Frame& f);
    template <class Frame> LUNORA_RULE void Cyr2TraLetter(Frame& f);

    // Table tests: a walk over the table in order, stopping at the first
    // equal entry. `scan` is left at that entry's index (or the table size
    // when nothing matched); the walk is answered from an index built once
    // from the table itself, so a test costs the same for every character.
    bool InCyrLower(char16_t c) { return Lookup(cyrLowerAt, c, 35, scan); }
    bool InLatLower(char16_t c) { return Lookup(latLowerAt, c, 31, scan); }
    bool InLatVowels(char16_t c) { return Lookup(latVowelsAt, c, 6, scan); }
    bool InHardLNextLower(char16_t c) { return Lookup(hardLNextLowerAt, c, 35, scan); }
    // Entry k of the lower set is compared before entry k of the upper set.
    bool InHardLNext(char16_t c) {
        uint32_t lower = 0;
        uint32_t upper = 0;
        const bool inLower = Lookup(hardLNextLowerAt, c, 35, lower);
        const bool inUpper = Lookup(hardLNextUpperAt, c, 30, upper);
        scan = lower < upper ? lower : upper;
        return inLower || inUpper;
    }

    // Alphabet tables, entry by entry as the letter rules know them.
    char16_t cyrLower[35];
    char16_t cyrUpper[35];        // consulted by no rule
    char16_t latLower[31];
    char16_t latUpper[31];        // consulted by no rule
    char16_t latVowels[6];
    char16_t hardLNextLower[35];  // 30 letters, then five NULs: the end of text counts
    char16_t hardLNextUpper[35];  // 30 letters; the last five are never consulted

    std::u16string work;  // converted output of the current or last call

    // One letter's scratch flags: set and cleared within its rule, so they
    // are always clear between letters and between calls.
    uint8_t hardL;
    uint8_t nextLower;
    uint8_t prevVowel;

    const char16_t* copyFrom;  // copy-out cursors, meaningful only during copy-out
    char16_t* copyTo;
    uint32_t pos;   // one past the terminating NUL of `work` after a call
    uint32_t scan;  // entry index left by the last table test

    // Entry indexes for the code units that can match, those below 0x480
    // (ASCII, Latin Extended-A, the Cyrillic block); kAbsent elsewhere.
    // No letter at or above kIndexSpan has a rule in any conversion.
    static constexpr uint32_t kIndexSpan = 0x480;
    static constexpr uint8_t kAbsent = 0xFF;

private:
    template <class Step>
    void Run(char16_t* text, uint32_t capacity, const QuickTable& quick, Step step);

    // Rules that two conversions share.
    template <class Frame> LUNORA_RULE void ChLetter(Frame& f);
    template <class Frame> LUNORA_RULE void SmallIotatedLetter(Frame& f);
    template <class Frame>
    LUNORA_RULE void CapitalIotatedLetter(Frame& f, bool spaceIsSmall, bool afterCapitalVowel);

    static bool Lookup(const uint8_t* at, char16_t c, uint32_t size, uint32_t& found) {
        const uint8_t k = c < kIndexSpan ? at[c] : kAbsent;
        found = k == kAbsent ? size : k;
        return k != kAbsent;
    }
    uint8_t cyrLowerAt[kIndexSpan];
    uint8_t latLowerAt[kIndexSpan];
    uint8_t latVowelsAt[kIndexSpan];
    uint8_t hardLNextLowerAt[kIndexSpan];
    uint8_t hardLNextUpperAt[kIndexSpan];
};
