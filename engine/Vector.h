// The vector path's tables, derived from a conversion's letter rule by
// probing it (TableBuilder.h, Vector.cpp) and compiled in (Tables.h), and
// the entry points of the kernels that read them (VectorAvx2.cpp,
// VectorSse.cpp, VectorWasm.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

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
// On 32-bit x86 a caller (a window procedure) may come with a stack aligned
// to 4 bytes only; the kernels' spills of 16- and 32-byte vectors need more,
// so their entry points realign it.
#if defined(__i386__)
#define LUNORA_REALIGN __attribute__((force_align_arg_pointer))
#else
#define LUNORA_REALIGN
#endif
// On 32-bit Windows too, since the entry points realign the stack.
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
// Rows not named are rows the kernel never looks up.
inline constexpr VectorShape kKernelShapes[] = {
    {
        .features = VectorTable::kReadsBefore | VectorTable::kTakes | VectorTable::kTakeSign,
        .code = {0xF5, 0x3F},
        .after = 0x1F,
        .variantSet = 0x01,
        .takeSet = 0x01,
        .emit = 0x1F,
        .first = 0x03,
        .second = 0x1F,
        .emitVariant = 0x01,
        .firstVariant = 0x01,
        .secondVariant = 0x01,
        .encoding = VectorTable::kLatinBytes,
        .codeRows = 0x1F,
        .uniform = {0x04, 0x00, 0x00},
    },
    {
        .features = VectorTable::kTakes | VectorTable::kMerges | VectorTable::kUndecidedSets | VectorTable::kTakeSets,
        .code = {0xF0, 0xF1},
        .after = 0x1F,
        .variantSet = 0x01,
        .takeSet = 0x01,
        .undecidedSet = 0x01,
        .mergeKind = 0x01,
        .emit = 0x1F,
        .first = 0x03,
        .second = 0x1F,
        .merged = {0x02, 0x02, 0x00},
        .emitVariant = 0x01,
        .firstVariant = 0x01,
        .secondVariant = 0x01,
        .encoding = VectorTable::kCyrillicBytes,
        .codeRows = 0x1F,
        .uniform = {0x1C, 0x00, 0x1C},
    },
    {
        .features = VectorTable::kReadsBefore | VectorTable::kPackedSets,
        .code = {0xD5, 0x3F},
        .after = 0x1F,
        .variantSet = 0x01,
        .afterVariant = 0x1F,
        .emit = 0x1F,
        .first = 0x01,
        .second = 0x1F,
        .emitVariant = 0x01,
        .firstVariant = 0x01,
        .secondVariant = 0x01,
        .encoding = VectorTable::kLatinBytes,
        .codeRows = 0x1F,
        .uniform = {0x00, 0x16, 0x16},
        .ascii = 0x03,
    },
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

// A table with what follows from the rest filled in: its lookups by unit,
// its uniform rows' vectors and its kernel. The generated tables leave them
// out: they say nothing new, and the kernels may change without the rules.
constexpr VectorTable Completed(VectorTable t) {
    for (uint32_t u = 0; u < alphabet::kIndexSpan; ++u) {
        const uint32_t inWindow = u - t.window;  // past the window when below it
        t.codeOfUnit[u] = u < 0x80 ? t.code[0][u] : inWindow < 0x80 ? t.code[1][inWindow] : 0;
    }
    t.codeOfUnit[alphabet::kIndexSpan] = 0;
    for (size_t u = 0; u < std::size(t.afterOfUnit); ++u) t.afterOfUnit[u] = t.after[t.codeOfUnit[u]];
    const uint8_t* const rowsOf[] = {t.after, t.afterVariant, t.emit};  // by VectorTable::Uniform
    for (int u = 0; u < 3; ++u) {
        for (int k = 0; k < 8; ++k) {
            const uint8_t value = t.shape.uniform[u] >> k & 1 ? rowsOf[u][16 * k] : 0;
            std::fill_n(t.uniform[u] + VectorTable::kUniformBytes * k, VectorTable::kUniformBytes, value);
        }
    }
    t.kernel = KernelFor(t.shape);
    return t;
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
