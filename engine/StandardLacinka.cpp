// Standard lacinka both ways. Each direction reads the text one word at a
// time; a rule sees its own word, and at most the neighbouring words on the
// same line (a one-letter word's case, a preposition's softness).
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
#include "StandardLacinka.h"
#include "Letters.h"
#include "Overwrite.h"
#include "Paths.h"
#include "Vector.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace {

using std::size_t;

constexpr size_t kNone = static_cast<size_t>(-1);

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
constexpr size_t kReach = 64;

constexpr bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// Units that belong to the letter before them: combining marks (the Cyrillic
// ones too), variation selectors, the zero-width (non-)joiners and the soft
// hyphen, which only says where a word may break.
constexpr char16_t kSoftHyphen = 0x00AD;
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

constexpr char16_t LatUpper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    switch (c) {
    case u'ć': return u'Ć';
    case u'č': return u'Č';
    case u'ł': return u'Ł';
    case u'ń': return u'Ń';
    case u'ś': return u'Ś';
    case u'š': return u'Š';
    case u'ŭ': return u'Ŭ';
    case u'ź': return u'Ź';
    case u'ž': return u'Ž';
    case u'ĺ': return u'Ĺ';
    default: return c;
    }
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
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
    switch (c) {
    case u'Ć': return u'ć';
    case u'Č': return u'č';
    case u'Ł': return u'ł';
    case u'Ń': return u'ń';
    case u'Ś': return u'ś';
    case u'Š': return u'š';
    case u'Ŭ': return u'ŭ';
    case u'Ź': return u'ź';
    case u'Ž': return u'ž';
    case u'q':
    case u'w':
    case u'x': return 0;
    default: break;
    }
    if (c >= u'a' && c <= u'z') return c;
    if (c == u'Ĺ') return u'ĺ';
    return std::u16string_view(u"ćčłńśšŭźžĺ").find(c) != std::u16string_view::npos ? c : 0;
}

// Letters that are one Latin letter wherever they stand.
constexpr char16_t CyrOneForOne(char16_t c) {
    switch (c) {
    case u'а': return u'a';
    case u'б': return u'b';
    case u'в': return u'v';
    case u'г': return u'h';
    case u'ґ': return u'g';
    case u'д': return u'd';
    case u'ж': return u'ž';
    case u'й': return u'j';
    case u'к': return u'k';
    case u'м': return u'm';
    case u'о': return u'o';
    case u'п': return u'p';
    case u'р': return u'r';
    case u'т': return u't';
    case u'у': return u'u';
    case u'ў': return u'ŭ';
    case u'ф': return u'f';
    case u'ч': return u'č';
    case u'ш': return u'š';
    case u'ы': return u'y';
    case u'э': return u'e';
    case u'и': return u'i';
    default: return 0;
    }
}

// Letters that are one Cyrillic letter wherever they stand; c j i have
// their own rules too.
constexpr char16_t LatOneForOne(char16_t c) {
    switch (c) {
    case u'a': return u'а';
    case u'b': return u'б';
    case u'v': return u'в';
    case u'h': return u'г';
    case u'g': return u'ґ';
    case u'd': return u'д';
    case u'ž': return u'ж';
    case u'z': return u'з';
    case u'k': return u'к';
    case u'ł': return u'л';
    case u'm': return u'м';
    case u'n': return u'н';
    case u'o': return u'о';
    case u'p': return u'п';
    case u'r': return u'р';
    case u's': return u'с';
    case u't': return u'т';
    case u'u': return u'у';
    case u'ŭ': return u'ў';
    case u'f': return u'ф';
    case u'c': return u'ц';
    case u'č': return u'ч';
    case u'š': return u'ш';
    case u'y': return u'ы';
    case u'e': return u'э';
    case u'i': return u'і';
    case u'j': return u'й';
    default: return 0;
    }
}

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

constexpr size_t kLatinUnits = 0x0180;
constexpr size_t kCyrFirst = 0x0400;
constexpr size_t kCyrUnits = 0x0060;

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

constexpr UnitTable kUnits = MakeUnitTable();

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
constexpr Preposition kSoftPrepositions[] = {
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

// ---------------------------------------------------------------------------
// Cyrillic to lacinka

bool LooksLikeAddress(std::u16string_view run);

// An apostrophe inside the word (kept as u'\'') or the Russian hard sign.
constexpr bool IsSeparator(char16_t c) { return c == u'\'' || c == u'ъ'; }

struct CyrLetter : Letter {
    size_t begin;           // the letter; the marks after it run up to the next letter
    bool composed = false;  // the mark right after it is part of it
};

// The letter that a small letter and a combining mark after it make: й ў ё.
constexpr char16_t CyrComposed(char16_t low, char16_t mark) {
    if (mark == 0x0306) return low == u'и' ? u'й' : low == u'у' ? u'ў' : char16_t{0};
    if (mark == 0x0308) return low == u'е' ? u'ё' : char16_t{0};
    return 0;
}

using CyrWord = Word<CyrLetter>;

// Whether letter k is soft: before a letter that softens it, or by transit
// softness.
bool IsSoft(const CyrWord& w, size_t k) {
    return w[k].acute || (k + 1 < w.size && (w[k + 1].classes & kCyrSoftens));
}

// з с ц н take the softness of a soft consonant after them (зверху, снег,
// жыццё, каменне), in chains (расцвітае); з с н also before an apostrophe
// (з'ява). Never before к г х т р ж ш ч, nor д other than дз. Only for a
// letter of з с ц н.
bool TransitSoft(const CyrWord& w, size_t k) {
    const char16_t c = w[k].low;
    if (k + 1 >= w.size) return false;
    const CyrLetter& next = w[k + 1];
    if (IsSeparator(next.low)) return c != u'ц' && k + 2 < w.size && (w[k + 2].classes & kCyrIotated);
    if (c == u'з' && next.low == u'д') return k + 2 < w.size && w[k + 2].low == u'з' && IsSoft(w, k + 2);
    if (!IsSoft(w, k + 1)) return false;
    switch (c) {
    case u'з': return next.classes & kCyrToZ;
    case u'с': return next.classes & kCyrToS;
    case u'ц': return next.classes & kCyrToC;
    default: return next.low == u'н';
    }
}

// Whether the д at k begins a long дз: д дз and a letter that softens дз
// (стагоддзе, суддзя).
bool LongDz(const CyrWord& w, size_t k) {
    return k + 3 < w.size && w[k + 1].low == u'д' && w[k + 2].low == u'з' && (w[k + 3].classes & kCyrSoftens);
}

// The letter an apostrophe inside a word stands for.
constexpr Letter kCyrApostrophe = {u'\'', 0, CyrClasses(u'\''), false, false};

// Reads the word that starts with the letter at `begin` into w and returns
// its end. With `transit`, a pass right to left then marks transit softness,
// so that a chain's softness reaches back through it.
size_t ReadCyrWord(std::u16string_view in, size_t begin, CyrWord& word, bool transit) {
    const size_t n = in.size();
    CyrLetter* w = word.room.data();
    size_t room = word.room.size();
    size_t count = 0;
    size_t acutables = 0;  // up to the last з с ц н
    bool marks = false;
    size_t j = begin;
    for (; j < n; ++j) {
        if (count == room) {
            word.size = count;
            word.Grow();
            w = word.room.data();
            room = word.room.size();
        }
        CyrLetter& l = w[count];
        const char16_t c = in[j];
        if (c >= kCyrFirst && c < kCyrFirst + kCyrUnits) {  // the alphabet's own block: from the table
            static_cast<Letter&>(l) = kUnits.at[kLatinUnits + (c - kCyrFirst)];
        } else if (Cyrillic::IsLetter(c)) {
            l.low = CyrLower(c);
            l.upper = Cyrillic::IsUpper(c);
            l.plain = l.upper ? LatUpper(CyrOneForOne(l.low)) : CyrOneForOne(l.low);
            l.classes = CyrClasses(l.low);
            l.acute = false;
        } else if (IsMark(c)) {
            marks = true;  // rides with the letter before it
            // A letter typed as two units (и and the breve for й) is the one letter.
            const char16_t composed = count > 0 && w[count - 1].begin + 1 == j ? CyrComposed(w[count - 1].low, c) : 0;
            if (composed != 0) {
                CyrLetter& last = w[count - 1];
                const bool upper = last.upper;
                static_cast<Letter&>(last) = kUnits.at[kLatinUnits + ((upper ? CyrUpper(composed) : composed) - kCyrFirst)];
                last.composed = true;
            }
            continue;
        } else if (IsApostrophe(c) && j + 1 < n && Cyrillic::IsLetter(in[j + 1])) {
            // The unit before it is the word's: a letter or a mark.
            static_cast<Letter&>(l) = kCyrApostrophe;
        } else {
            break;
        }
        l.begin = j;
        l.composed = false;
        if (l.classes & kCyrAcutable) acutables = count + 1;
        ++count;
    }
    word.size = count;
    word.marks = marks;
    if (transit) {
        for (size_t k = acutables; k-- > 0;) {
            if ((w[k].classes & kCyrAcutable) ? TransitSoft(word, k) : w[k].low == u'д' && LongDz(word, k)) {
                w[k].acute = true;
            }
        }
    }
    return j;
}

bool LowsAre(const CyrWord& w, std::u16string_view s) {
    if (w.size != s.size()) return false;
    for (size_t k = 0; k < s.size(); ++k) {
        if (w[k].low != s[k]) return false;
    }
    return true;
}

bool IsSoftPreposition(const CyrWord& w) {
    if (w.size > 5 || w.back().low != u'з') return false;  // most words
    for (const Preposition& p : kSoftPrepositions) {
        if (LowsAre(w, p.cyrillic)) return true;
    }
    return false;
}

// Whether a word softens the з of a preposition before it: it starts with
// е ё ю я or й, with a soft consonant that softens з с ц or н inside a word
// (бяз слёз), or is one of the pronouns ім, імі, іх, іншы and its forms.
bool SoftensPreposition(const CyrWord& w) {
    const char16_t first = w[0].low;
    if ((w[0].classes & kCyrIotated) || first == u'й') return true;
    if (first == u'і') {
        return LowsAre(w, u"ім") || LowsAre(w, u"імі") || LowsAre(w, u"іх") ||
               (w.size >= 3 && w[1].low == u'н' && w[2].low == u'ш');
    }
    if (first == u'д') return w.size > 1 && w[1].low == u'з' && IsSoft(w, 1);
    return (w[0].classes & (kCyrToZ | kCyrToS)) && IsSoft(w, 0);
}

// What one Cyrillic letter is in lacinka: up to two units (none for ь), the
// first in the letter's case. A capital's second unit is a capital only in a
// word in capitals, which the caller judges where `capitalsMatter`.
struct LatinOut {
    char16_t first = 0;
    char16_t second = 0;
    bool capitalsMatter = false;
};

// The letter `l` (the unit `unit`) between the small letters `prev` and
// `next` of its word (0 at its edges, u'\'' for an apostrophe). `soft`: soft
// by what stands beyond `next`: з с ц н by transit softness or as a softened
// preposition, л in лл before a soft vowel.
constexpr LatinOut CyrLetterOut(char16_t unit, const Letter& l, char16_t prev, char16_t next, bool soft) {
    if (l.plain != 0) return {l.plain};
    const uint16_t nextClasses = CyrClasses(next);
    char16_t first = 0;
    char16_t second = 0;
    switch (l.low) {
    case u'\'':
    case u'ъ':
        // A separating sign before е ё ю я і is the j that follows it;
        // elsewhere ъ is written as an apostrophe is.
        if (!(nextClasses & kCyrIotated) && next != u'і') return {l.low == u'ъ' ? u'\'' : unit};
        return {};
    case u'ь': return {};  // absorbed by з с ц н л, silent elsewhere
    case u'з': first = soft || next == u'ь' ? u'ź' : u'z'; break;
    case u'с': first = soft || next == u'ь' ? u'ś' : u's'; break;
    case u'ц': first = soft || next == u'ь' ? u'ć' : u'c'; break;
    case u'н': first = soft || next == u'ь' ? u'ń' : u'n'; break;
    case u'л':
        // Soft before a soft vowel or ь, and in лл before one (вуллі).
        first = (nextClasses & kCyrSoftens) || soft ? u'l' : u'ł';
        break;
    case u'е':
    case u'ё':
    case u'ю':
    case u'я':
        // j where the vowel's [j] is heard: at the start, after a vowel, ў,
        // ь or an apostrophe; nothing after л, whose l is soft already; i
        // after any other consonant.
        if (prev == 0 || (CyrClasses(prev) & kCyrVowel) || prev == u'ў' || prev == u'ь' || IsSeparator(prev)) {
            first = u'j';
            second = SmallIotatedVowel(l.low);
        } else if (prev == u'л') {
            first = SmallIotatedVowel(l.low);
        } else {
            first = u'i';
            second = SmallIotatedVowel(l.low);
        }
        break;
    case u'і':
        if (prev == u'ь' || IsSeparator(prev)) {
            first = u'j';
            second = u'i';
        } else {
            first = u'i';
        }
        break;
    case u'х':
        first = u'c';
        second = u'h';
        break;
    case u'д':
        // The first д of a long дз takes its softness, as ц does in жыццё:
        // стагоддзе stahodździe.
        first = u'd';
        second = soft ? u'ź' : char16_t{0};
        break;
    case u'щ':
        first = u'š';
        second = u'č';
        break;
    default: return {unit};  // a Cyrillic letter without a rule stays
    }
    if (!l.upper) return {first, second};
    return {LatUpper(first), second, second != 0};
}

// The fast path: words of the alphabet's own block (U+0400..U+045F) only,
// each letter's lacinka two table reads away, keyed by what its neighbours
// tell it. The tables are derived from CyrLetterOut and checked against it
// below.
constexpr bool InCyrBlock(char16_t c) { return static_cast<char16_t>(c - kCyrFirst) < kCyrUnits; }

// Every unit the writer's top level does not copy as it is lies in
// [kStandardCyrFirst, kStandardCyrLast], which the face skips up to.
constexpr bool CopiedOutsideStandardCyr() {
    for (uint32_t c = 0; c < 0x10000; ++c) {
        const auto u = static_cast<char16_t>(c);
        if ((InCyrBlock(u) || Cyrillic::IsLetter(u)) && (u < kStandardCyrFirst || u > kStandardCyrLast)) return false;
    }
    return true;
}
static_assert(CopiedOutsideStandardCyr());

// The vector path's copy of long runs, if the processor has one.
RunCopier ActiveRunCopier() { return ActiveKernelPath() == KernelPath::Avx2 ? CopyRunAvx2 : nullptr; }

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
constexpr uint64_t kAsciiMask = 0xFF80FF80FF80FF80u, kAscii = 0;                        // U+0000..U+007F
constexpr uint64_t kCyrillicMask = 0xFF00FF00FF00FF00u, kCyrillic = 0x0400040004000400u;  // U+0400..U+04FF

// Which of CyrLetterOut's contexts a letter reads.
enum CyrKind : uint8_t { kPlainKind, kAcutableKind, kLKind, kIotatedKind, kIKind, kSignKind, kDKind, kCyrKinds };

// What a letter tells the one before it. Bits 0-2 are context; bits 3-7
// send з с ц н л before it to the slow rules, which look further on.
enum : uint16_t {
    kTellSoftSign = 1u << 0,  // ь: з с ц н before it are ź ś ć ń
    kTellSoftens = 1u << 1,   // ь е ё ю я і и: л before it is l
    kTellDrops = 1u << 2,     // е ё ю я і: ъ or an apostrophe before it is not written
    kAskZ = 1u << 3,          // transit softness (б в з л м н ц, ъ, дз) or a preposition's end
    kAskS = 1u << 4,          // transit softness (б в л м н п с ф ц, ъ)
    kAskC = 1u << 5,          // transit softness (в м ц)
    kAskN = 1u << 6,          // transit softness (н, ъ)
    kAskL = 1u << 7,          // лл, and дд of a long дз
    kTellEnd = 1u << 8,       // past the word
};
constexpr uint16_t kTellContext = kTellSoftSign | kTellSoftens | kTellDrops;

// What a letter tells the one after it (context bits 3-4): how е ё ю я і read.
enum : uint8_t {
    kAfterVowel = 0u << 3,  // also at a word's start and after ў
    kAfterSign = 1u << 3,   // ь ъ
    kAfterL = 2u << 3,
    kAfterConsonant = 3u << 3,
};
constexpr uint32_t kSoftBeyond = 1u << 5;  // context bit: CyrLetterOut's `soft`
constexpr uint32_t kCyrContexts = 1u << 6;

struct CyrFast {
    uint16_t out;       // its first entry in CyrTables::out
    uint16_t variants;  // its row in CyrTables::variant: its CyrKind times kCyrContexts
    uint16_t tells;     // to the letter before it
    uint8_t asks;       // the kAsk bit it asks, if any
    uint8_t after;      // to the letter after it
};

constexpr CyrKind KindOf(char16_t low) {
    switch (low) {
    case u'з':
    case u'с':
    case u'ц':
    case u'н': return kAcutableKind;
    case u'л': return kLKind;
    case u'д': return kDKind;
    case u'і': return kIKind;
    case u'ъ': return kSignKind;
    default: return CyrClasses(low) & kCyrIotated ? kIotatedKind : kPlainKind;
    }
}

constexpr CyrFast MakeCyrFast(char16_t unit) {
    const Letter& l = kUnits.at[kLatinUnits + (unit - kCyrFirst)];
    const uint16_t c = l.classes;
    CyrFast f{};
    f.out = static_cast<uint16_t>((unit - kCyrFirst) * 8);
    f.variants = static_cast<uint16_t>(KindOf(l.low) * kCyrContexts);
    if (l.low == u'ь') f.tells |= kTellSoftSign;
    if (c & kCyrSoftens) f.tells |= kTellSoftens;
    if ((c & kCyrIotated) || l.low == u'і') f.tells |= kTellDrops;
    if ((c & kCyrToZ) || l.low == u'ъ' || l.low == u'д') f.tells |= kAskZ;
    if ((c & kCyrToS) || l.low == u'ъ') f.tells |= kAskS;
    if (c & kCyrToC) f.tells |= kAskC;
    if (l.low == u'н' || l.low == u'ъ') f.tells |= kAskN;
    if (l.low == u'л' || l.low == u'д') f.tells |= kAskL;
    switch (l.low) {
    case u'з': f.asks = kAskZ; break;
    case u'с': f.asks = kAskS; break;
    case u'ц': f.asks = kAskC; break;
    case u'н': f.asks = kAskN; break;
    case u'л': f.asks = kAskL; break;
    case u'д': f.asks = kAskL; break;
    default: break;
    }
    if ((c & kCyrVowel) || l.low == u'ў') {
        f.after = kAfterVowel;
    } else if (l.low == u'ь' || l.low == u'ъ') {
        f.after = kAfterSign;
    } else if (l.low == u'л') {
        f.after = kAfterL;
    } else {
        f.after = kAfterConsonant;
    }
    return f;
}

// Which of a letter's (at most three) outputs a context picks.
constexpr uint8_t CyrVariant(uint8_t kind, uint32_t ctx) {
    const uint32_t before = ctx & (3u << 3);
    switch (kind) {
    case kAcutableKind: return (ctx & (kTellSoftSign | kSoftBeyond)) != 0;
    case kDKind: return (ctx & kSoftBeyond) != 0;
    case kLKind: return (ctx & (kTellSoftens | kSoftBeyond)) != 0;
    case kIotatedKind: return before == kAfterL ? 1 : before == kAfterConsonant ? 2 : 0;
    case kIKind: return before == kAfterSign;
    case kSignKind: return (ctx & kTellDrops) != 0;
    default: return 0;
    }
}

// A context that picks variant v of a letter of kind `kind`, as CyrLetterOut's arguments.
struct CyrContext {
    char16_t prev = 0;
    char16_t next = 0;
    bool soft = false;
};

constexpr CyrContext ContextOf(uint8_t kind, uint8_t v) {
    CyrContext c;
    switch (kind) {
    case kAcutableKind:
    case kDKind:
    case kLKind: c.soft = v == 1; break;
    case kIotatedKind: c.prev = v == 1 ? u'л' : v == 2 ? u'б' : char16_t{0}; break;
    case kIKind: c.prev = v == 1 ? u'ь' : char16_t{0}; break;
    case kSignKind: c.next = v == 1 ? u'е' : char16_t{0}; break;
    default: break;
    }
    return c;
}

// One variant of a letter as written: in the word's case or in a word in capitals.
struct alignas(8) LatinUnits {
    char16_t units[2];
    uint8_t count;
    bool capitalsMatter;  // the next entry holds it in a word in capitals
};

// All in one object, so that the loop keeps one base address.
struct CyrTables {
    CyrFast letter[kCyrUnits];
    CyrFast end;  // past the word: only a preposition's з asks about it
    uint8_t variant[kCyrKinds * kCyrContexts];
    LatinUnits out[kCyrUnits * 8];  // per unit: 4 variants, each in the word's case and in capitals
};

constexpr CyrTables MakeCyrTables() {
    CyrTables t{};
    for (size_t c = 0; c < kCyrUnits; ++c) t.letter[c] = MakeCyrFast(static_cast<char16_t>(kCyrFirst + c));
    t.end.tells = kAskZ | kTellEnd;
    for (uint8_t k = 0; k < kCyrKinds; ++k) {
        for (uint32_t ctx = 0; ctx < kCyrContexts; ++ctx) t.variant[k * kCyrContexts + ctx] = CyrVariant(k, ctx);
    }
    for (size_t c = 0; c < kCyrUnits; ++c) {
        const char16_t unit = static_cast<char16_t>(kCyrFirst + c);
        const Letter& l = kUnits.at[kLatinUnits + c];
        for (uint8_t v = 0; v < 4; ++v) {
            const CyrContext ctx = ContextOf(KindOf(l.low), v);
            const LatinOut o = CyrLetterOut(unit, l, ctx.prev, ctx.next, ctx.soft);
            const uint8_t count = static_cast<uint8_t>((o.first != 0) + (o.second != 0));
            t.out[c * 8 + v * 2] = {{o.first, o.second}, count, o.capitalsMatter};
            t.out[c * 8 + v * 2 + 1] = {{o.first, o.capitalsMatter ? LatUpper(o.second) : o.second}, count, false};
        }
    }
    return t;
}

constexpr CyrTables kCyr = MakeCyrTables();

// The tables against CyrLetterOut for every letter of the block that reads
// its neighbours, after every small letter of it (and at the start), before
// every one (and at the end), soft or not: such a letter reads either the one
// before it or the one after it, never both, so the two sweeps cover every
// pair.
constexpr bool CyrTablesAgree() {
    const auto agree = [](size_t c, char16_t prev, char16_t next, bool soft) {
        const char16_t unit = static_cast<char16_t>(kCyrFirst + c);
        const CyrFast& f = kCyr.letter[c];
        const uint8_t after = prev == 0 ? uint8_t{kAfterVowel} : kCyr.letter[prev - kCyrFirst].after;
        const uint16_t tells = next == 0 ? kCyr.end.tells : kCyr.letter[next - kCyrFirst].tells;
        const uint32_t ctx = after | (tells & kTellContext) | (soft ? kSoftBeyond : 0);
        const LatinUnits& e = kCyr.out[f.out + 2 * kCyr.variant[f.variants + ctx]];
        const LatinUnits& caps = (&e)[e.capitalsMatter ? 1 : 0];
        const LatinOut o = CyrLetterOut(unit, kUnits.at[kLatinUnits + c], prev, next, soft);
        const char16_t second = o.capitalsMatter ? LatUpper(o.second) : o.second;
        return e.units[0] == o.first && (e.count < 2 || e.units[1] == o.second) &&
               e.count == (o.first != 0) + (o.second != 0) && e.capitalsMatter == o.capitalsMatter &&
               caps.units[0] == o.first && (caps.count < 2 || caps.units[1] == second);
    };
    for (size_t c = 0; c < kCyrUnits; ++c) {
        // The slow rules hear of every letter after which TransitSoft or a
        // preposition may find з с ц н soft, or лл soft (the only ones asked).
        const char16_t low = kUnits.at[kLatinUnits + c].low;
        const bool asks = low == u'з' || low == u'с' || low == u'ц' || low == u'н' || low == u'л' || low == u'д';
        for (size_t m = 0; m <= kCyrUnits / 2; ++m) {
            const char16_t next = m == 0 ? char16_t{0} : static_cast<char16_t>(kCyrFirst + kCyrUnits / 2 + m - 1);
            const uint16_t classes = CyrClasses(next);
            const bool slow = !asks        ? false
                              : low == u'л' || low == u'д' ? next == u'л' || next == u'д'
                              : low == u'з' ? (classes & kCyrToZ) || next == u'ъ' || next == u'д' || next == 0
                              : low == u'с' ? (classes & kCyrToS) || next == u'ъ'
                              : low == u'ц' ? (classes & kCyrToC) != 0
                                            : next == u'н' || next == u'ъ';
            const uint16_t tells = next == 0 ? kCyr.end.tells : kCyr.letter[next - kCyrFirst].tells;
            if (((kCyr.letter[c].asks & tells) != 0) != slow) return false;
        }
        if (KindOf(low) == kPlainKind) {
            // No context: the same in contexts that tell every other kind apart.
            for (const char16_t prev : {u'\0', u'б', u'л', u'ь'}) {
                for (const char16_t next : {u'\0', u'ь', u'е', u'л', u'и'}) {
                    if (!agree(c, prev, next, false) || !agree(c, prev, next, true)) return false;
                }
            }
            continue;
        }
        for (size_t m = 0; m <= kCyrUnits / 2; ++m) {
            // The small letters are the block's second half.
            const char16_t other = m == 0 ? char16_t{0} : static_cast<char16_t>(kCyrFirst + kCyrUnits / 2 + m - 1);
            for (const bool soft : {false, true}) {
                if (!agree(c, other, 0, soft) || !agree(c, 0, other, soft) || !agree(c, u'б', other, soft)) {
                    return false;
                }
            }
        }
    }
    return true;
}

static_assert(CyrTablesAgree());

// Whether the unit at j goes on with a Cyrillic word: as ReadCyrWord reads one.
bool ContinuesCyrWord(std::u16string_view in, size_t j) {
    const char16_t c = in[j];
    if (c < 0x02BC && c != u'\'' && c != kSoftHyphen) return false;  // where most words end: one test
    return Cyrillic::IsLetter(c) || IsMark(c) ||
           (IsApostrophe(c) && j + 1 < in.size() && Cyrillic::IsLetter(in[j + 1]));
}

bool LowsAre(std::u16string_view in, size_t begin, size_t end, std::u16string_view s) {
    if (end - begin != s.size()) return false;
    for (size_t k = 0; k < s.size(); ++k) {
        if (CyrLower(in[begin + k]) != s[k]) return false;
    }
    return true;
}

class Cyr2LatWriter {
public:
    Cyr2LatWriter(std::u16string_view in, const StandardOptions& options)
        : in_(in), transit_(options.softness), asks_(options.softness ? 0xFF : kAskL), copier_(ActiveRunCopier()) {}

    // Writes the conversion of the input from `from` on (the units before it
    // hold no Cyrillic letter, and stay as they are) from `out` on, and
    // returns its end. A word of the block alone is written letter by letter
    // as it is read, each letter from the tables; one with anything else in
    // it (an apostrophe, a mark, another Cyrillic letter) is written again by
    // the general rules.
    char16_t* Run(char16_t* out, size_t from) {
        const CyrTables& t = kCyr;
        const char16_t* const s = in_.data();
        const char16_t* const end = s + in_.size();
        const size_t asks = asks_;
        char16_t* o = out;
        const char16_t* p = s + from;
        while (p < end) {
            if (!InCyrBlock(*p)) {
                if (LUNORA_RARELY(Cyrillic::IsLetter(*p))) {
                    const size_t begin = static_cast<size_t>(p - s);
                    const Written w = GeneralWord(begin, o);
                    p = s + w.end;
                    o = w.out;
                    if (LUNORA_RARELY(NearAddressMark(begin, w.end))) p = s + InAddress(begin, w.end, out, from, o);
                } else {
                    *o++ = *p++;
                    CopyRun(p, end, o, kAsciiMask, kAscii, copier_);  // no rule here changes ASCII
                }
                continue;
            }
            const size_t begin = static_cast<size_t>(p - s);
            if (LUNORA_RARELY(*p == u'Х' || *p == u'І')) {
                const size_t numeralEnd = RomanEnd(begin);
                if (numeralEnd != 0) {
                    for (; p < s + numeralEnd; ++p) *o++ = *p == u'Х' ? u'X' : *p == u'І' ? u'I' : *p;
                    continue;
                }
            }
            char16_t* const wordOut = o;
            // Pointers into the tables: copying the entries costs a load per field.
            const CyrFast* cur = &t.letter[*p - kCyrFirst];
            size_t before = kAfterVowel;
            // Writes `cur`, the letter at p, before `next`.
            const auto write = [&](const CyrFast* next) {
                const size_t tells = next->tells;
                size_t ctx = before | (tells & kTellContext);
                if (LUNORA_RARELY(cur->asks & tells & asks)) {
                    ctx |= SoftBeyond(begin, static_cast<size_t>(p - s), tells & kTellEnd);
                }
                const size_t v = t.variant[size_t{cur->variants} + ctx];
                const LatinUnits* e = &t.out[size_t{cur->out} + 2 * v];
                if (LUNORA_RARELY(e->capitalsMatter) && InCapitals(begin, static_cast<size_t>(p + 1 - s))) ++e;
                std::memcpy(o, e->units, sizeof e->units);
                o += e->count;
            };
            for (;;) {
                const char16_t* const q = p + 1;
                if (q < end && InCyrBlock(*q)) {
                    const CyrFast* const next = &t.letter[*q - kCyrFirst];
                    write(next);
                    before = cur->after;
                    cur = next;
                    p = q;
                    continue;
                }
                if (q < end && LUNORA_RARELY(ContinuesCyrWord(in_, static_cast<size_t>(q - s)))) {
                    const Written w = GeneralWord(begin, wordOut);
                    p = s + w.end;
                    o = w.out;
                } else {
                    write(&t.end);
                    p = q;
                }
                if (LUNORA_RARELY(NearAddressMark(begin, static_cast<size_t>(p - s)))) {
                    p = s + InAddress(begin, static_cast<size_t>(p - s), out, from, o);
                }
                break;
            }
        }
        return o;
    }

private:
    struct Written {
        size_t end;     // of the word read
        char16_t* out;  // of what it became
    };

    // Any word, from its start at i, written from `out` on.
    LUNORA_NOINLINE Written GeneralWord(size_t i, char16_t* out) {
        const size_t n = in_.size();
        const size_t end = ReadCyrWord(in_, i, word_, transit_);
        if (transit_ && IsSoftPreposition(word_) && end + 1 < n && IsGap(in_[end]) &&
            Cyrillic::IsLetter(in_[end + 1])) {
            ReadCyrWord(in_, end + 1, next_, transit_);
            if (SoftensPreposition(next_)) word_.back().acute = true;
        }
        return {end, WriteWord(i, end, out)};
    }

    // Whether the word [begin, end) has beside it what a URL or an e-mail
    // address has between its parts (/ @ . : = ? # & _ ~ %).
    bool NearAddressMark(size_t begin, size_t end) const {
        constexpr uint64_t kLow = (uint64_t{1} << '/') | (uint64_t{1} << '.') | (uint64_t{1} << ':') |
                                  (uint64_t{1} << '=') | (uint64_t{1} << '?') | (uint64_t{1} << '#') |
                                  (uint64_t{1} << '&') | (uint64_t{1} << '%');
        constexpr uint64_t kHigh = (uint64_t{1} << ('@' - 64)) | (uint64_t{1} << ('_' - 64)) | (uint64_t{1} << ('~' - 64));
        const auto mark = [](char16_t c) { return c < 64 ? (kLow >> c) & 1 : c < 128 && ((kHigh >> (c - 64)) & 1); };
        if (begin > 0 && mark(in_[begin - 1])) return true;
        if (end >= in_.size() || !mark(in_[end])) return false;
        return in_[end] != u'.' || (end + 1 < in_.size() && !IsSpace(in_[end + 1]));
    }

    // A word [begin, end), written up to `o`, inside a URL or an e-mail
    // address: the address (the run of units up to the spaces around it) is
    // written again as it was and its end returned. Otherwise `end`. The
    // output from `out` holds the input from `from`, each space as itself.
    LUNORA_NOINLINE size_t InAddress(size_t begin, size_t end, char16_t* out, size_t from, char16_t*& o) const {
        size_t runBegin = begin;
        while (runBegin > from && !IsSpace(in_[runBegin - 1])) --runBegin;
        size_t runEnd = end;
        while (runEnd < in_.size() && !IsSpace(in_[runEnd])) ++runEnd;
        if (!LooksLikeAddress(in_.substr(runBegin, runEnd - runBegin))) return end;
        char16_t* runOut = o;
        while (runOut > out && !IsSpace(runOut[-1])) --runOut;
        o = std::copy(in_.data() + runBegin, in_.data() + runEnd, runOut);
        return runEnd;
    }

    // The end of the Roman numeral typed in Cyrillic capitals that starts at
    // `begin` (ХІХ, ХХІ), or 0: a word of Х and І alone, of two or more
    // letters or beside a Latin one of I V X L C D M (XIХ); a lone І is the
    // conjunction, a lone Х a letter.
    size_t RomanEnd(size_t begin) const {
        const auto roman = [](char16_t c) { return std::u16string_view(u"IVXLCDM").find(c) != std::u16string_view::npos; };
        size_t end = begin;
        size_t letters = 0;
        for (; end < in_.size(); ++end) {
            if (in_[end] == u'Х' || in_[end] == u'І') {
                ++letters;
            } else if (!IsMark(in_[end])) {
                break;
            }
        }
        if (end < in_.size() && (ContinuesCyrWord(in_, end) || InCyrBlock(in_[end]))) return 0;
        if (begin > 0 && (Cyrillic::IsLetter(in_[begin - 1]) || IsMark(in_[begin - 1]))) return 0;
        const bool latinBeside = (begin > 0 && roman(in_[begin - 1])) || (end < in_.size() && roman(in_[end]));
        return letters >= 2 || latinBeside ? end : 0;
    }

    // InCapitals for the fast path's letter before `after`, in the word from `begin`.
    LUNORA_NOINLINE bool InCapitals(size_t begin, size_t after) const {
        if (after < in_.size() && InCyrBlock(in_[after])) {
            return kUnits.at[kLatinUnits + (in_[after] - kCyrFirst)].upper;
        }
        if (after - 1 > begin) return kUnits.at[kLatinUnits + (in_[after - 2] - kCyrFirst)].upper;
        return NeighbourInCapitals<Cyrillic>(in_, begin, after);
    }

    // Whether the letter at i, in the word from `begin`, is soft by what stands
    // beyond the letter after it: лл before a soft vowel, a softened preposition
    // (`atEnd`), or transit softness.
    LUNORA_NOINLINE uint32_t SoftBeyond(size_t begin, size_t i, bool atEnd) {
        const char16_t low = CyrLower(in_[i]);
        if (low == u'л') {
            if (CyrLower(in_[i + 1]) != u'л') return 0;  // лд
            const size_t m = i + 2;
            return m < in_.size() && InCyrBlock(in_[m]) && (CyrClasses(in_[m]) & kCyrSoftens) ? kSoftBeyond : 0;
        }
        if (atEnd) {
            const size_t end = i + 1;
            bool preposition = false;
            for (const Preposition& p : kSoftPrepositions) preposition = preposition || LowsAre(in_, begin, end, p.cyrillic);
            if (!preposition) return 0;
            if (!(end + 1 < in_.size() && IsGap(in_[end]) && Cyrillic::IsLetter(in_[end + 1]))) return 0;
            ReadCyrWord(in_, end + 1, next_, true);
            return SoftensPreposition(next_) ? kSoftBeyond : 0;
        }
        // Transit softness and a long дз (asked without softness too), as the
        // general rules mark them: the rest of the word is read once, chains
        // (расцвітае, дзве) and all.
        if (!transit_) return 0;
        if (i >= restEnd_) {
            restBegin_ = i;
            restEnd_ = ReadCyrWord(in_, i, rest_, true);
        }
        const size_t k = i - restBegin_;
        return k < rest_.size && rest_[k].begin == i && rest_[k].acute ? kSoftBeyond : 0;
    }

    // A capital's second Latin letter is a capital too only in a word in
    // capitals: the next letter is a capital, else the one before it;
    // apostrophes do not count. A one-letter word asks its neighbours.
    bool InCapitals(size_t k, size_t begin, size_t end) const {
        const CyrWord& w = word_;
        size_t m = k + 1;
        if (m < w.size && w[m].low == u'\'') ++m;
        if (m < w.size) return w[m].upper;
        m = k;
        if (m > 0 && w[m - 1].low == u'\'') --m;
        if (m > 0) return w[m - 1].upper;
        return NeighbourInCapitals<Cyrillic>(in_, begin, end);
    }

    // Any word: apostrophes, marks (each kept after its letter) and letters
    // beyond the block too.
    char16_t* WriteWord(size_t begin, size_t end, char16_t* out) const {
        const char16_t* const s = in_.data();
        const CyrLetter* const w = word_.room.data();
        const size_t count = word_.size;
        const bool marks = word_.marks;
        for (size_t k = 0; k < count; ++k) {
            const CyrLetter& l = w[k];
            const bool last = k + 1 == count;
            if (l.plain != 0) {
                *out++ = l.plain;
            } else {
                const char16_t prev = k > 0 ? w[k - 1].low : char16_t{0};
                const char16_t next = last ? char16_t{0} : w[k + 1].low;
                const bool soft = l.low == u'л' ? next == u'л' && k + 2 < count && (w[k + 2].classes & kCyrSoftens)
                                                : l.acute;
                const LatinOut o = CyrLetterOut(s[l.begin], l, prev, next, soft);
                if (o.first != 0) *out++ = o.first;
                if (o.second != 0) {
                    *out++ = o.capitalsMatter && InCapitals(k, begin, end) ? LatUpper(o.second) : o.second;
                }
            }
            if (marks) {
                const size_t marksEnd = last ? end : w[k + 1].begin;
                for (size_t j = l.begin + 1 + (l.composed ? 1 : 0); j < marksEnd; ++j) *out++ = s[j];
            }
        }
        return out;
    }

    std::u16string_view in_;
    const bool transit_;
    const uint8_t asks_;  // the kAsk bits that go to the slow rules: лл only without transit softness
    const RunCopier copier_;
    CyrWord word_;
    CyrWord next_;
    // The rest of a word as SoftBeyond last read it, [restBegin_, restEnd_).
    CyrWord rest_;
    size_t restBegin_ = 0;
    size_t restEnd_ = 0;
};
// ---------------------------------------------------------------------------
// Lacinka to Cyrillic

constexpr bool IsLatVowel(char16_t c) { return (LatClasses(c) & kLatVowel) != 0; }
// The vowels that an i or j before them turns into е ё ю я.
constexpr bool IsIotatable(char16_t c) { return (LatClasses(c) & kLatIotatable) != 0; }
constexpr bool IsAcute(char16_t c) { return (LatClasses(c) & kLatAcute) != 0; }

constexpr char16_t LatIotated(char16_t c) {
    switch (c) {
    case u'e': return u'е';
    case u'o': return u'ё';
    case u'u': return u'ю';
    default: return u'я';
    }
}

constexpr char16_t AcuteConsonant(char16_t c) {
    switch (c) {
    case u'ć': return u'ц';
    case u'ń': return u'н';
    case u'ś': return u'с';
    default: return u'з';
    }
}

struct LatLetter : Letter {
    size_t begin;           // the letter; what the word keeps after it runs up to the next letter
    bool composed = false;  // the mark right after it is part of it
};
using LatWord = Word<LatLetter>;

// The lacinka letter that a letter and a combining mark after it make
// (s and the acute for ś), in the letter's case; 0 for none.
constexpr char16_t LatComposed(char16_t c, char16_t mark) {
    const bool upper = c >= u'A' && c <= u'Z';
    const char16_t low = upper ? static_cast<char16_t>(c + 0x20) : c;
    char16_t composed = 0;
    if (mark == 0x0301) {
        composed = low == u'c' ? u'ć' : low == u'n' ? u'ń' : low == u's' ? u'ś' : low == u'z' ? u'ź' : low == u'l' ? u'ĺ' : char16_t{0};
    } else if (mark == 0x030C) {
        composed = low == u'c' ? u'č' : low == u's' ? u'š' : low == u'z' ? u'ž' : char16_t{0};
    } else if (mark == 0x0306) {
        composed = low == u'u' ? u'ŭ' : char16_t{0};
    }
    return upper && composed != 0 ? LatUpper(composed) : composed;
}

// A stress mark, which a vowel keeps whatever it becomes.
constexpr bool IsStressMark(char16_t c) { return c == 0x0301 || c == 0x0300; }

// A soft consonant at m: a letter with the acute, l (ł is the hard one), or a
// consonant before i. `at(m)` is the small letter at m, 0 past the word.
template <class At>
bool SoftAt(const At& at, size_t m) {
    const char16_t c = at(m);
    return IsAcute(c) || c == u'l' || (c != 0 && !IsLatVowel(c) && at(m + 1) == u'i');
}

// Whether the acute letter `acute` stands before a soft consonant that
// softens it, starting at m: the softness official Cyrillic does not write.
template <class At>
bool BeforeSofteningConsonant(char16_t acute, const At& at, size_t m) {
    const char16_t c = at(m);
    switch (acute) {
    case u'ź':
        if (c == u'd') return at(m + 1) == u'ź' || (at(m + 1) == u'z' && at(m + 2) == u'i');
        return (LatClasses(c) & kLatToZ) && SoftAt(at, m);
    case u'ś': return (LatClasses(c) & kLatToS) && SoftAt(at, m);
    case u'ć': return (LatClasses(c) & kLatToC) && SoftAt(at, m);
    case u'ń': return (LatClasses(c) & kLatToN) && SoftAt(at, m);
    default: return false;
    }
}

// Where official spelling keeps the soft sign before a consonant that
// softens the letter (its rules on ь, checked against the forms of the
// hunspell-be dictionary): the stems it names, first match wins, with the
// acute letter at `acute`; `atStart`: only at the word's start.
struct SignStem {
    std::u16string_view lows;
    uint8_t acute;
    bool atStart;
    bool keeps;
};
constexpr SignStem kSignStems[] = {
    {u"dźmitr", 1, true, false},    // Дзмітрый, not дзьмуць
    {u"naćmien", 2, false, false},  // нацменшасць: нац- and меншасць
    {u"biaśpiśm", 6, false, false}, // бяспісменны
    {u"vaśm", 2, false, true},      // васьмі, васьмёра
    {u"vośm", 2, false, true},
    {u"piśm", 2, false, true},      // пісьмо, пісьменны
    {u"kuźm", 2, false, true},      // Кузьма
    {u"viaźm", 3, false, true},     // Вязьма
    {u"kaźm", 2, true, true},       // Казьма
    {u"vaźm", 2, true, true},       // вазьмі, возьме
    {u"voźm", 2, true, true},
    {u"raźbian", 2, false, true},   // разьбяны
    {u"nośbit", 2, false, true},    // носьбіт
    {u"chreśbin", 4, false, true},  // хрэсьбіны
    {u"dźm", 1, false, true},       // дзьме, дзьмуць
    {u"ćm", 0, false, true},        // цьмяны, зацьменне, дзецьмі
};

// How many letters after the acute one KeepsSoftSign reads, at most.
constexpr size_t kSignReach = 8;
static_assert([] {
    for (const SignStem& stem : kSignStems) {
        if (stem.lows.size() - stem.acute > kSignReach) return false;
        // KeepsSoftSign looks further only before m, b and c.
        const char16_t next = stem.lows[stem.acute + 1];
        if (next != u'm' && next != u'b' && next != u'c') return false;
    }
    return true;
}());

// The words that take the particle -сьці (калісьці, штосьці), without it.
constexpr std::u16string_view kSciHosts[] = {
    u"kali", u"niekali", u"dzie", u"kudy", u"jako", u"čamu", u"kamu", u"što", u"chto",
    u"kaho", u"čaho", u"kim",  u"čym",  u"jaki", u"jakim",
};

// Whether the small letters of `word` from `at` are `s`.
bool LowsAt(std::u16string_view word, size_t at, std::u16string_view s) {
    if (at + s.size() > word.size()) return false;
    for (size_t k = 0; k < s.size(); ++k) {
        if (LatLower(word[at + k]) != s[k]) return false;
    }
    return true;
}

// Whether official spelling keeps the soft sign after the acute letter at k
// of `word` although a consonant that softens it follows: imperatives before
// -це and -цеся (сядзьце, вазьцеся, абвінавацьцеся), the particle -сьці,
// and the stems above.
bool KeepsSoftSign(std::u16string_view word, size_t k) {
    const size_t tail = word.size() - k - 1;
    // Each rule has m, b or c after the letter: most letters stop here.
    const char16_t next = tail > 0 ? LatLower(word[k + 1]) : char16_t{0};
    if (next != u'm' && next != u'b' && next != u'c') return false;
    const char16_t c = LatLower(word[k]);
    if (c == u'ź' && ((tail == 3 && LowsAt(word, k + 1, u"cie")) || (tail == 6 && LowsAt(word, k + 1, u"ciesia")))) {
        return true;
    }
    if (c == u'ć' && tail == 6 && LowsAt(word, k + 1, u"ciesia")) return true;
    if (c == u'ś' && tail == 2 && LowsAt(word, k + 1, u"ci")) {
        for (const std::u16string_view host : kSciHosts) {
            if (host.size() == k && LowsAt(word, 0, host)) return true;
        }
    }
    for (const SignStem& stem : kSignStems) {
        if (stem.lows[stem.acute] != c || k < stem.acute) continue;
        const size_t at = k - stem.acute;
        if ((stem.atStart && at != 0) || !LowsAt(word, at, stem.lows)) continue;
        return stem.keeps;
    }
    return false;
}

// A URL or an e-mail address: a run with "://" or "@" in it, or one that
// has a word starting with "www.".
bool LooksLikeAddress(std::u16string_view run) {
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

// A bare domain (nn.by, be.wikipedia.org): small ASCII labels between dots,
// the first of two or more units, the last of two to six letters; brackets,
// quotes and punctuation around it do not count.
bool LooksLikeDomain(std::u16string_view run) {
    const auto around = [](char16_t c) {
        return std::u16string_view(u"([{\"'«»)]}.,;:!?").find(c) != std::u16string_view::npos;
    };
    while (!run.empty() && around(run.front())) run.remove_prefix(1);
    while (!run.empty() && around(run.back())) run.remove_suffix(1);
    size_t labels = 0;
    size_t first = 0;
    size_t last = 0;
    bool lastLetters = true;
    for (size_t k = 0; k <= run.size(); ++k) {
        if (k == run.size() || run[k] == u'.') {
            if (last == 0) return false;
            if (labels++ == 0) first = last;
            if (k < run.size()) {
                last = 0;
                lastLetters = true;
            }
            continue;
        }
        const char16_t c = run[k];
        const bool small = c >= u'a' && c <= u'z';
        if (!small && !(c >= u'0' && c <= u'9') && c != u'-') return false;
        lastLetters = lastLetters && small;
        ++last;
    }
    return labels >= 2 && first >= 2 && lastLetters && last >= 2 && last <= 6;
}

// What one lacinka letter is in Cyrillic: up to two units, the first in the
// letter's case; `takesNext`: the letter after it is written with it (ch,
// ja, lia). A soft sign after a capital is a capital only in a word in
// capitals, which the caller judges where `capitalsMatter`.
struct CyrillicOut {
    char16_t first = 0;
    char16_t second = 0;
    bool takesNext = false;
    bool capitalsMatter = false;
};

// The letter `l` between the small letters `prev` and `next` of its word (0
// at its edges); `nextUpper`: the next letter is a capital. `softened`: an
// acute letter before a soft consonant that softens it (or a softened
// preposition), which official Cyrillic writes without a sign.
constexpr CyrillicOut LatLetterOut(const Letter& l, char16_t prev, char16_t next, bool nextUpper, bool classical,
                                   bool softened) {
    if (l.plain != 0) return {l.plain};
    const auto put = [](char16_t c, bool upper) { return upper ? CyrUpper(c) : c; };
    switch (l.low) {
    case u'g': return {put(classical ? u'ґ' : u'г', l.upper)};  // official orthography has no ґ
    case u'ĺ': return {put(u'л', l.upper), u'ь', false, l.upper};  // the modern style's ль (Homieĺ)
    case u'c':
        if (next == u'h') return {put(u'х', l.upper), 0, true};
        return {put(u'ц', l.upper)};
    case u'j':
        if (IsIotatable(next) || next == u'i') {
            // After a hard consonant the [j] is written with an apostrophe
            // (siamja сям'я, padvorji падвор'і); l and the acute letters have
            // written their sign already.
            const char16_t vowel = put(next == u'i' ? u'і' : LatIotated(next), l.upper);
            if (prev != 0 && !IsLatVowel(prev) && prev != u'ŭ' && prev != u'l' && !IsAcute(prev)) {
                return {u'\'', vowel, true};
            }
            return {vowel, 0, true};
        }
        return {put(u'й', l.upper)};
    case u'i':
        // i after a consonant and before a vowel only marks its softness.
        if (prev != 0 && !IsLatVowel(prev) && prev != u'j' && prev != u'ŭ' && IsIotatable(next)) {
            return {put(LatIotated(next), l.upper), 0, true};
        }
        return {put(u'і', l.upper)};
    case u'l':
        // l is the soft л: its vowel is е ё ю я (Lavon Лявон), before i
        // nothing more, elsewhere ль; before another l official Cyrillic
        // writes лл (vulli вуллі).
        if (IsIotatable(next)) return {put(u'л', l.upper), put(LatIotated(next), nextUpper), true};
        if (next != u'i' && (classical || next != u'l')) return {put(u'л', l.upper), u'ь', false, l.upper};
        return {put(u'л', l.upper)};
    case u'ć':
    case u'ń':
    case u'ś':
    case u'ź': {
        const char16_t first = put(AcuteConsonant(l.low), l.upper);
        // The first half of a long dź (stahodździe): official Cyrillic writes ддз.
        if (!classical && softened && l.low == u'ź' && prev == u'd' && next == u'd') return {};
        if (!classical && softened) return {first};  // transit softness: official Cyrillic does not write it
        // з'ява: an apostrophe after з; after с the sign, as the dictionary
        // spells most such words (Амбросьевіч).
        if (!classical && next == u'j' && l.low == u'ź') return {first, u'\''};
        return {first, u'ь', false, l.upper};
    }
    default: return {put(LatOneForOne(l.low), l.upper)};
    }
}

// The fast path: each letter of a word of lacinka letters alone is two table
// reads away, keyed by what its neighbours tell it. The tables are derived
// from LatLetterOut and checked against it below.
enum LatKind : uint8_t {
    kLatPlainKind,
    kLatCKind,
    kLatJKind,
    kLatIKind,
    kLatLKind,
    kLatGKind,       // г in official Cyrillic, ґ in classical
    kLatZAcuteKind,  // the acute letters, each with the consonants that soften it
    kLatSAcuteKind,
    kLatCAcuteKind,
    kLatNAcuteKind,
    kLatKinds
};

// A context of a letter: the class of the letter after it (bits 2-5) and its
// case (bit 6), and what the letter before it tells (bits 0-1).
enum : uint8_t {
    kNextOther = 0u << 2,
    kNextH = 1u << 2,
    kNextI = 2u << 2,
    kNextL = 3u << 2,
    kNextJ = 4u << 2,
    kNextE = 5u << 2,  // e o u a: LatIotated's vowels in order
    kNextA = 8u << 2,
    kNextVMC = 9u << 2,  // v m c ć: soften ź ś ć
    kNextN = 10u << 2,   // n ń: soften ź ś ń
    kNextB = 11u << 2,   // b: softens ź ś (as l does)
    kNextZ = 12u << 2,   // z ź, and d of dź dzi: soften ź
    kNextS = 13u << 2,   // p s ś f: soften ś
    kNextNone = 14u << 2,  // past the word (ź may be a preposition), or a unit that makes it no lacinka
    kNextClass = 15u << 2,
    kNextUpper = 1u << 6,
};
constexpr size_t kLatContexts = 1u << 7;

// What a letter tells the one after it: whether j after it takes an
// apostrophe and i after it marks softness.
enum : uint8_t {
    kAfterNothing = 0,  // a vowel, ŭ, or the word's start
    kAfterJ = 1,        // apostrophe, no softness
    kAfterSoft = 2,     // l ć ń ś ź: softness, no apostrophe
    kAfterHard = 3,     // both
};

struct alignas(8) LatFast {
    uint16_t out;   // its first entry in LatTables::out
    uint16_t row;   // its row in a variant table: its kind and case times kLatContexts
    uint8_t tells;  // to the letter before it
    uint8_t after;  // to the letter after it
};

constexpr LatKind LatKindOf(char16_t low) {
    switch (low) {
    case u'c': return kLatCKind;
    case u'j': return kLatJKind;
    case u'i': return kLatIKind;
    case u'l': return kLatLKind;
    case u'g': return kLatGKind;
    case u'ź': return kLatZAcuteKind;
    case u'ś': return kLatSAcuteKind;
    case u'ć': return kLatCAcuteKind;
    case u'ń': return kLatNAcuteKind;
    default: return kLatPlainKind;
    }
}

constexpr uint8_t TellsOf(char16_t low) {
    switch (low) {
    case u'h': return kNextH;
    case u'i': return kNextI;
    case u'l': return kNextL;
    case u'j': return kNextJ;
    case u'e': return kNextE;
    case u'o': return kNextE + (1u << 2);
    case u'u': return kNextE + (2u << 2);
    case u'a': return kNextA;
    case u'v':
    case u'm':
    case u'c':
    case u'ć': return kNextVMC;
    case u'n':
    case u'ń': return kNextN;
    case u'b': return kNextB;
    case u'z':
    case u'ź':
    case u'd': return kNextZ;
    case u'p':
    case u's':
    case u'ś':
    case u'f': return kNextS;
    default: return kNextOther;
    }
}

// Whether the acute letter of `kind` may be softened by a letter of class `next`:
// BeforeSofteningConsonant's sets, and a preposition's end for ź.
constexpr bool MaySoften(uint8_t kind, size_t next) {
    switch (kind) {
    case kLatZAcuteKind:
        return next == kNextL || next == kNextVMC || next == kNextN || next == kNextB || next == kNextZ ||
               next == kNextNone;
    case kLatSAcuteKind:
        return next == kNextL || next == kNextVMC || next == kNextN || next == kNextB || next == kNextS;
    case kLatCAcuteKind: return next == kNextVMC;
    case kLatNAcuteKind: return next == kNextN;
    default: return false;
    }
}

// The variants of a letter: first the one every letter has, then its kind's.
constexpr uint8_t kNotLacinkaVariant = 0;  // a small letter before a capital
constexpr uint8_t kKindVariants = 1;
constexpr uint8_t kSoftenedVariant = kKindVariants + 0;  // an acute letter's
constexpr uint8_t kDroppedVariant = kKindVariants + 3;   // ź of a long dź in official Cyrillic
// In a variant table: the slow rules decide whether kSoftenedVariant is it.
constexpr uint8_t kMaySoften = 0x80;

constexpr uint8_t LatVariants(LatKind kind) {
    switch (kind) {
    case kLatPlainKind: return kKindVariants + 1;
    case kLatGKind: return kKindVariants + 2;
    case kLatCKind: return kKindVariants + 2;
    case kLatJKind: return kKindVariants + 11;
    case kLatIKind: return kKindVariants + 5;
    case kLatLKind: return kKindVariants + 10;
    default: return kKindVariants + 4;
    }
}

// Which of a letter's variants a context picks.
constexpr uint8_t LatVariant(uint8_t kind, bool upper, size_t ctx, bool classical) {
    if (!upper && (ctx & kNextUpper)) return kNotLacinkaVariant;
    const size_t after = ctx & 3;
    const size_t next = ctx & kNextClass;
    const bool vowel = next >= kNextE && next <= kNextA;
    const size_t iotated = vowel ? (next - kNextE) >> 2 : 0;  // e o u a
    size_t v = 0;
    switch (kind) {
    case kLatPlainKind: break;
    case kLatGKind: v = classical; break;
    case kLatCKind: v = next == kNextH; break;
    case kLatJKind:
        // і е ё ю я, then the same after an apostrophe
        if (next == kNextI || vowel) {
            v = 1 + (vowel ? 1 + iotated : 0) + (after == kAfterJ || after == kAfterHard ? 5 : 0);
        }
        break;
    case kLatIKind:
        if (vowel && (after == kAfterSoft || after == kAfterHard)) v = 1 + iotated;
        break;
    case kLatLKind:
        if (vowel) {
            v = 1 + 2 * iotated + ((ctx & kNextUpper) ? 1 : 0);
        } else if (next == kNextI || (next == kNextL && !classical)) {
            v = 9;
        }
        break;
    default:  // acute
        v = !classical && next == kNextJ ? 2 : 1;
        if (!classical && MaySoften(kind, next)) return static_cast<uint8_t>((kKindVariants + v) | kMaySoften);
        break;
    }
    return static_cast<uint8_t>(kKindVariants + v);
}

// A context that picks a kind's variant v, as LatLetterOut's arguments.
struct LatContext {
    char16_t prev = 0;
    char16_t next = 0;
    bool nextUpper = false;
    bool softened = false;
    bool classical = false;
};

constexpr LatContext LatContextOf(uint8_t kind, uint8_t v) {
    constexpr char16_t kIotatable[] = u"eoua";
    LatContext c;
    switch (kind) {
    case kLatPlainKind: break;
    case kLatGKind: c.classical = v == 1; break;
    case kLatCKind: c.next = v == 1 ? u'h' : char16_t{0}; break;
    case kLatJKind:
        if (v == 0) break;
        c.prev = v > 5 ? u'b' : char16_t{0};
        c.next = (v - 1) % 5 == 0 ? u'i' : kIotatable[(v - 1) % 5 - 1];
        break;
    case kLatIKind:
        c.prev = u'b';
        c.next = v == 0 ? char16_t{0} : kIotatable[v - 1];
        break;
    case kLatLKind:
        if (v >= 1 && v <= 8) {
            c.next = kIotatable[(v - 1) / 2];
            c.nextUpper = (v - 1) % 2 == 1;
        } else if (v == 9) {
            c.next = u'i';
        }
        break;
    default:  // acute
        c.softened = v == 0 || v == 3;
        c.next = v == 2 ? u'j' : v == 3 ? u'd' : char16_t{0};
        c.prev = v == 3 ? u'd' : char16_t{0};
        break;
    }
    return c;
}

enum : uint8_t { kCapitalsMatter = 1, kNotLacinka = 2 };

// One variant of a letter as written: in the word's case or in a word in capitals.
struct alignas(8) CyrillicUnits {
    char16_t units[2];
    uint8_t count;
    uint8_t takes;  // 1: the letter after it is written with it
    uint8_t rare;   // kCapitalsMatter: the next entry holds it in a word in capitals; or kNotLacinka
};

constexpr size_t LatOutSize() {
    size_t size = 0;
    for (size_t c = 0; c < kLatinUnits; ++c) {
        const Letter& l = kUnits.at[c];
        if (l.low != 0) size += 2 * LatVariants(LatKindOf(l.low));
    }
    return size;
}

constexpr size_t kLatRows = 2 * kLatKinds;  // each kind small and capital

// All in one object, so that the loop keeps one base address.
struct LatTables {
    LatFast at[kLatinUnits + 1];  // and past the table's units: a unit that ends the word
    uint8_t variant[2][kLatRows * kLatContexts];  // official orthography, then classical
    CyrillicUnits out[LatOutSize()];
};

constexpr LatTables MakeLatTables() {
    LatTables t{};
    size_t out = 0;
    for (size_t c = 0; c <= kLatinUnits; ++c) {
        const Letter& l = kUnits.at[c < kLatinUnits ? c : 0];
        LatFast& f = t.at[c];
        if (l.low == 0) {
            f.tells = kNextNone;
            continue;
        }
        const LatKind kind = LatKindOf(l.low);
        f.out = static_cast<uint16_t>(out);
        f.row = static_cast<uint16_t>((2 * kind + (l.upper ? 1 : 0)) * kLatContexts);
        f.tells = static_cast<uint8_t>(TellsOf(l.low) | (l.upper ? kNextUpper : 0));
        if (l.low == u'ŭ' || IsLatVowel(l.low)) {
            f.after = kAfterNothing;
        } else if (l.low == u'j') {
            f.after = kAfterJ;
        } else if (l.low == u'l' || IsAcute(l.low)) {
            f.after = kAfterSoft;
        } else {
            f.after = kAfterHard;
        }
        t.out[out + 2 * kNotLacinkaVariant] = {{0, 0}, 0, 0, kNotLacinka};

        for (uint8_t v = kKindVariants; v < LatVariants(kind); ++v) {
            if (l.low == u'ĺ') {
                // A word with ĺ is read whole by the general rules: its l is hard.
                t.out[out + 2 * v] = t.out[out + 2 * kNotLacinkaVariant];
                continue;
            }
            // The contexts name no orthography: where it matters (l before l,
            // the acute letters) it picks the variant instead.
            const LatContext x = LatContextOf(kind, v - kKindVariants);
            const CyrillicOut o = LatLetterOut(l, x.prev, x.next, x.nextUpper, x.classical, x.softened);
            const uint8_t count = static_cast<uint8_t>((o.first != 0) + (o.second != 0));
            const uint8_t takes = o.takesNext ? 1 : 0;
            const uint8_t rare = o.capitalsMatter ? kCapitalsMatter : 0;
            t.out[out + 2 * v] = {{o.first, o.second}, count, takes, rare};
            t.out[out + 2 * v + 1] = {{o.first, o.capitalsMatter ? CyrUpper(o.second) : o.second}, count, takes, 0};
        }
        out += 2 * LatVariants(kind);
    }
    for (int classical = 0; classical < 2; ++classical) {
        for (uint8_t k = 0; k < kLatKinds; ++k) {
            for (int upper = 0; upper < 2; ++upper) {
                for (size_t ctx = 0; ctx < kLatContexts; ++ctx) {
                    t.variant[classical][(2 * k + upper) * kLatContexts + ctx] =
                        LatVariant(k, upper != 0, ctx, classical != 0);
                }
            }
        }
    }
    return t;
}

constexpr LatTables kLat = MakeLatTables();

// The tables against LatLetterOut for every letter that reads its neighbours:
// before every small letter (and at the end) after one of each class the
// rules tell apart, in both cases and both orthographies, softened (where the
// slow rules may find it so) or not; j and i, the two that read the letter
// before them, also after every small letter before each vowel. A letter
// that reads none, before one of each class.
constexpr bool LatTablesAgree() {
    const auto agree = [](size_t c, char16_t prev, char16_t next, int bits) {
        const bool nextUpper = next != 0 && (bits & 1);
        const bool classical = bits & 2;
        const bool softened = bits & 4;
        const Letter& l = kUnits.at[c];
        const LatFast& f = kLat.at[c];
        const uint8_t after = prev == 0 ? uint8_t{kAfterNothing} : kLat.at[prev].after;
        const uint8_t tells =
            next == 0 ? uint8_t{kNextNone} : static_cast<uint8_t>(kLat.at[next].tells | (nextUpper ? kNextUpper : 0));
        const size_t ctx = after | tells;
        uint8_t v = kLat.variant[classical][f.row + ctx];
        // Where BeforeSofteningConsonant or a preposition may find the letter softened.
        const bool maySoften = IsAcute(l.low) && !classical && (l.upper || !nextUpper) &&
                               ((LatClasses(next) & (l.low == u'ź'   ? kLatToZ
                                                     : l.low == u'ś' ? kLatToS
                                                     : l.low == u'ć' ? kLatToC
                                                                     : kLatToN)) ||
                                (l.low == u'ź' && (next == u'd' || next == 0)));
        if (((v & kMaySoften) != 0) != maySoften) return false;
        if (v & kMaySoften) v = softened ? kSoftenedVariant : static_cast<uint8_t>(v & ~kMaySoften);
        const CyrillicUnits& e = kLat.out[f.out + 2 * v];
        if (!l.upper && nextUpper) return e.rare == kNotLacinka;
        const CyrillicUnits& caps = (&e)[e.rare == kCapitalsMatter ? 1 : 0];
        const CyrillicOut o = LatLetterOut(l, prev, next, nextUpper, classical, maySoften && softened);
        const char16_t second = o.capitalsMatter ? CyrUpper(o.second) : o.second;
        return e.units[0] == o.first && (e.count < 2 || e.units[1] == o.second) && e.count == (o.first != 0) + (o.second != 0) &&
               (e.takes != 0) == o.takesNext && (e.rare == kCapitalsMatter) == o.capitalsMatter &&
               caps.units[0] == o.first && (caps.count < 2 || caps.units[1] == second);
    };
    constexpr std::u16string_view kLows = u"abcčdefghijklłmnńoprsśštuŭvyzźž";
    constexpr std::u16string_view kClasses = u"hiljeouavnbzp";  // one of each class, and 0
    constexpr std::u16string_view kAfters = u"jlb";              // one of each class, and 0
    constexpr int kUpper = 1;
    constexpr int kClassical = 2;
    constexpr int kSoftened = 4;
    for (size_t c = 0; c < kLatinUnits; ++c) {
        const char16_t low = kUnits.at[c].low;
        if (low == 0 || low == u'ĺ') continue;  // ĺ: always the general rules
        if (LatKindOf(low) == kLatPlainKind) {
            // No context: the same before each class, but not lacinka before a capital.
            for (size_t r = 0; r <= kClasses.size(); ++r) {
                const char16_t next = r == 0 ? char16_t{0} : kClasses[r - 1];
                if (!agree(c, 0, next, 0) || !agree(c, u'b', next, kUpper)) return false;
            }
            continue;
        }
        for (size_t m = 0; m <= kLows.size(); ++m) {
            const char16_t other = m == 0 ? char16_t{0} : kLows[m - 1];
            for (size_t r = 0; r <= kAfters.size(); ++r) {
                const char16_t prev = r == 0 ? char16_t{0} : kAfters[r - 1];
                for (const int bits : {0, kUpper, kClassical, kUpper | kClassical}) {
                    if (!agree(c, prev, other, bits)) return false;
                }
                if (IsAcute(low) && !agree(c, prev, other, kSoftened)) return false;
            }
            // Only j and i read the letter before them, and only before i or a vowel.
            if (low != u'j' && low != u'i') continue;
            for (const char16_t next : std::u16string_view(u"ieoua")) {
                if (!agree(c, other, next, 0) || !agree(c, other, next, kUpper)) return false;
            }
        }
    }
    return true;
}

static_assert(LatTablesAgree());

// Whether the unit goes on with a Latin word (InWord<Latin>).
constexpr bool ContinuesLatWord(char16_t c) { return c >= u'A' && (Latin::IsLetter(c) || IsMark(c)); }

class Lat2CyrWriter {
public:
    Lat2CyrWriter(std::u16string_view in, const StandardOptions& options)
        : in_(in), classical_(options.classical), copier_(ActiveRunCopier()) {}

    // Writes the conversion from `out` on and returns its end. A word of
    // lacinka letters is written letter by letter as it is read, each letter
    // from the tables; one that turns out to be no lacinka (iPhone, XIV, a
    // mark in it) is taken again by the general rules, which copy it.
    char16_t* Run(char16_t* out) {
        const LatTables& t = kLat;
        const char16_t* const s = in_.data();
        const char16_t* const end = s + in_.size();
        const uint8_t* const variant = t.variant[classical_ ? 1 : 0];
        char16_t* o = out;
        const char16_t* p = s;
        while (p < end) {
            if (IsSpace(*p)) {
                *o++ = *p++;
                continue;
            }
            // A run up to the next space, converted as it comes; one that
            // turns out to be an address is copied instead. Only a run with
            // @ or : in it, or a word that is no lacinka (w), can be one.
            const char16_t* const run = p;
            char16_t* const runOut = o;
            bool maybeAddress = false;
            bool maybeIdentifier = false;
            bool maybeDomain = false;
            size_t token = 0;
            do {
                const char16_t c = *p;
                if (!(c < kLatinUnits && (t.at[c].tells & kNextClass) != kNextNone)) {
                    if (LUNORA_RARELY(Latin::IsLetter(c))) {
                        const Written w = GeneralWord(static_cast<size_t>(p - s), o);
                        maybeAddress = maybeAddress || !w.lacinka;
                        p = s + w.end;
                        o = w.out;
                    } else if (LUNORA_RARELY(c == u'%' || c == u'<' || c == u'&') &&
                               (token = TokenLength(static_cast<size_t>(p - s))) != 0) {
                        // A printf specifier, a markup tag or an entity stays.
                        o = std::copy(p, p + token, o);
                        p += token;
                    } else {
                        maybeAddress = maybeAddress || c == u'@' || c == u':';
                        maybeIdentifier = maybeIdentifier || c == u'_' || (c == u'(' && p > run && Latin::IsLetter(p[-1]));
                        // A dot inside the run, not one that ends a sentence.
                        maybeDomain = maybeDomain || (c == u'.' && p + 1 < end && !IsSpace(p[1]));
                        *o++ = c;
                        ++p;
                        // No rule here changes Cyrillic, and it ends no run.
                        CopyRun(p, end, o, kCyrillicMask, kCyrillic, copier_);
                    }
                    continue;
                }
                const size_t begin = static_cast<size_t>(p - s);
                char16_t* const wordOut = o;
                // Pointers into the tables: copying the entries costs a load per field.
                const LatFast* cur = &t.at[c];
                size_t before = kAfterNothing;
                // All ones, or none where the letter before wrote cur already:
                // apart from that a letter is written as if alone.
                size_t keep = ~size_t{0};
                bool lacinka = true;
                for (;;) {
                    const char16_t* const q = p + 1;
                    const LatFast* const next = &t.at[q < end && *q < kLatinUnits ? *q : kLatinUnits];
                    const size_t tells = next->tells;
                    size_t v = variant[size_t{cur->row} + (before | tells)];
                    if (LUNORA_RARELY(v & kMaySoften)) {
                        v = Softened(begin, static_cast<size_t>(p - s), v & ~size_t{kMaySoften});
                    }
                    const CyrillicUnits* e = &t.out[size_t{cur->out} + 2 * v];
                    if (LUNORA_RARELY(e->rare)) {
                        if (e->rare == kNotLacinka) {  // a capital after a small letter
                            lacinka = false;
                            break;
                        }
                        if (SignCapital(begin, static_cast<size_t>(p - s))) ++e;
                    }
                    std::memcpy(o, e->units, sizeof e->units);
                    o += e->count & keep;
                    if ((tells & kNextClass) == kNextNone) {
                        // II, VI: Roman numerals stay.
                        lacinka = !(q < end && LUNORA_RARELY(ContinuesLatWord(*q))) &&
                                  !(LUNORA_RARELY(*(q - 1) == u'I' || *(q - 1) == u'V') && q - s - begin >= 2 &&
                                    IsRoman(begin, static_cast<size_t>(q - s)));
                        p = q;
                        break;
                    }
                    before = cur->after;
                    keep = (e->takes & keep) - 1;
                    cur = next;
                    p = q;
                }
                if (LUNORA_RARELY(!lacinka)) {
                    const Written w = GeneralWord(begin, wordOut);
                    maybeAddress = maybeAddress || !w.lacinka;
                    p = s + w.end;
                    o = w.out;
                }
            } while (p < end && !IsSpace(*p));
            const std::u16string_view runText = in_.substr(static_cast<size_t>(run - s), static_cast<size_t>(p - run));
            if ((LUNORA_RARELY(maybeAddress) && LooksLikeAddress(runText)) ||
                (LUNORA_RARELY(maybeDomain) && LooksLikeDomain(runText))) {
                o = std::copy(run, p, runOut);
            } else if (LUNORA_RARELY(maybeIdentifier)) {
                o = CodeRun(static_cast<size_t>(run - s), static_cast<size_t>(p - s), runOut);
            }
            if (p < end) *o++ = *p++;  // the space that ended the run
        }
        return o;
    }

private:
    struct Written {
        size_t end;     // of the word read
        char16_t* out;  // of what it became
        bool lacinka;   // or copied as it was
    };

    // The length of the printf specifier (%s, %ld, %.1f, %1$s), markup tag
    // (<b>, </a>, <a href="...">) or entity (&amp;, &#160;) at j, on its
    // line; 0 for none.
    size_t TokenLength(size_t j) const {
        const size_t n = in_.size();
        const auto ascii = [](char16_t c, std::u16string_view set) {
            return c < 0x80 && set.find(c) != std::u16string_view::npos;
        };
        const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
        const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
        size_t k = j + 1;
        switch (in_[j]) {
        case u'%': {
            if (k < n && in_[k] == u'%') return 2;
            size_t d = k;
            while (d < n && digit(in_[d])) ++d;
            if (d > k && d < n && in_[d] == u'$') k = d + 1;  // positional
            while (k < n && ascii(in_[k], u"-+ #0'")) ++k;
            while (k < n && (digit(in_[k]) || in_[k] == u'*')) ++k;
            if (k < n && in_[k] == u'.') {
                ++k;
                while (k < n && (digit(in_[k]) || in_[k] == u'*')) ++k;
            }
            while (k < n && ascii(in_[k], u"hlLqjzt")) ++k;
            return k < n && ascii(in_[k], u"diouxXeEfFgGaAcspn") ? k + 1 - j : 0;
        }
        case u'<':
            if (k < n && in_[k] == u'/') ++k;
            if (!(k < n && letter(in_[k]))) return 0;
            for (; k < n && k - j < 512; ++k) {
                if (in_[k] == u'>') return k + 1 - j;
                if (in_[k] == u'<' || IsLineBreak(in_[k])) return 0;
            }
            return 0;
        case u'&':
            if (k < n && in_[k] == u'#') ++k;
            for (; k < n && k - j < 32; ++k) {
                if (in_[k] == u';') return k > j + 1 && in_[k - 1] != u'#' ? k + 1 - j : 0;
                if (!letter(in_[k]) && !digit(in_[k])) return 0;
            }
            return 0;
        default: return 0;
        }
    }

    // The run [begin, end) again, its code identifiers (with _, or before a
    // bracket: gtk_window_new, printf(...)) as they are, written from `out` on.
    LUNORA_NOINLINE char16_t* CodeRun(size_t begin, size_t end, char16_t* out) {
        const auto identifier = [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        };
        size_t j = begin;
        while (j < end) {
            const char16_t c = in_[j];
            if (identifier(c) && (j == begin || !identifier(in_[j - 1]))) {
                size_t e = j;
                bool underscore = false;
                for (; e < end && identifier(in_[e]); ++e) {
                    if (in_[e] == u'_') underscore = true;
                }
                if (underscore || (e < end && in_[e] == u'(') || !Latin::IsLetter(c)) {
                    out = std::copy(in_.data() + j, in_.data() + e, out);
                    j = e;
                    continue;
                }
            }
            if (Latin::IsLetter(c)) {
                const Written w = GeneralWord(j, out);
                j = w.end;
                out = w.out;
            } else if (const size_t n = TokenLength(j); n != 0) {
                out = std::copy(in_.data() + j, in_.data() + j + n, out);
                j += n;
            } else {
                *out++ = c;
                ++j;
            }
        }
        return out;
    }

    // Any word, from its start at i, written from `out` on.
    LUNORA_NOINLINE Written GeneralWord(size_t i, char16_t* out) {
        bool lacinka = false;
        const size_t end = ReadWord(i, lacinka);
        if (lacinka) return {end, WriteWord(i, end, out), true};
        for (size_t j = i; j < end; ++j) *out++ = in_[j];
        return {end, out, false};
    }

    // Reads the word that starts with the letter at `begin` into word_ and
    // returns its end. `lacinka` is false for what cannot be lacinka: a letter
    // lacinka does not use (q w x, á, ...), a mark, a capital after a small
    // letter (iPhone) in a word without a letter only lacinka has (BiełTA is
    // lacinka), or a Roman numeral of two or more letters (II, VI).
    size_t ReadWord(size_t begin, bool& lacinka) {
        const char16_t* const s = in_.data();
        const size_t n = in_.size();
        LatLetter* w = word_.room.data();
        size_t room = word_.room.size();
        size_t count = 0;
        bool upperBefore = true;
        bool mixed = false;
        bool own = false;
        bool modern = false;  // ĺ: the modern style, whose l is the hard л
        bool marks = false;
        size_t j = begin;
        for (; j < n; ++j) {
            const char16_t c = s[j];
            if (count > 0 && IsMark(c)) {
                // A letter typed as two units is the one letter; a soft hyphen
                // and a vowel's stress mark stay where they are.
                LatLetter& last = w[count - 1];
                const char16_t composed = last.begin + 1 == j ? LatComposed(s[last.begin], c) : 0;
                if (composed != 0) {
                    const size_t at = last.begin;
                    static_cast<Letter&>(last) = kUnits.at[composed];
                    last.begin = at;
                    last.composed = true;
                    own = true;
                    modern = modern || last.low == u'ĺ';
                } else if (c != kSoftHyphen && !(IsStressMark(c) && IsLatVowel(last.low))) {
                    break;
                }
                marks = true;
                continue;
            }
            if (!IsLatinSmall(c)) break;
            const Letter& l = kUnits.at[c];
            if (l.low == 0) break;
            mixed = mixed || l.upper > upperBefore;
            own = own || l.low >= 0x0080;
            modern = modern || l.low == u'ĺ';
            if (count == room) {
                word_.size = count;
                word_.Grow();
                w = word_.room.data();
                room = word_.room.size();
            }
            static_cast<Letter&>(w[count]) = l;
            w[count].begin = j;
            w[count].composed = false;
            ++count;
            upperBefore = l.upper;
        }
        word_.size = count;
        word_.marks = marks;
        if (modern) {
            for (size_t k = 0; k < count; ++k) {
                if (w[k].low == u'l') static_cast<Letter&>(w[k]) = kUnits.at[w[k].upper ? u'Ł' : u'ł'];
            }
        }
        lows_.clear();
        for (size_t k = 0; k < count; ++k) lows_ += w[k].low;
        if (j < n && InWord<Latin>(in_, j)) {  // stopped inside the word
            lacinka = false;
            return WordEnd<Latin>(in_, j);
        }
        lacinka = !(mixed && !own) && !(count >= 2 && IsRoman(begin, j));
        return j;
    }

    // The word [begin, end) of lacinka letters is a Roman numeral (II, VI).
    bool IsRoman(size_t begin, size_t end) const {
        for (size_t j = begin; j < end; ++j) {
            if (in_[j] != u'I' && in_[j] != u'V') return false;
        }
        return true;
    }

    char16_t At(size_t m) const { return m < word_.size ? word_[m].low : char16_t{0}; }

    // ь after a capital (the letter at k of the word [begin, end)) is a
    // capital only in a word in capitals.
    bool SoftSignCapital(size_t k, size_t begin, size_t end) const {
        if (k + 1 < word_.size) return word_[k + 1].upper;
        if (k > 0) return word_[k - 1].upper;
        return NeighbourInCapitals<Latin>(in_, begin, end);
    }

    // SoftSignCapital for the fast path's letter at i, in the word from `begin`.
    LUNORA_NOINLINE bool SignCapital(size_t begin, size_t i) const {
        if (i + 1 < in_.size() && IsLatinSmall(in_[i + 1]) && kUnits.at[in_[i + 1]].low != 0) {
            return kUnits.at[in_[i + 1]].upper;
        }
        if (i > begin) return kUnits.at[in_[i - 1]].upper;
        return NeighbourInCapitals<Latin>(in_, begin, i + 1);
    }

    // The variant v of the acute letter at i, in the word from `begin`, or
    // kSoftenedVariant where what follows softens it (kDroppedVariant for the
    // first half of a long dź).
    LUNORA_NOINLINE size_t Softened(size_t begin, size_t i, size_t v) const {
        // The word's end, or a unit past the few letters the rules read.
        size_t end = i + 1;
        while (end < in_.size() && end <= i + kSignReach && LatLower(in_[end]) != 0) ++end;
        if (!OfficialSoftened(in_.substr(begin, end - begin), i - begin, end)) return v;
        return LatLower(in_[i]) == u'ź' && i > begin && LatLower(in_[i - 1]) == u'd' && LatLower(in_[i + 1]) == u'd'
                   ? kDroppedVariant
                   : kSoftenedVariant;
    }

    // Whether the acute letter at i of the word [begin, end) is soft by what
    // follows it, which official Cyrillic does not write: transit softness or
    // a softened preposition, unless official spelling keeps the sign there.
    // `word`: the word's letters (small, or as typed), ending at `end` in the text.
    bool OfficialSoftened(std::u16string_view word, size_t k, size_t end) const {
        const auto at = [word, k](size_t m) { return k + m < word.size() ? LatLower(word[k + m]) : char16_t{0}; };
        const bool softened = BeforeSofteningConsonant(LatLower(word[k]), at, 1) ||
                              (k + 1 == word.size() && SoftenedPreposition(word, end));
        return softened && !KeepsSoftSign(word, k);
    }

    // Whether the small letters of `word` are `s`.
    static bool WordIs(std::u16string_view word, std::u16string_view s) {
        return word.size() == s.size() && LowsAt(word, 0, s);
    }

    // The з of ź, biaź, bieź, praź, cieraź softened by the word after it:
    // official Cyrillic writes it plain (з вераю, бяз Янкі).
    bool SoftenedPreposition(std::u16string_view word, size_t end) const {
        bool preposition = false;
        for (const Preposition& p : kSoftPrepositions) preposition = preposition || WordIs(word, p.latin);
        if (!preposition) return false;
        if (end + 1 >= in_.size() || !IsGap(in_[end])) return false;
        char16_t next[5] = {};
        size_t count = 0;
        for (size_t j = end + 1; j < in_.size() && count < 5 && Latin::IsLetter(in_[j]); ++j) {
            next[count++] = LatLower(in_[j]);
        }
        if (count == 0) return false;
        if (next[0] == u'j') return true;
        if (next[0] == u'i') {
            return (count == 2 && next[1] == u'm') || (count == 3 && next[1] == u'm' && next[2] == u'i') ||
                   (count == 3 && next[1] == u'c' && next[2] == u'h') ||
                   (count >= 3 && next[1] == u'n' && next[2] == u'š');
        }
        const auto at = [&next](size_t m) { return m < 5 ? next[m] : char16_t{0}; };
        if (next[0] == u'd') return BeforeSofteningConsonant(u'ź', at, 0);
        return (LatClasses(next[0]) & (kLatToZ | kLatToS)) && SoftAt(at, 0);
    }

    char16_t* WriteWord(size_t begin, size_t end, char16_t* out) const {
        const LatLetter* const w = word_.room.data();
        const size_t n = word_.size;
        const bool marks = word_.marks;
        for (size_t k = 0; k < n;) {
            const LatLetter& l = w[k];
            if (l.plain != 0) {
                *out++ = l.plain;
                if (marks) out = Kept(k, 1, end, out);
                ++k;
                continue;
            }
            const char16_t prev = k > 0 ? w[k - 1].low : char16_t{0};
            const char16_t next = At(k + 1);
            const bool softened = !classical_ && IsAcute(l.low) && OfficialSoftened(lows_, k, end);
            const CyrillicOut o = LatLetterOut(l, prev, next, k + 1 < n && w[k + 1].upper, classical_, softened);
            if (o.first != 0) *out++ = o.first;
            if (o.second != 0) {
                *out++ = o.capitalsMatter && SoftSignCapital(k, begin, end) ? CyrUpper(o.second) : o.second;
            }
            const size_t letters = o.takesNext ? 2 : 1;
            if (marks) out = Kept(k, letters, end, out);
            k += letters;
        }
        return out;
    }

    // Writes what the word keeps after its letters k.. k + letters - 1 (soft
    // hyphens, stress marks), the marks that made a letter left out.
    char16_t* Kept(size_t k, size_t letters, size_t end, char16_t* out) const {
        for (size_t m = k; m < k + letters && m < word_.size; ++m) {
            const LatLetter& l = word_[m];
            const size_t keptEnd = m + 1 < word_.size ? word_[m + 1].begin : end;
            for (size_t j = l.begin + 1 + (l.composed ? 1 : 0); j < keptEnd; ++j) *out++ = in_[j];
        }
        return out;
    }

    std::u16string_view in_;
    const bool classical_;
    const RunCopier copier_;
    LatWord word_;
    std::u16string lows_;  // word_'s small letters
};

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

}  // namespace

void StandardCyr2Lat(std::u16string_view in, std::u16string& out, const StandardOptions& options, size_t from) {
    Cyr2LatWriter writer(in, options);
    Append(out, 2 * (in.size() - from), [&writer, from](char16_t* start) { return writer.Run(start, from); });
}

void StandardLat2Cyr(std::u16string_view in, std::u16string& out, const StandardOptions& options) {
    Lat2CyrWriter writer(in, options);
    Append(out, 2 * in.size(), [&writer](char16_t* start) { return writer.Run(start); });
}
