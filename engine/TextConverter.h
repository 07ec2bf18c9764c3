// The conversion engine: Belarusian text between Cyrillic (kirylica), the
// Latin alphabet (lacinka) and an ASCII transliteration. No OS calls.
//
// Every text is UTF-16 code units (char16_t); a "character" is one unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextConverter;
struct QuickTable;
struct ConversionTables;

// The letter rules run once per character inside the frame's loop; inlined
// there, the frame's cursors stay in registers.
#if defined(_MSC_VER)
#define LUNORA_RULE __forceinline
#else
#define LUNORA_RULE inline __attribute__((always_inline))
#endif

// The four conversions every caller offers. Lat2Tra is Lat2Cyr and then
// Cyr2Tra on the same text.
enum class Conversion : uint8_t { Cyr2Lat, Lat2Cyr, Cyr2Tra, Lat2Tra };

// A converted text is at most Growth(c) times as long as its input, in
// UTF-16 units: each conversion at most doubles it, Lat2Tra runs two.
constexpr uint32_t Growth(Conversion c) { return c == Conversion::Lat2Tra ? 4 : 2; }

// Which rules a conversion follows. The basic rules are Lunora's own, fixed
// and simple (what the Windows program does by default); the standard rules
// are standard lacinka, for Cyr2Lat and Lat2Cyr (and so the reading of
// lacinka in Lat2Tra). Cyr2Tra has one rule set.
struct RuleSet {
    bool standard = false;
    bool softness = true;    // standard Cyr2Lat marks transit softness: снег → śnieh
    bool classical = false;  // standard Lat2Cyr writes classical Cyrillic: śnieh → сьнег
};

// Converts the NUL-terminated `text` in place by `c`, as the converter's own
// conversions do: `capacity` is the number of units the buffer holds, its
// NUL included, and a result that does not fit leaves the buffer as it was.
// Returns the length (before its NUL) of the text the buffer then holds.
// With a capacity of Growth(c) times the text's length plus one, every
// result fits.
size_t Convert(TextConverter& tc, Conversion c, char16_t* text, uint32_t capacity, const RuleSet& rules = {});

// Where a text may be cut into pieces that convert independently: the
// pieces' results, joined, are the whole text's result. Returns the end of
// the first piece of `text`, at most about `target` units long: right after
// the last line feed within the first `target` units, else right after the
// first line feed beyond them, else the whole text.
size_t PieceEnd(std::u16string_view text, size_t target);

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

    // Alphabet tables, entry by entry as the letter rules know them (their
    // constant source and indexes: Alphabet.h).
    char16_t cyrLower[35];
    char16_t cyrUpper[35];
    char16_t latLower[31];
    char16_t latUpper[31];
    char16_t latVowels[6];
    char16_t hardLNextLower[35];  // 30 letters, then five NULs: the end of text counts
    char16_t hardLNextUpper[30];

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

    // The letter rules, one character at a time, over any frame that offers
    // Before/Current/After/Write/Insert/EraseAfter/OverwriteAfter (Frame.h);
    // defined with each conversion (Cyr2Lat.h, Lat2Cyr.h, Cyr2Tra.h). The
    // conversions run them over a fast frame, the tests over a literal one.
    template <class Frame> LUNORA_RULE void Cyr2LatLetter(Frame& f);
    template <class Frame> LUNORA_RULE void Lat2CyrLetter(Frame& f);
    template <class Frame> LUNORA_RULE void Cyr2TraLetter(Frame& f);

    // The rules' table tests (TableTests.h): membership, with `scan` left at
    // the first matching entry's index (the table's size when none matches).
    bool InCyrLower(char16_t c);
    bool InLatLower(char16_t c);
    bool InLatVowels(char16_t c);
    bool InHardLNextLower(char16_t c);
    bool InHardLNext(char16_t c);  // either case; entry k of the lower set first

private:
    // The frame's walk over one conversion's letter rule and the tables
    // generated from it (Frame.h, Tables.h).
    template <const ConversionTables& Tables, class Letter>
    void Walk(char16_t* text, uint32_t capacity, Letter letter);
    template <bool LookAhead, class Step>
    void Run(char16_t* text, uint32_t capacity, const QuickTable& quick, Step step);

    // Rules that two conversions share (SharedRules.h).
    template <class Frame> LUNORA_RULE void ChLetter(Frame& f);
    template <class Frame> LUNORA_RULE void SmallIotatedLetter(Frame& f);
    template <class Frame> LUNORA_RULE void CapitalIotatedLetter(Frame& f, bool spaceIsSmall, bool afterCapitalVowel);
};
