// The vector path's tables, derived from a conversion's letter rule by
// probing it (as BuildQuick derives the quick table), and the entry points
// of the kernels that read them (VectorAvx2.cpp, VectorSse.cpp, VectorWasm.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Alphabet.h"
#include "Overwrite.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define LUNORA_X86_VECTOR 1
#else
#define LUNORA_X86_VECTOR 0
#endif
// WebAssembly built with SIMD (-msimd128): VectorWasm.cpp is the 16-unit kernel.
#if defined(__wasm_simd128__)
#define LUNORA_WASM_VECTOR 1
#else
#define LUNORA_WASM_VECTOR 0
#endif
// On 32-bit Windows too: the kernel's entry points realign the stack.
#if LUNORA_X86_VECTOR
#define LUNORA_AVX2_PATH 1
#else
#define LUNORA_AVX2_PATH 0
#endif

// Which rows of 16 entries of each table a kernel looks up (bit k: row k),
// and the features it decides. A kernel made for a shape skips the rows
// that shape lacks, so it may run any table with those features whose rows
// are among its own.
struct VectorShape {
    uint8_t features = 0;
    uint8_t code[2] = {};
    uint8_t after = 0, variantSet = 0, afterVariant = 0, takeSet = 0, undecidedSet = 0, mergeKind = 0;
    uint8_t emit = 0, first = 0, second = 0;
    uint8_t merged[3] = {};
    // Of the same three, the rows the variant outcomes (from kVariant) hold.
    uint8_t emitVariant = 0, firstVariant = 0, secondVariant = 0;
    // How output bytes become units (VectorTable::Encoding).
    uint8_t encoding = 0;
    // The rows the codes reach: a table by code is never looked up past them.
    uint8_t codeRows = 0;
    // Of after, afterVariant and emit (VectorTable::Uniform), the rows that
    // hold one value for every code there: a kernel may take the value
    // whole for such a row, and a table runs on it only if its own rows
    // are as uniform.
    uint8_t uniform[3] = {};
    // Of a kernel's two output slots (bit 0: first, with the prefixes; bit
    // 1: second, with the merged units), those whose bytes are all ASCII
    // with kLatinBytes: widened, they are their units as they stand.
    uint8_t ascii = 0;

    constexpr bool Covers(const VectorShape& s) const {
        const auto in = [](uint8_t rows, uint8_t mine) { return (rows & ~mine) == 0; };
        return s.features == features && in(s.code[0], code[0]) && in(s.code[1], code[1]) && in(s.after, after) &&
               in(s.variantSet, variantSet) && in(s.afterVariant, afterVariant) && in(s.takeSet, takeSet) &&
               in(s.undecidedSet, undecidedSet) && in(s.mergeKind, mergeKind) && in(s.emit, emit) &&
               in(s.first, first) && in(s.second, second) && in(s.merged[0], merged[0]) &&
               in(s.merged[1], merged[1]) && in(s.merged[2], merged[2]) && in(s.emitVariant, emitVariant) &&
               in(s.firstVariant, firstVariant) && in(s.secondVariant, secondVariant) &&
               (encoding == 0xFF || encoding == s.encoding) &&  // 0xFF: any (VectorTable::kAnyEncoding)
               in(s.codeRows, codeRows) && in(uniform[0], s.uniform[0]) && in(uniform[1], s.uniform[1]) &&
               in(uniform[2], s.uniform[2]) && in(ascii, s.ascii);
    }
};

// What the kernels know of one conversion. A unit is read through two
// windows of 128 units, [0, 0x80) and [window, window + 0x80): each unit
// there that has a rule, or that a neighbour's rule tells apart, has a code
// of its own; every other unit has code 0 (it passes through and no rule
// tells it apart). A step's output is looked up by its outcome: its code,
// plus kVariant when the unit after it is in the code's variant set.
struct VectorTable {
    // kTakeSets: the letters that take the unit after them take different
    // sets, looked up by code; else they all take the units of `takeMask`.
    // kPackedSets: at most four sets, so a unit's `after` and `variantSet`
    // come in one lookup (`afterVariant`). kTakeSign: `takeMask` is bit 7,
    // which a sign test finds.
    enum Feature : uint8_t {
        kReadsBefore = 1,
        kTakes = 2,
        kMerges = 4,
        kUndecidedSets = 8,
        kTakeSets = 16,
        kPackedSets = 32,
        kTakeSign = 64,
    };
    // A kernel with these decides any table, packed or not.
    static constexpr uint8_t kEveryFeature = kReadsBefore | kTakes | kMerges | kUndecidedSets | kTakeSets;
    // An outcome's emit byte: the output's length (kPassLen: the unit
    // itself), flags, the class of its last unit as the character before
    // (3 bits from kClassShift), and kTaker for a letter that takes a unit
    // of `takeMask` after it.
    enum Emit : uint8_t { kLen = 3, kIotated = 4, kUndecided = 8, kTaker = 0x80 };
    static constexpr uint8_t kPassLen = 3;
    static constexpr int kClassShift = 4;
    // A code below kVariantCodes may have a variant outcome, at the code
    // plus kVariant: past every code, so that codes run on without a gap.
    static constexpr uint8_t kVariant = 0x70;
    static constexpr uint8_t kVariantCodes = 0x10;
    static constexpr uint8_t kUnknownClass = 7;
    static constexpr int kClasses = 8;
    // Letters that read the character before come in prefix groups, each
    // with a prefix for every class; an Iotated outcome's `first` is its
    // group's first entry.
    static constexpr int kPrefixGroups = 2;
    // Tables whose rows of one value each are also kept whole, as a
    // vector of that value: kUniformBytes to a row.
    enum Uniform : uint8_t { kUniformAfter, kUniformAfterVariant, kUniformEmit };
    static constexpr size_t kUniformBytes = 32;
    // The output bytes' encodings: ASCII and Latin Extended-A (loAdd 0,
    // hiAdd 0x80), or the Cyrillic block (loAdd 0x400, hiAdd 0). A kernel
    // made for one decodes in one step; kAnyEncoding reads loAdd and hiAdd.
    enum Encoding : uint8_t { kLatinBytes = 1, kCyrillicBytes = 2, kAnyEncoding = 0xFF };

    bool usable = false;
    uint8_t kernel = 0;  // KernelFor(shape)
    // The features the table needs, and the rows of each table that hold
    // anything: of a table by code or outcome, those up to the highest code
    // or outcome there is.
    VectorShape shape;
    char16_t window = 0;
    uint8_t code[2][128] = {};
    // By code. Sets are bits of `after`.
    uint8_t after[128] = {};         // the sets the unit is in, as the unit after a letter
    uint8_t variantSet[128] = {};    // units after it that choose its variant outcome
    uint8_t afterVariant[128] = {};  // with kPackedSets: after, and variantSet in the high nibble
    uint8_t takeSet[128] = {};       // with kTakeSets: units after it that it takes (erases or overwrites)
    uint8_t takeMask = 0;            // without: the sets every taker takes
    uint8_t undecidedSet[128] = {};  // units after it that leave it to the scalar rule
    uint8_t mergeKind[128] = {};     // 1..3: the `merged` table a unit it takes becomes
    // By outcome. Units are encoded: byte b stands for b + loAdd, plus hiAdd
    // (0 or 0x80) from 0x80.
    uint8_t emit[128] = {};    // see Emit
    uint8_t first[128] = {};   // the first of two units
    uint8_t second[128] = {};  // the last (or only) unit
    // By code of a taken unit: what it becomes, for each merge kind.
    uint8_t merged[3][128] = {};
    // By prefix group and class of the character before (kClasses to a
    // group), for the letters that read it.
    uint8_t prefix[16] = {};     // the unit put in front
    uint8_t prefixLen[16] = {};  // the whole output's length; 0: the rule decides
    alignas(kUniformBytes) uint8_t uniform[3][8 * kUniformBytes] = {};
    uint16_t loAdd = 0;
    uint16_t hiAdd = 0;
    // Every unit whose code is more than a plain pass lies in one of these
    // inclusive ranges (lo > hi: none): a block with none is copied as it is.
    char16_t ruleLo[2] = {1, 1};
    char16_t ruleHi[2] = {0, 0};

    // The same codes by unit, for the kernels' neighbours outside a block:
    // every unit with a code lies below kIndexSpan (the windows do), and the
    // last entry is 0 for all the others.
    uint8_t codeOfUnit[alphabet::kIndexSpan + 1] = {};
    // And their `after` sets, for the unit after a block: one load fewer
    // before its decisions.
    uint8_t afterOfUnit[alphabet::kIndexSpan + 1] = {};

    // Without a branch: a block's neighbours are ASCII or not as the text
    // goes, which no predictor foresees.
    uint8_t Code(char16_t u) const { return codeOfUnit[std::min<uint32_t>(u, alphabet::kIndexSpan)]; }
    uint8_t AfterOf(char16_t u) const { return afterOfUnit[std::min<uint32_t>(u, alphabet::kIndexSpan)]; }
};

// The shapes of today's tables (Cyr2Lat, Lat2Cyr, Cyr2Tra), each with a
// kernel of its own; any other table takes the kernel that reads every row.
inline constexpr VectorShape kKernelShapes[] = {
    {VectorTable::kReadsBefore | VectorTable::kTakes | VectorTable::kTakeSign,
     {0xF5, 0x3F}, 0x1F, 0x01, 0x00, 0x01, 0x00, 0x00, 0x1F, 0x03, 0x1F, {0x00, 0x00, 0x00}, 0x01, 0x01, 0x01,
     VectorTable::kLatinBytes, 0x1F, {0x04, 0x00, 0x00}},
    {VectorTable::kTakes | VectorTable::kMerges | VectorTable::kUndecidedSets | VectorTable::kTakeSets,
     {0xF0, 0xF1}, 0x1F, 0x01, 0x00, 0x01, 0x01, 0x01, 0x1F, 0x03, 0x1F, {0x02, 0x02, 0x00}, 0x01, 0x01, 0x01,
     VectorTable::kCyrillicBytes, 0x1F, {0x1C, 0x00, 0x1C}},
    {VectorTable::kReadsBefore | VectorTable::kPackedSets,
     {0xD5, 0x3F}, 0x1F, 0x01, 0x1F, 0x00, 0x00, 0x00, 0x1F, 0x01, 0x1F, {0x00, 0x00, 0x00}, 0x01, 0x01, 0x01,
     VectorTable::kLatinBytes, 0x1F, {0x00, 0x16, 0x16}, 0x03},
};

// Which kernel runs a table of this shape: the first of kKernelShapes that
// covers it, or kKernelShapes' size for the one that reads every row.
// Chosen once, when the table is made: a kernel returns at each unit it
// leaves to the rules, and is called again after it.
constexpr uint8_t KernelFor(const VectorShape& s) {
    uint8_t k = 0;
    while (k < std::size(kKernelShapes) && !kKernelShapes[k].Covers(s)) ++k;
    return k;
}

// Where a kernel is: `in` follows at least one unit of the text.
struct VectorCursor {
    const char16_t* in;
    char16_t* out;
};

// Converts whole blocks (32 units for AVX2, 16 for SSE or WebAssembly SIMD)
// while a block and the unit after it lie before `end` (the text's NUL), and
// stops before the first unit it does not decide. Writes up to 16 units past
// its output.
void VectorRunAvx2(const VectorTable& t, VectorCursor& cursor, const char16_t* end);
void VectorRunSse(const VectorTable& t, VectorCursor& cursor, const char16_t* end);
constexpr size_t kVectorBlock[2] = {16, 32};  // SSE, AVX2
constexpr size_t kVectorSlack = 64;           // output room a kernel may write past its result

// The length of a NUL-terminated text, reading aligned blocks (which never
// cross a page) that may extend past the NUL; TextLength on the active path.
size_t TextLengthAvx2(const char16_t* text);
size_t TextLengthSse(const char16_t* text);
size_t TextLength(const char16_t* text);
// The first unit of a NUL-terminated text in one of two inclusive ranges
// (lo > hi: none), or else its NUL: with a table's rule ranges, the text
// up to there converts to itself.
size_t FirstInRangesAvx2(const char16_t* text, const char16_t* lo, const char16_t* hi);
size_t FirstInRangesSse(const char16_t* text, const char16_t* lo, const char16_t* hi);
// Where a NUL-terminated text first has a unit in [lo, hi], or its NUL, on
// the active vector path; 0 on the scalar path, which walks it all.
size_t UnitsOutside(const char16_t* text, char16_t lo, char16_t hi);

// Copies [first, last) to `out`, a range that does not overlap it, and
// returns the end of the copy; CopyUnits on the active path. Not memmove:
// on some processors the C library's copy of long texts is ten times as
// slow when the two addresses differ modulo 32 bytes, as a caller's buffer
// and the converter's own often do.
char16_t* CopyUnitsAvx2(const char16_t* first, const char16_t* last, char16_t* out);
char16_t* CopyUnitsSse(const char16_t* first, const char16_t* last, char16_t* out);
char16_t* CopyUnits(const char16_t* first, const char16_t* last, char16_t* out);
// `s` made the n units at `text`, by CopyUnits.
inline void AssignUnits(std::u16string& s, const char16_t* text, size_t n) {
    Overwrite(s, n, [&](char16_t* p) {
        CopyUnits(text, text + n, p);
        return n;
    });
}

// Copies the first n units of p to o while every unit u has (u & mask) ==
// want, in whole blocks of 16; returns how many it copied. For the
// standard rules' runs that no rule touches.
using RunCopier = size_t (*)(const char16_t* p, size_t n, char16_t* o, uint16_t mask, uint16_t want);
size_t CopyRunAvx2(const char16_t* p, size_t n, char16_t* o, uint16_t mask, uint16_t want);

// A rule run on one character with a given character before and after it,
// noting what it made and read. The frame's semantics: inserted units go out
// in order before the current one; an overwrite puts out the current one.
class EmitProbe {
public:
    EmitProbe(char16_t before, char16_t c, char16_t after) : before_(before), cur_(c), after_(after) {}

    char16_t Before() {
        readBefore = true;
        if (n != 0 || taken) complex = true;  // the frame would show what was put out
        return before_;
    }
    char16_t Current() const { return cur_; }
    char16_t After() {
        readAfter = true;
        if (taken) complex = true;  // it would see past the taken character
        return after_;
    }
    void Write(char16_t c) { cur_ = c; }
    void Insert(char16_t c) { Put(c); }
    void EraseAfter() { Take(); }
    void OverwriteAfter(char16_t c) {
        Take();
        Put(cur_);
        cur_ = c;
    }
    void Finish() { Put(cur_); }

    char16_t units[4] = {};
    uint8_t n = 0;
    bool taken = false;
    bool readBefore = false;
    bool readAfter = false;
    bool complex = false;

private:
    void Put(char16_t c) {
        if (n == 4) {
            complex = true;
            return;
        }
        units[n++] = c;
    }
    void Take() {
        if (taken) complex = true;
        taken = true;
    }
    char16_t before_;
    char16_t cur_;
    char16_t after_;
};

namespace vector_build {

using Units = std::vector<char16_t>;
constexpr char16_t kOther = 0xFFFF;  // stands for every unit outside the windows
constexpr char16_t kStop = 0xFFFF;   // a prefix the rule decides, not the kernel

// What one letter does, as the kernels can say it.
struct Letter {
    char16_t unit = 0;
    enum Kind { Plain, Iotated, Undecided } kind = Plain;
    Units base;                    // output with an ordinary unit after it
    Units variant;                 // output with a unit of `variantSet` after it
    Units variantSet, takeSet, undecidedSet;
    std::vector<std::pair<char16_t, char16_t>> merged;  // taken unit, what it becomes
    int mergeKind = 0;
    int group = 0;  // an Iotated letter's prefix group
    // An Iotated letter's base and variant vowel are its output's last
    // unit whatever the character before: else its class as the character
    // before the next is not known.
    bool exact[2] = {true, true};
};

bool Contains(const Units& set, char16_t u);

// Everything after the probing, from the letters and the class of every
// possible character before (for the letters that read it): codes, sets,
// outcomes, encoding. Leaves `usable` false when the rule does not fit.
void Assemble(VectorTable& t, std::vector<Letter>& letters, const std::vector<uint8_t>& classOf,
              const std::vector<Units>& prefixOfGroup, const Units& windowUnits);

}  // namespace vector_build

// Probes `rule` on every unit below kIndexSpan; letters that read the unit
// after on every unit of the windows (and one for all others), letters that
// read the character before on every character before.
template <class Rule>
VectorTable BuildVectorTable(Rule rule) {
    using namespace vector_build;
    constexpr uint32_t kSpan = alphabet::kIndexSpan;
    auto probe = [&](char16_t before, char16_t c, char16_t after) {
        EmitProbe f(before, c, after);
        rule(f);
        f.Finish();
        return f;
    };
    auto units = [](const EmitProbe& f) { return Units(f.units, f.units + f.n); };
    VectorTable t;

    std::vector<Letter> letters;
    for (uint32_t u = 1; u < kSpan; ++u) {
        const EmitProbe f = probe(kOther, static_cast<char16_t>(u), kOther);
        if (f.readBefore || f.readAfter || f.complex || f.taken || f.n != 1 || f.units[0] != u) {
            Letter l;
            l.unit = static_cast<char16_t>(u);
            l.base = units(f);
            letters.push_back(l);
        }
    }
    // The second window holds the first letter at or above 0x80; every letter
    // must lie in one of the two. Both lie below kSpan, as codeOfUnit needs.
    static_assert(kSpan % 0x80 == 0);
    for (const Letter& l : letters) {
        if (l.unit >= 0x80) {
            t.window = static_cast<char16_t>(l.unit & ~0x7F);
            break;
        }
    }
    Units windowUnits;
    for (uint32_t u = 0; u < 0x80; ++u) windowUnits.push_back(static_cast<char16_t>(u));
    if (t.window != 0) {
        for (uint32_t u = t.window; u < t.window + 0x80u; ++u) windowUnits.push_back(static_cast<char16_t>(u));
    }
    for (const Letter& l : letters) {
        if (l.unit >= 0x80 && (t.window == 0 || l.unit - t.window >= 0x80)) return t;
    }
    Units afters = windowUnits;
    afters.push_back(kOther);
    // The units below kSpan outside the windows have code 0, as every unit
    // beyond: the rule must not tell them from kOther (beyond kSpan the
    // quick table assumes as much).
    std::vector<bool> outside(kSpan, true);
    for (char16_t u : windowUnits) outside[u] = false;

    const auto same = [](const EmitProbe& a, const EmitProbe& b) {
        return a.n == b.n && std::equal(a.units, a.units + a.n, b.units) && a.taken == b.taken &&
               a.complex == b.complex;
    };

    // Letters that read the character before (and maybe the one after):
    // a prefix by the character before, then a vowel by the one after. A
    // letter's prefix for each character before, index b standing for unit
    // b below kSpan and kSpan for every other unit; kStop where its output
    // is not that prefix and vowel.
    std::vector<Units> prefixOf;  // by reader
    std::vector<Letter*> readers;
    const auto undecide = [](Letter& l) {
        const char16_t unit = l.unit;
        l = Letter();
        l.unit = unit;
        l.kind = Letter::Undecided;
    };
    for (Letter& l : letters) {
        const EmitProbe plain = probe(kOther, l.unit, kOther);
        if (plain.complex) {
            l.kind = Letter::Undecided;
            continue;
        }
        if (!plain.readBefore) continue;
        l.kind = Letter::Undecided;  // until it is shown to fit
        if (plain.n == 0 || plain.n > 2 || plain.taken) continue;
        const char16_t vowel = plain.units[plain.n - 1];
        // The vowel by the unit after, an ordinary character before.
        Units variantSet;
        char16_t variant = 0;
        bool fits = true;
        if (plain.readAfter) {
            for (char16_t a : afters) {
                const EmitProbe f = probe(kOther, l.unit, a);
                if (f.taken || f.complex || f.n != plain.n || !std::equal(f.units, f.units + f.n - 1, plain.units)) {
                    fits = false;
                    break;
                }
                const char16_t v = f.units[f.n - 1];
                if (v == vowel) continue;
                if (variant != 0 && v != variant) {
                    fits = false;
                    break;
                }
                variant = v;
                variantSet.push_back(a);
            }
            for (uint32_t a = 0; fits && a < kSpan; ++a) {
                if (outside[a] && !same(probe(kOther, l.unit, static_cast<char16_t>(a)), plain)) fits = false;
            }
        }
        if (!fits || Contains(variantSet, kOther)) continue;
        Units mine(kSpan + 1, kStop);
        bool exact[2] = {true, true};
        for (uint32_t b = 0; b <= kSpan; ++b) {
            const char16_t before = b == kSpan ? kOther : static_cast<char16_t>(b);
            const EmitProbe f = probe(before, l.unit, kOther);
            if (f.taken || f.complex || f.n == 0 || f.n > 2 || f.units[f.n - 1] != vowel) {
                exact[0] = false;
                continue;
            }
            char16_t pre = f.n == 2 ? f.units[0] : 0;
            // The same prefix, and the variant, before every unit of the
            // variant set (units outside the windows are as kOther).
            for (size_t k = 0; (b == kSpan || !outside[b]) && k < variantSet.size(); ++k) {
                const EmitProbe g = probe(before, l.unit, variantSet[k]);
                if (g.taken || g.complex || g.n == 0 || g.units[g.n - 1] != variant) exact[1] = false;
                if (g.taken || g.complex || g.n != f.n || (f.n == 2 && g.units[0] != f.units[0]) ||
                    g.units[g.n - 1] != variant) {
                    pre = kStop;
                }
            }
            mine[b] = pre;
        }
        if (mine[kSpan] == kStop) continue;
        l.kind = Letter::Iotated;
        l.base = {vowel};
        l.exact[0] = exact[0];
        l.exact[1] = exact[1];
        if (variant != 0) {
            l.variant = {variant};
            l.variantSet = variantSet;
        }
        readers.push_back(&l);
        prefixOf.push_back(std::move(mine));
    }
    // Readers that put the same prefix after an ordinary character share a
    // group and its prefixes; where they differ, the rule decides. Readers
    // without a variant name the groups first: group 0 is a `first` of 0,
    // and their codes may lie in any row of that table.
    std::vector<size_t> byVariant;
    for (const bool plainFirst : {true, false}) {
        for (size_t r = 0; r < readers.size(); ++r) {
            if (readers[r]->variantSet.empty() == plainFirst) byVariant.push_back(r);
        }
    }
    std::vector<Units> groupPrefix;  // by group, by b as above
    for (const size_t r : byVariant) {
        size_t g = 0;
        while (g < groupPrefix.size() && groupPrefix[g][kSpan] != prefixOf[r][kSpan]) ++g;
        if (g == VectorTable::kPrefixGroups) {
            undecide(*readers[r]);
            continue;
        }
        if (g == groupPrefix.size()) {
            groupPrefix.push_back(prefixOf[r]);
        } else {
            for (uint32_t b = 0; b <= kSpan; ++b) {
                if (groupPrefix[g][b] != prefixOf[r][b]) groupPrefix[g][b] = kStop;
            }
        }
        readers[r]->group = static_cast<int>(g);
    }
    // The classes of the characters before: what the groups put after each,
    // numbered from that of an ordinary character.
    std::vector<uint8_t> spanClass(kSpan + 1, 0);
    std::vector<Units> classes;  // each class's prefix by group
    const auto tupleOf = [&](uint32_t b) {
        Units k;
        for (const Units& g : groupPrefix) k.push_back(g[b]);
        return k;
    };
    classes.push_back(tupleOf(kSpan));
    for (uint32_t b = 0; b <= kSpan; ++b) {
        const Units k = tupleOf(b);
        size_t c = 0;
        while (c < classes.size() && classes[c] != k) ++c;
        if (c == classes.size()) classes.push_back(k);
        spanClass[b] = static_cast<uint8_t>(c);
    }
    if (classes.size() > VectorTable::kUnknownClass) {
        // More kinds of character before than the kernels tell apart.
        for (Letter* l : readers) undecide(*l);
        std::fill(spanClass.begin(), spanClass.end(), 0);
        classes.resize(1);
        groupPrefix.clear();
    }
    std::vector<Units> prefixOfGroup(groupPrefix.size(), Units(VectorTable::kClasses, kStop));
    for (size_t g = 0; g < groupPrefix.size(); ++g) {
        for (size_t c = 0; c < classes.size(); ++c) prefixOfGroup[g][c] = classes[c][g];
    }
    for (uint32_t b = 0; b < kSpan; ++b) {
        if (outside[b] && spanClass[b] != spanClass[kSpan]) return t;
    }
    // Every character outside the span is an ordinary one, as BuildQuick assumes.
    std::vector<uint8_t> classOf(0x10000, spanClass[kSpan]);
    std::copy(spanClass.begin(), spanClass.end() - 1, classOf.begin());

    for (Letter& l : letters) {
        if (l.kind != Letter::Plain) continue;
        const EmitProbe plain = probe(kOther, l.unit, kOther);
        if (!plain.readAfter) continue;
        std::vector<EmitProbe> by;
        by.reserve(afters.size());
        for (char16_t a : afters) by.push_back(probe(kOther, l.unit, a));
        for (uint32_t a = 0; a < kSpan; ++a) {
            if (outside[a] && !same(probe(kOther, l.unit, static_cast<char16_t>(a)), by.back())) return t;
        }
        // What it takes: the same output for each, or the same but for the
        // last unit, which is then the taken unit's (merged) output.
        Units taken;
        const EmitProbe* one = nullptr;
        bool same = true;
        bool sameButLast = true;
        for (size_t i = 0; i < afters.size(); ++i) {
            const EmitProbe& f = by[i];
            if (f.complex) l.kind = Letter::Undecided;
            if (!f.taken) continue;
            taken.push_back(afters[i]);
            if (!one) {
                one = &f;
                continue;
            }
            same = same && std::equal(f.units, f.units + f.n, one->units, one->units + one->n);
            sameButLast = sameButLast && f.n == one->n && f.n >= 1 && std::equal(f.units, f.units + f.n - 1, one->units);
        }
        if (l.kind == Letter::Undecided || Contains(taken, kOther)) {
            l.kind = Letter::Undecided;
            continue;
        }
        Units takerPart;
        if (one && same) {
            takerPart = units(*one);
        } else if (one && sameButLast) {
            takerPart = Units(one->units, one->units + one->n - 1);
            for (size_t i = 0; i < afters.size(); ++i) {
                if (by[i].taken) l.merged.push_back({afters[i], by[i].units[by[i].n - 1]});
            }
        } else if (one) {
            l.kind = Letter::Undecided;
            continue;
        }
        l.takeSet = taken;
        // The outputs other than the ordinary one: the first is the variant
        // (the one with the taken units, if any), a second one is left to
        // the rule, a third makes the letter the rule's alone.
        std::vector<Units> parts;
        std::vector<Units> sets;
        for (size_t i = 0; i < afters.size(); ++i) {
            const EmitProbe& f = by[i];
            if (f.taken ? takerPart == l.base : std::equal(f.units, f.units + f.n, l.base.begin(), l.base.end())) continue;
            const Units part = f.taken ? takerPart : units(f);
            size_t k = 0;
            while (k < parts.size() && parts[k] != part) ++k;
            if (k == parts.size()) {
                parts.push_back(part);
                sets.emplace_back();
            }
            sets[k].push_back(afters[i]);
        }
        if (parts.size() > 2) {
            l.kind = Letter::Undecided;
            continue;
        }
        if (parts.size() == 2) {
            // Keep decided whatever holds a taken unit, else the larger set.
            const bool swap = taken.empty() ? sets[1].size() > sets[0].size()
                                            : Contains(sets[1], taken.front());
            if (swap) {
                std::swap(parts[0], parts[1]);
                std::swap(sets[0], sets[1]);
            }
            for (char16_t a : taken) {
                if (Contains(sets[1], a)) l.kind = Letter::Undecided;
            }
            l.undecidedSet = sets[1];
        }
        if (!parts.empty()) {
            l.variant = parts[0];
            l.variantSet = sets[0];
        }
    }
    vector_build::Assemble(t, letters, classOf, prefixOfGroup, windowUnits);
    return t;
}
