// Standard lacinka from Belarusian Cyrillic: the letters' tables, the
// fast path over the alphabet's own block, and the general rules.
#include "StandardShared.h"

namespace {

using namespace standard;

// ---------------------------------------------------------------------------
// Cyrillic to lacinka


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
        while (runBegin > 0 && !IsSpace(in_[runBegin - 1])) --runBegin;
        size_t runEnd = end;
        while (runEnd < in_.size() && !IsSpace(in_[runEnd])) ++runEnd;
        if (!LooksLikeAddress(in_.substr(runBegin, runEnd - runBegin))) return end;
        // What stands before `from` is in the output as it is already.
        runBegin = std::max(runBegin, from);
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
        const auto upper = [this](size_t j) { return CaseBeside(kUnits.at[kLatinUnits + (in_[j] - kCyrFirst)].upper); };
        const Beside next = after < in_.size() && InCyrBlock(in_[after]) ? upper(after) : Beside::kNoLetter;
        const Beside prev = after - 1 > begin ? upper(after - 2) : Beside::kNoLetter;
        return standard::InCapitals<Cyrillic>(next, prev, in_, begin, after);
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

    // InCapitals for the letter at k of the word [begin, end): apostrophes do not count.
    bool InCapitals(size_t k, size_t begin, size_t end) const {
        const CyrWord& w = word_;
        size_t m = k + 1;
        if (m < w.size && w[m].low == u'\'') ++m;
        const Beside next = m < w.size ? CaseBeside(w[m].upper) : Beside::kNoLetter;
        m = k;
        if (m > 0 && w[m - 1].low == u'\'') --m;
        const Beside prev = m > 0 ? CaseBeside(w[m - 1].upper) : Beside::kNoLetter;
        return standard::InCapitals<Cyrillic>(next, prev, in_, begin, end);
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
}  // namespace

void StandardCyr2Lat(std::u16string_view in, std::u16string& out, const StandardOptions& options, size_t from) {
    Cyr2LatWriter writer(in, options);
    Append(out, 2 * (in.size() - from), [&writer, from](char16_t* start) { return writer.Run(start, from); });
}
