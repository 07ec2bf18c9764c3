// The conversion engine: Belarusian text between Cyrillic (kirylica), the
// Latin alphabet (lacinka) and an ASCII transliteration. No OS calls.
//
// Every text is UTF-16 code units (char16_t); a "character" is one unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// pieces' results, joined, are the whole text's result (TextWalk.cpp says
// why each cut holds).
//
// True when a text may be cut right after `unit` by conversion `c` with
// `rules`: the basic rules after a space, a carriage return, a line feed or
// a NUL; the standard rules after a line feed or a NUL.
bool CutsAfter(char16_t unit, Conversion c, const RuleSet& rules);

// The end of the first piece of `text`, at most about `target` units long:
// right after the last cut within the first `target` units, else right
// after the first cut beyond them, else the whole text. Without a
// conversion, only line feeds cut (true for every rule set).
size_t PieceEnd(std::u16string_view text, size_t target);
size_t PieceEnd(std::u16string_view text, size_t target, Conversion c, const RuleSet& rules);

// Right after the last cut in `text`; 0 when it has none.
size_t LastCut(std::u16string_view text, Conversion c, const RuleSet& rules);

// Takes converted text piece by piece: `count` units at `units`; false
// stops the walk.
using TextSink = std::function<bool(const char16_t* units, size_t count)>;

// Converts a whole text of any length by `c`, as one text: a NUL is kept,
// each run between NULs converts on its own, and the rest goes through
// pieces cut where the rules allow, so memory follows the piece and not
// the text. The result goes to `emit` piece by piece. False when `emit`
// said stop, or when a piece that cannot be cut (a line with no cut in
// it) is too long for memory or the engine's 32-bit capacity (`emit` then
// has the result up to that piece).
bool ConvertWhole(TextConverter& tc, Conversion c, std::u16string_view text, const TextSink& emit,
                  const RuleSet& rules = {});

// The same, the result replacing what `out` held.
bool ConvertWholeInto(TextConverter& tc, Conversion c, std::u16string_view text, std::u16string& out,
                      const RuleSet& rules = {});

// The same, the result replacing `text`: in its own buffer when it is short
// and (`mayHaveNul` false: the caller knows) has no NUL, else through
// `spare`, which the two then swap.
bool ConvertInPlace(TextConverter& tc, Conversion c, std::u16string& text, std::u16string& spare,
                    const RuleSet& rules = {}, bool mayHaveNul = true);

// A text converted as it comes: each part given converts as far as its
// last cut, and what follows that cut is held until the next part shows
// how it converts. The parts' results, joined, are the whole text's.
class TextStream {
public:
    TextStream(TextConverter& tc, Conversion c, const RuleSet& rules = {});

    // The next part of the text; false as ConvertWhole's.
    bool Put(std::u16string_view part, const TextSink& emit);
    // The text has ended: converts what is held.
    bool End(const TextSink& emit);
    // Units held: given but not yet converted.
    size_t Held() const { return held_.size(); }

private:
    TextConverter& tc_;
    Conversion c_;
    RuleSet rules_;
    std::u16string held_;  // no cut inside
};

// Gives back the memory a converter keeps from call to call for its
// working text and the walk's pieces.
void ReleaseMemory(TextConverter& tc);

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
    std::u16string piece;  // the walk's piece and room for its result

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
