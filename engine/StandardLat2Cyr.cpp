// Standard lacinka to Belarusian Cyrillic, official or classical: the
// letters' tables, the fast path over lacinka words, the general rules
// and the text that stays as it is.
#include "StandardShared.h"

namespace {

using namespace standard;

// ---------------------------------------------------------------------------
// Lacinka to Cyrillic

constexpr bool IsLatVowel(char16_t c) { return (LatClasses(c) & kLatVowel) != 0; }
// The vowels that an i or j before them turns into е ё ю я.
constexpr bool IsIotatable(char16_t c) { return (LatClasses(c) & kLatIotatable) != 0; }
constexpr bool IsAcute(char16_t c) { return (LatClasses(c) & kLatAcute) != 0; }

// The iotated vowel of a e o u, and the consonant of ć ń ś ź: the basic rules' tables.
constexpr char16_t LatIotated(char16_t c) { return lat2cyr::kSmallIotated[c]; }
constexpr char16_t AcuteConsonant(char16_t c) { return lat2cyr::kSoftConsonant[c]; }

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
    kLatModernLKind,  // ĺ: the word is the general rules', whose l is then hard
    kLatSpaceKind,    // a space between words, itself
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
    bool stop;      // it ends the fast path: all but the letters and a space
    bool space;     // a space, which the fast path writes and goes on past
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
    case u'ĺ': return kLatModernLKind;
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
// In a variant table: the entry may be rare (CyrillicUnits::rare), for some
// letter of the kind in that case; entries without it never are, so that the
// loop tests one byte for both.
constexpr uint8_t kMayBeRare = 0x40;

constexpr uint8_t LatVariants(LatKind kind) {
    switch (kind) {
    case kLatPlainKind: return kKindVariants + 1;
    case kLatGKind: return kKindVariants + 2;
    case kLatCKind: return kKindVariants + 2;
    case kLatJKind: return kKindVariants + 11;
    case kLatIKind: return kKindVariants + 5;
    case kLatLKind: return kKindVariants + 10;
    case kLatModernLKind: return kKindVariants;
    case kLatSpaceKind: return kKindVariants + 1;
    default: return kKindVariants + 4;
    }
}

// Which of a letter's variants a context picks.
constexpr uint8_t LatVariant(uint8_t kind, bool upper, size_t ctx, bool classical) {
    if (kind == kLatSpaceKind) return kKindVariants;
    if (!upper && (ctx & kNextUpper)) return kNotLacinkaVariant;
    const size_t after = ctx & 3;
    const size_t next = ctx & kNextClass;
    const bool vowel = next >= kNextE && next <= kNextA;
    const size_t iotated = vowel ? (next - kNextE) >> 2 : 0;  // e o u a
    size_t v = 0;
    switch (kind) {
    case kLatPlainKind: break;
    case kLatModernLKind: return kNotLacinkaVariant;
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
    return size + 2 * LatVariants(kLatSpaceKind);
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
        if (c == u' ') {
            // To the letter before it, the end of its word.
            f = {static_cast<uint16_t>(out), static_cast<uint16_t>(2 * kLatSpaceKind * kLatContexts), kNextNone,
                 kAfterNothing, false, true};
            t.out[out + 2 * kKindVariants] = {{u' ', 0}, 1, 0, 0};
            out += 2 * LatVariants(kLatSpaceKind);
            continue;
        }
        if (l.low == 0) {
            f.tells = kNextNone;
            f.stop = true;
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

        // A word with ĺ is read whole by the general rules (its l is hard): its
        // kind has no variant but kNotLacinkaVariant.
        for (uint8_t v = kKindVariants; v < LatVariants(kind); ++v) {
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
    bool rare[kLatRows][kKindVariants + 11] = {};  // a variant's entry is rare for some letter of the row
    for (size_t c = 0; c < kLatinUnits; ++c) {
        const LatFast& f = t.at[c];
        if (kUnits.at[c].low == 0) continue;
        for (uint8_t v = 0; v < LatVariants(LatKindOf(kUnits.at[c].low)); ++v) {
            if (t.out[f.out + 2 * v].rare != 0) rare[f.row / kLatContexts][v] = true;
        }
    }
    for (int classical = 0; classical < 2; ++classical) {
        for (uint8_t k = 0; k < kLatKinds; ++k) {
            for (int upper = 0; upper < 2; ++upper) {
                for (size_t ctx = 0; ctx < kLatContexts; ++ctx) {
                    uint8_t v = LatVariant(k, upper != 0, ctx, classical != 0);
                    if (rare[2 * k + upper][v & ~kMaySoften]) v |= kMayBeRare;
                    // A capital I or V that ends a word may end a Roman numeral (II, VI).
                    const bool roman = (k == kLatPlainKind || k == kLatIKind) && upper;
                    if (roman && (ctx & kNextClass) == kNextNone) v |= kMayBeRare;
                    t.variant[classical][(2 * k + upper) * kLatContexts + ctx] = v;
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
        // The loop reads an entry's rare field only where the table says it may be set.
        const bool slow = (v & (kMaySoften | kMayBeRare)) != 0;
        v &= ~kMayBeRare;
        if (v & kMaySoften) v = softened ? kSoftenedVariant : static_cast<uint8_t>(v & ~kMaySoften);
        const CyrillicUnits& e = kLat.out[f.out + 2 * v];
        if (e.rare != 0 && !slow) return false;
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
            const char16_t* run = p;
            char16_t* runOut = o;
            bool maybeAddress = false;
            bool maybeIdentifier = false;
            bool maybeDomain = false;
            size_t token = 0;
            const char16_t* runEnd = p;  // the run's end, once a told run needs it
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
                // Where the run has told nothing yet, the fast path goes on past
                // spaces, each starting a new run; else it stops at the run's end.
                const bool told = maybeAddress || maybeIdentifier || maybeDomain;
                // Found once a run, not again for each of its segments.
                if (LUNORA_RARELY(told) && runEnd <= p) runEnd = std::find_if(p, end, IsSpace);
                const char16_t* const stop = LUNORA_RARELY(told) ? runEnd : end;
                const Fast f = FastWords(p, o, stop, variant);
                if (f.last != p) {
                    run = f.last;
                    runOut = f.lastOut;
                }
                if (LUNORA_RARELY(f.end == nullptr)) {
                    const Written w = GeneralWord(static_cast<size_t>(f.last - s), f.lastOut);
                    maybeAddress = maybeAddress || !w.lacinka;
                    p = s + w.end;
                    o = w.out;
                } else {
                    p = f.end;
                    o = f.out;
                }
            } while (p < end && !IsSpace(*p));
            const auto runText = [run, p] { return std::u16string_view(run, static_cast<size_t>(p - run)); };
            if ((LUNORA_RARELY(maybeAddress) && LooksLikeAddress(runText())) ||
                (LUNORA_RARELY(maybeDomain) && LooksLikeDomain(runText()))) {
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

    struct Fast {
        const char16_t* end;  // of the words read; nullptr: the last is no lacinka
        char16_t* out;        // of what they became
        const char16_t* last;  // where the last word starts, after the spaces gone past
        char16_t* lastOut;     // and what it became
    };

    // The fast path over words of lacinka letters and the spaces between
    // them, from the letter at p up to `end`, written from `o` on. A word
    // that turns out to be no lacinka (iPhone, XIV, a mark in it) is for the
    // general rules to take again. A function of its own, so that its cursors
    // stay in registers rather than share them with the run's.
    LUNORA_NOINLINE Fast FastWords(const char16_t* p, char16_t* o, const char16_t* const end,
                                   const uint8_t* const variant) const {
        const LatTables& t = kLat;
        const char16_t* const s = in_.data();
        const char16_t* word = p;
        char16_t* wordOut = o;
        // Pointers into the tables: copying the entries costs a load per field.
        const LatFast* cur = &t.at[*p];
        size_t before = kAfterNothing;
        // All ones, or none where the letter before wrote cur already:
        // apart from that a letter is written as if alone.
        size_t keep = ~size_t{0};
        for (;;) {
            const char16_t* const q = p + 1;
            const LatFast* const next = &t.at[q < end && *q < kLatinUnits ? *q : kLatinUnits];
            const size_t tells = next->tells;
            size_t v = variant[size_t{cur->row} + (before | tells)];
            const CyrillicUnits* e;
            if (LUNORA_RARELY(v & (kMaySoften | kMayBeRare))) {
                const size_t begin = static_cast<size_t>(word - s);
                v &= ~size_t{kMayBeRare};
                if (v & kMaySoften) v = Softened(begin, static_cast<size_t>(p - s), v & ~size_t{kMaySoften});
                e = &t.out[size_t{cur->out} + 2 * v];
                if (e->rare == kNotLacinka) return {nullptr, o, word, wordOut};  // a capital after a small letter
                if (e->rare == kCapitalsMatter && SignCapital(begin, static_cast<size_t>(p - s))) ++e;
                // II, VI: Roman numerals stay.
                if ((tells & kNextClass) == kNextNone && (*p == u'I' || *p == u'V') && q - word >= 2 &&
                    IsRoman(begin, static_cast<size_t>(q - s))) {
                    return {nullptr, o, word, wordOut};
                }
            } else {
                e = &t.out[size_t{cur->out} + 2 * v];
            }
            std::memcpy(o, e->units, sizeof e->units);
            o += e->count & keep;
            // Past a space the next word starts.
            word = cur->space ? q : word;
            wordOut = cur->space ? o : wordOut;
            if (next->stop) {
                // A letter that goes on with a Latin word makes it no lacinka.
                if (!cur->space && q < end && LUNORA_RARELY(ContinuesLatWord(*q))) return {nullptr, o, word, wordOut};
                return {q, o, word, wordOut};
            }
            before = cur->after;
            keep = (e->takes & keep) - 1;
            cur = next;
            p = q;
        }
    }

    // The length of the printf specifier (%s, %ld, %.1f, %1$s), markup tag
    // (<b>, </a>, <a href="...">) or entity (&amp;, &#160;) at j, on its
    // line; 0 for none.
    size_t TokenLength(size_t j) const {
        const size_t n = in_.size();
        const auto ascii = [](char16_t c, uint64_t low, uint64_t high) {
            return c < 64 ? ((low >> c) & 1) != 0 : c < 128 && ((high >> (c - 64)) & 1) != 0;
        };
        const auto bits = [](std::string_view set, bool high) {
            uint64_t b = 0;
            for (const char c : set) {
                if ((c >= 64) == high) b |= uint64_t{1} << (c & 63);
            }
            return b;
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
            constexpr std::string_view kFlags = "-+ #0'", kLengths = "hlLqjzt", kConversions = "diouxXeEfFgGaAcspn";
            const uint64_t flagsLow = bits(kFlags, false), flagsHigh = bits(kFlags, true);
            const uint64_t lengthsLow = bits(kLengths, false), lengthsHigh = bits(kLengths, true);
            const uint64_t conversionsLow = bits(kConversions, false), conversionsHigh = bits(kConversions, true);
            while (k < n && ascii(in_[k], flagsLow, flagsHigh)) ++k;
            while (k < n && (digit(in_[k]) || in_[k] == u'*')) ++k;
            if (k < n && in_[k] == u'.') {
                ++k;
                while (k < n && (digit(in_[k]) || in_[k] == u'*')) ++k;
            }
            while (k < n && ascii(in_[k], lengthsLow, lengthsHigh)) ++k;
            return k < n && ascii(in_[k], conversionsLow, conversionsHigh) ? k + 1 - j : 0;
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
                    static_cast<Letter&>(last) = kUnits.at[composed];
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
    // capital only in a word in capitals (InCapitals).
    bool SoftSignCapital(size_t k, size_t begin, size_t end) const {
        const Beside next = k + 1 < word_.size ? CaseBeside(word_[k + 1].upper) : Beside::kNoLetter;
        const Beside prev = k > 0 ? CaseBeside(word_[k - 1].upper) : Beside::kNoLetter;
        return InCapitals<Latin>(next, prev, in_, begin, end);
    }

    // SoftSignCapital for the fast path's letter at i, in the word from `begin`.
    LUNORA_NOINLINE bool SignCapital(size_t begin, size_t i) const {
        const bool letterAfter = i + 1 < in_.size() && IsLatinSmall(in_[i + 1]) && kUnits.at[in_[i + 1]].low != 0;
        const Beside next = letterAfter ? CaseBeside(kUnits.at[in_[i + 1]].upper) : Beside::kNoLetter;
        const Beside prev = i > begin ? CaseBeside(kUnits.at[in_[i - 1]].upper) : Beside::kNoLetter;
        return InCapitals<Latin>(next, prev, in_, begin, i + 1);
    }

    // The variant v of the acute letter at i, in the word from `begin`, or
    // kSoftenedVariant where what follows softens it (kDroppedVariant for the
    // first half of a long dź).
    LUNORA_NOINLINE size_t Softened(size_t begin, size_t i, size_t v) const {
        const char16_t next = i + 1 < in_.size() ? LatLower(in_[i + 1]) : char16_t{0};
        if (next != 0) {
            // Inside the word OfficialSoftened comes down to these two, and
            // transit softness reads at most three letters on, each only after
            // a letter: the text itself will do, without finding the word's end.
            const auto at = [this, i](size_t m) { return i + m < in_.size() ? LatLower(in_[i + m]) : char16_t{0}; };
            if (!BeforeSofteningConsonant(LatLower(in_[i]), at, 1)) return v;
            if (next == u'm' || next == u'b' || next == u'c') {  // where a kept sign may follow
                size_t end = i + 1;
                while (end < in_.size() && end <= i + kSignReach && LatLower(in_[end]) != 0) ++end;
                if (KeepsSoftSign(in_.substr(begin, end - begin), i - begin)) return v;
            }
        } else if (!OfficialSoftened(in_.substr(begin, i + 1 - begin), i - begin, i + 1)) {
            return v;
        }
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

}  // namespace

void StandardLat2Cyr(std::u16string_view in, std::u16string& out, const StandardOptions& options) {
    Lat2CyrWriter writer(in, options);
    Append(out, 2 * in.size(), [&writer](char16_t* start) { return writer.Run(start); });
}
