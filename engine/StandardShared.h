// Standard lacinka: what both directions share. Each direction reads the
// text one word at a time; a rule sees its own word, and at most the
// neighbouring words on the same line (a one-letter word's case, a
// preposition's softness).
//
// For speed the result is written straight into room made at the end of
// `out` (twice the input is always enough, so a letter's units are stored two
// at a time whatever their count). A word of the alphabet's letters alone, most
// text, is written letter by letter as it is read: each letter's output is
// looked up by what its neighbours tell it, in tables made at compile time
// from the letter rules and checked against them there; the rare cases that
// look further (transit softness, a preposition, a one-letter word's case)
// leave the loop. Any other word goes to the general rules, which read it into
// a buffer kept for the whole text.
#pragma once

#include "StandardLacinka.h"
#include "Cyr2Lat.h"
#include "Lat2Cyr.h"
#include "Letters.h"
#include "Overwrite.h"
#include "Paths.h"
#include "Vector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace standard {


using std::size_t;

inline constexpr size_t kNone = static_cast<size_t>(-1);

// Rare paths kept out of the hot loops, whose cursors then stay in registers.
#if defined(_MSC_VER)
#define LUNORA_NOINLINE __declspec(noinline)
#else
#define LUNORA_NOINLINE __attribute__((noinline))
#endif
#if defined(__GNUC__)
#define LUNORA_RARELY(x) __builtin_expect(static_cast<bool>(x), 0)
#else
#define LUNORA_RARELY(x) (x)
#endif

// How far, in code units each way, a one-letter word looks for a longer word
// whose case it takes.
inline constexpr size_t kReach = 64;

constexpr bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// Units that belong to the letter before them: combining marks (the Cyrillic
// ones too), variation selectors, the zero-width (non-)joiners and the soft
// hyphen, which only says where a word may break.
inline constexpr char16_t kSoftHyphen = 0x00AD;
constexpr bool IsMark(char16_t c) {
    if (c < 0x0300) return c == kSoftHyphen;  // most text: one test
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200C || c == 0x200D;
}

constexpr bool IsApostrophe(char16_t c) { return c == u'\'' || c == u'\u2019' || c == u'\u02BC'; }

// What may stand between a preposition and the word after it.
constexpr bool IsGap(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u202F'; }

// What ends a run of text that might be an address.
constexpr bool IsSpace(char16_t c) {
    if (c < 0x00A0) return c <= u' ';
    return c == u'\u00A0' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' ||
           c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

// ---------------------------------------------------------------------------
// Letter classes

// One bit per letter set. A set holds the small letters; their capitals
// share the bits.
enum : uint16_t {
    kCyrVowel = 1u << 0,     // аеёіоуыэюяи
    kCyrIotated = 1u << 1,   // еёюя
    kCyrSoftens = 1u << 2,   // make the consonant before them soft
    kCyrAcutable = 1u << 3,  // з с ц н: written ź ś ć ń when soft
    kCyrToZ = 1u << 4,       // soft, they soften з before them
    kCyrToS = 1u << 5,       // ... с
    kCyrToC = 1u << 6,       // ... ц
    kLatVowel = 1u << 7,
    kLatIotatable = 1u << 8,  // an i or j before them makes е ё ю я
    kLatAcute = 1u << 9,
    kLatToZ = 1u << 10,  // soft, they soften ź before them
    kLatToS = 1u << 11,  // ... ś
    kLatToC = 1u << 12,  // ... ć
    kLatToN = 1u << 13,  // ... ń
};

constexpr bool IsLatinSmall(char16_t c) { return c < 0x0180; }

// The lacinka letters beyond ASCII, small and capital, as data: both
// directions of their case are read from here.
inline constexpr LetterPair kLatExtraCases[] = {
    {u'ć', u'Ć'}, {u'č', u'Č'}, {u'ł', u'Ł'}, {u'ń', u'Ń'}, {u'ś', u'Ś'},
    {u'š', u'Š'}, {u'ŭ', u'Ŭ'}, {u'ź', u'Ź'}, {u'ž', u'Ž'}, {u'ĺ', u'Ĺ'},
};

constexpr char16_t LatUpper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    for (const LetterPair& p : kLatExtraCases) {
        if (p.from == c) return p.to;
    }
    return c;
}

constexpr char16_t CyrUpper(char16_t c) {
    if (c >= u'а' && c <= u'я') return static_cast<char16_t>(c - 0x20);
    if (c >= u'\u0450' && c <= u'\u045F') return static_cast<char16_t>(c - 0x50);
    if (c == u'ґ') return u'Ґ';
    return c;
}

constexpr char16_t CyrLower(char16_t c) {
    if (c >= u'А' && c <= u'Я') return static_cast<char16_t>(c + 0x20);
    if (c >= u'\u0400' && c <= u'\u040F') return static_cast<char16_t>(c + 0x50);
    if (c == u'Ґ') return u'ґ';
    return c;
}

// The small form of a lacinka letter; 0 for any other character. The table
// below holds it for every unit; LatLower reads it from there.
constexpr char16_t LatLowerOf(char16_t c) {
    if (c == u'q' || c == u'w' || c == u'x' || c == u'Q' || c == u'W' || c == u'X') return 0;  // not lacinka's
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= u'a' && c <= u'z') return c;
    for (const LetterPair& p : kLatExtraCases) {
        if (p.from == c || p.to == c) return p.from;
    }
    return 0;
}

// Letters that are one Latin letter wherever they stand: the basic rules'
// own, but for і, which has rules of its own here, and with ґ.
constexpr char16_t CyrOneForOne(char16_t c) {
    if (c == u'і') return 0;
    if (c == u'ґ') return u'g';
    return cyr2lat::kOneForOne[c];
}

// Letters that are one Cyrillic letter wherever they stand: the basic
// rules' own, but for g, which is г in official Cyrillic and ґ in classical.
constexpr char16_t LatOneForOne(char16_t c) { return c == u'g' ? char16_t{0} : lat2cyr::kOneForOne[c]; }

// A code unit as a letter of a word. The table holds one for each unit of
// U+0000..U+017F and of U+0400..U+045F; a word copies them, eight bytes at
// a time.
struct alignas(8) Letter {
    char16_t low;      // the small lacinka letter (0 for none) or the small Cyrillic letter
    char16_t plain;    // the letter of the other alphabet it always is, in its case; 0 where a rule decides
    uint16_t classes;  // those of `low`
    bool upper;
    // In a Cyrillic word: з с ц н written ź ś ć ń, and soft, whatever the
    // letter after it (transit softness, a softened preposition).
    bool acute;
};

inline constexpr size_t kLatinUnits = 0x0180;
inline constexpr size_t kCyrFirst = 0x0400;
inline constexpr size_t kCyrUnits = 0x0060;

struct UnitTable {
    Letter at[kLatinUnits + kCyrUnits];
};

constexpr UnitTable MakeUnitTable() {
    UnitTable t{};
    for (size_t c = 0; c < kLatinUnits; ++c) {
        Letter& u = t.at[c];
        u.low = LatLowerOf(static_cast<char16_t>(c));
        u.upper = u.low != 0 && u.low != c;
        if (u.low == u'c' || u.low == u'j' || u.low == u'i' || u.low == u'g') continue;
        u.plain = LatOneForOne(u.low);
        if (u.upper) u.plain = CyrUpper(u.plain);
    }
    for (size_t c = 0; c < kCyrUnits; ++c) {
        Letter& u = t.at[kLatinUnits + c];
        u.low = CyrLower(static_cast<char16_t>(kCyrFirst + c));
        u.upper = u.low != kCyrFirst + c;
        // д is d, or dź in a long дз (стагоддзе), which its rule decides.
        u.plain = u.low == u'д' ? char16_t{0} : CyrOneForOne(u.low);
        if (u.upper) u.plain = LatUpper(u.plain);
    }
    const auto latin = [&t](std::u16string_view set, uint16_t bit) {
        for (const char16_t c : set) {
            t.at[c].classes |= bit;
            t.at[LatUpper(c)].classes |= bit;
        }
    };
    const auto cyrillic = [&t](std::u16string_view set, uint16_t bit) {
        for (const char16_t c : set) {
            t.at[kLatinUnits + (c - kCyrFirst)].classes |= bit;
            t.at[kLatinUnits + (CyrUpper(c) - kCyrFirst)].classes |= bit;
        }
    };
    cyrillic(u"аеёіоуыэюяи", kCyrVowel);
    cyrillic(u"еёюя", kCyrIotated);
    cyrillic(u"ьеёюяіи", kCyrSoftens);
    cyrillic(u"зсцн", kCyrAcutable);
    cyrillic(u"бвзлмнц", kCyrToZ);
    cyrillic(u"бвлмнпсфц", kCyrToS);
    cyrillic(u"вмц", kCyrToC);
    latin(u"aeiouy", kLatVowel);
    latin(u"aeou", kLatIotatable);
    latin(u"ćńśź", kLatAcute);
    latin(u"bvzźlmnńcć", kLatToZ);
    latin(u"bvlmnńpsśfcć", kLatToS);
    latin(u"vmcć", kLatToC);
    latin(u"nń", kLatToN);
    return t;
}

inline constexpr UnitTable kUnits = MakeUnitTable();

// The classes of a Cyrillic letter; none for anything else.
constexpr uint16_t CyrClasses(char16_t c) {
    return c >= kCyrFirst && c < kCyrFirst + kCyrUnits ? kUnits.at[kLatinUnits + (c - kCyrFirst)].classes : 0;
}

// The classes of a small lacinka letter or 0.
constexpr uint16_t LatClasses(char16_t c) { return IsLatinSmall(c) ? kUnits.at[c].classes : 0; }

constexpr char16_t LatLower(char16_t c) { return IsLatinSmall(c) ? kUnits.at[c].low : 0; }

static_assert(LatLower(u'Ś') == u'ś' && LatLower(u'W') == 0 && LatLower(u'Ǆ') == 0);
static_assert(kUnits.at[u'Ž'].plain == u'Ж' && kUnits.at[u'c'].plain == 0 && kUnits.at[u'l'].plain == 0);
static_assert((CyrClasses(u'Е') & kCyrIotated) && !(CyrClasses(u'ь') & kCyrVowel) && CyrClasses(u'\'') == 0);

// The prepositions whose з the next word may soften (з вераю ź vieraju, бяз
// слёз biaź śloz), in both alphabets.
struct Preposition {
    std::u16string_view cyrillic, latin;
};
inline constexpr Preposition kSoftPrepositions[] = {
    {u"з", u"ź"}, {u"бяз", u"biaź"}, {u"без", u"bieź"}, {u"праз", u"praź"}, {u"цераз", u"cieraź"},
};

// ---------------------------------------------------------------------------
// Words and their case

// A word's letters. The room only grows, so that after the first long word
// the text's words cost no allocation.
template <class Entry>
struct Word {
    std::vector<Entry> room;
    size_t size = 0;
    bool marks = false;  // whether a letter has marks after it

    Word() { room.resize(32); }
    Entry& operator[](size_t k) { return room[k]; }
    const Entry& operator[](size_t k) const { return room[k]; }
    const Entry& back() const { return room[size - 1]; }
    Entry& back() { return room[size - 1]; }
    // Twice the room, for a word being read that has filled it.
    void Grow() { room.resize(2 * room.size()); }
};

// The two scripts, as far as finding words and their case goes.
struct Cyrillic {
    // An apostrophe between two letters is part of the word (сям'я).
    static constexpr bool kApostropheJoins = true;
    static constexpr bool IsLetter(char16_t c) { return (c >= 0x0400 && c <= 0x0481) || (c >= 0x048A && c <= 0x052F); }
    static constexpr bool IsUpper(char16_t c) {
        if (c >= 0x0400 && c <= 0x042F) return true;
        if (c >= 0x0460 && c <= 0x04BF) return c % 2 == 0;
        if (c >= 0x04C1 && c <= 0x04CE) return c % 2 == 1;
        if (c >= 0x04D0 && c <= 0x052F) return c % 2 == 0;
        return c == 0x04C0;
    }
};

struct Latin {
    static constexpr bool kApostropheJoins = false;
    static constexpr bool IsLetter(char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               (c >= 0x00C0 && c <= 0x02AF && c != 0x00D7 && c != 0x00F7) || (c >= 0x1E00 && c <= 0x1EFF);
    }
    static constexpr bool IsUpper(char16_t c) {
        if (c >= u'A' && c <= u'Z') return true;
        if (c >= 0x00C0 && c <= 0x00DE) return c != 0x00D7;
        if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return c % 2 == 1;
        if (c >= 0x0100 && c <= 0x017F) return c % 2 == 0 && c != 0x0138;
        if (c >= 0x1E00 && c <= 0x1EFF) return c % 2 == 0;
        return false;
    }
};
// Whether in[i] belongs to a word: a letter, a mark, or (in Cyrillic) an
// apostrophe with the word on its left and a letter on its right.
template <class Script>
bool InWord(std::u16string_view in, size_t i) {
    const char16_t c = in[i];
    if (Script::IsLetter(c) || IsMark(c)) return true;
    return Script::kApostropheJoins && IsApostrophe(c) && i > 0 && i + 1 < in.size() &&
           (Script::IsLetter(in[i - 1]) || IsMark(in[i - 1])) && Script::IsLetter(in[i + 1]);
}

// The end of the word that starts with the letter at `begin`.
template <class Script>
size_t WordEnd(std::u16string_view in, size_t begin) {
    size_t j = begin + 1;
    while (j < in.size() && InWord<Script>(in, j)) ++j;
    return j;
}

// A one-letter word takes the case of the nearest word of two or more letters
// on its line (the following one on a tie): true when that word is in capitals,
// judged by its two letters nearest the one-letter word. With none in reach it
// is title case.
template <class Script>
bool NeighbourInCapitals(std::u16string_view in, size_t begin, size_t end) {
    size_t backDistance = kNone;
    bool backCapitals = false;
    {
        const size_t stop = begin > kReach ? begin - kReach : 0;
        size_t i = begin;
        while (i > stop && !IsLineBreak(in[i - 1])) {
            if (!InWord<Script>(in, i - 1)) {
                --i;
                continue;
            }
            const size_t wordEnd = i;
            int letters = 0;
            bool capitals = true;
            while (i > stop && letters < 2 && InWord<Script>(in, i - 1)) {
                --i;
                if (Script::IsLetter(in[i])) {
                    capitals = capitals && Script::IsUpper(in[i]);
                    ++letters;
                }
            }
            if (letters == 2) {
                backDistance = begin - wordEnd;
                backCapitals = capitals;
                break;
            }
        }
    }
    size_t forwardDistance = kNone;
    bool forwardCapitals = false;
    {
        const size_t stop = in.size() - end > kReach ? end + kReach : in.size();
        size_t i = end;
        while (i < stop && !IsLineBreak(in[i])) {
            if (!InWord<Script>(in, i)) {
                ++i;
                continue;
            }
            const size_t wordBegin = i;
            int letters = 0;
            bool capitals = true;
            while (i < stop && letters < 2 && InWord<Script>(in, i)) {
                if (Script::IsLetter(in[i])) {
                    capitals = capitals && Script::IsUpper(in[i]);
                    ++letters;
                }
                ++i;
            }
            if (letters == 2) {
                forwardDistance = wordBegin - end;
                forwardCapitals = capitals;
                break;
            }
        }
    }
    if (forwardDistance != kNone && forwardDistance <= backDistance) return forwardCapitals;
    return backDistance != kNone && backCapitals;
}

// The case of a letter beside another in its word.
enum class Beside : uint8_t { kNoLetter, kSmall, kCapital };
constexpr Beside CaseBeside(bool upper) { return upper ? Beside::kCapital : Beside::kSmall; }

// A capital written as two letters (ch, ja, ль) has its second one a capital
// only in a word in capitals: the letter after it tells, else the one before
// it, and a one-letter word [begin, end) asks its neighbours.
template <class Script>
bool InCapitals(Beside next, Beside prev, std::u16string_view in, size_t begin, size_t end) {
    if (next != Beside::kNoLetter) return next == Beside::kCapital;
    if (prev != Beside::kNoLetter) return prev == Beside::kCapital;
    return NeighbourInCapitals<Script>(in, begin, end);
}


// The vector path's copy of long runs, if the processor has one.
inline RunCopier ActiveRunCopier() { return ActiveKernelPath() == KernelPath::Avx2 ? CopyRunAvx2 : nullptr; }

// Copies text to `o` four units at a time while each word of four has
// `want` under `mask` in every unit: a run no rule of a direction touches.
// A run past 16 units goes on by `copier` a block at a time, if there is one.
inline void CopyRun(const char16_t*& p, const char16_t* end, char16_t*& o, uint64_t mask, uint64_t want,
                    RunCopier copier) {
    int words = 0;
    while (end - p >= 4) {
        uint64_t units;
        std::memcpy(&units, p, sizeof units);
        if ((units & mask) != want) break;
        std::memcpy(o, &units, sizeof units);
        p += 4;
        o += 4;
        if (++words == 4 && copier) {
            const size_t n = copier(p, static_cast<size_t>(end - p), o, static_cast<uint16_t>(mask),
                                    static_cast<uint16_t>(want));
            p += n;
            o += n;
        }
    }
}
inline constexpr uint64_t kAsciiMask = 0xFF80FF80FF80FF80u, kAscii = 0;                        // U+0000..U+007F
inline constexpr uint64_t kCyrillicMask = 0xFF00FF00FF00FF00u, kCyrillic = 0x0400040004000400u;  // U+0400..U+04FF

// A URL or an e-mail address: a run with "://" or "@" in it, or one that
// has a word starting with "www.".
inline bool LooksLikeAddress(std::u16string_view run) {
    if (run.find(u'@') != std::u16string_view::npos || run.find(u"://") != std::u16string_view::npos) return true;
    for (size_t p = 0; p + 4 <= run.size(); ++p) {
        if ((run[p] == u'w' || run[p] == u'W') && (p == 0 || !Latin::IsLetter(run[p - 1])) &&
            (run[p + 1] == u'w' || run[p + 1] == u'W') && (run[p + 2] == u'w' || run[p + 2] == u'W') &&
            run[p + 3] == u'.') {
            return true;
        }
    }
    return false;
}

// Lets `write` fill room for `room` more units after the old content of
// `out`, keeping what it wrote up to the end it returns. Should `write`
// throw, `out` is left as it was.
template <class Write>
void Append(std::u16string& out, size_t room, Write write) {
    const size_t old = out.size();
    std::exception_ptr failure;
    Overwrite(out, old + room, [&](char16_t* start) -> size_t {
        try {
            return static_cast<size_t>(write(start + old) - start);
        } catch (...) {
            failure = std::current_exception();
            return old;
        }
    });
    if (failure) std::rethrow_exception(failure);
}


}  // namespace standard
