// The vector kernel on SSE4.1 (with SSSE3's byte shuffle): 16 units a block.
// Only its own functions are compiled for SSE4.1 (a target region after
// every header), so nothing shared with the rest of the program is.
#include "Vector.h"

#include <algorithm>
#include <string>

#if LUNORA_X86_VECTOR
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif

#include "VectorKernel.h"
#include "VectorStrings.h"

namespace {

// Binds the shared kernel templates to 128-bit SSE operations. Each exported function hands its
// arguments to a vector_kernel template, which calls back into the static members of Sse for its
// loads, compares, shuffles and stores. Sse holds no state of its own; the byte patterns behind
// Set8 come from this table, filled once when it is initialised. Without x86 or WebAssembly
// vectors, plain definitions with the same signatures take the place of the exported functions.
vector_kernel::Broadcasts broadcast = vector_kernel::MakeBroadcasts();

// A block of 16 units is two vectors of eight, which is why CopyUnits halves kUnits to get the
// units a vector.
struct Sse {
    using V = __m128i;
    static constexpr size_t kUnits = 16;

    static V Load(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // For TextLength, whose aligned loads may read past the NUL.
    __attribute__((no_sanitize_address)) static V LoadAligned(const char16_t* p) {
        // This load faults on an address that is not a multiple of 16, so callers round down
        // first: text at 0x1006 is read from 0x1000, and its mask drops the low six bits.
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    // All 16 bytes at p are read whatever the mask says, so the whole vector must be readable.
    static V BlendUnits(V a, const char16_t* p, V mask) { return _mm_blendv_epi8(a, Load(p), mask); }
    static void Store(char16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Table16(const uint8_t* t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t)); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Whole(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static V Ones() { return _mm_set1_epi8(-1); }
    // An aligned load, so the rows of broadcast.of have to stay on 16-byte boundaries.
    static V Set8(uint8_t b) { return _mm_load_si128(reinterpret_cast<const __m128i*>(broadcast.of[b])); }
    static V Set16(uint16_t w) { return _mm_set1_epi16(static_cast<short>(w)); }
    static V Iota8() { return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static V Eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    // The compare is signed: 0x80 counts as -128 and is below 0.
    static V Gt8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
    static V Eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // Unsigned, as GroupHasNul needs: a signed minimum would let 0x8000 hide a 0 unit.
    static V Min16(V a, V b) { return _mm_min_epu16(a, b); }
    static V Min8(V a, V b) { return _mm_min_epu8(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V SubSat16(V a, V b) { return _mm_subs_epu16(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    // Takes b where the mask byte's top bit is set, else a; the other seven bits are ignored.
    static V Blend8(V a, V b, V mask) { return _mm_blendv_epi8(a, b, mask); }
    static V Shuffle8(V table, V index) { return _mm_shuffle_epi8(table, index); }
    template <int S>
    static V Slli16(V v) {
        return _mm_slli_epi16(v, S);
    }
    template <int S>
    static V Srli16(V v) {
        return _mm_srli_epi16(v, S);
    }
    // One bit a byte, so a matching unit sets two bits; that is why the string helpers halve the
    // bit position they find.
    static uint32_t Movemask8(V v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
    static uint8_t First8(V v) { return static_cast<uint8_t>(_mm_cvtsi128_si32(v)); }
    static uint8_t Last8(V v) { return static_cast<uint8_t>(_mm_extract_epi8(v, 15)); }
    static bool AllZero(V v) { return _mm_testz_si128(v, v) != 0; }
    // Units are read as signed and clamped to a byte: 0x0123 becomes 0xFF and 0x8000 becomes 0.
    static V Pack(V a, V b) { return _mm_packus_epi16(a, b); }
    static V InOrder(V v) { return v; }
    static void StoreBytes(uint8_t* p, V v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    // Half of 16 bytes, zero- or sign-extended to units.
    template <int Half>
    static V WidenAt(const uint8_t* p) {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * Half)));
    }
    template <int Half>
    static V WidenMaskAt(const uint8_t* p) {
        // Sign extension keeps a mask whole: 0xFF widens to 0xFFFF, where zero extension would
        // leave 0x00FF.
        return _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * Half)));
    }
    static V ShiftIn(V v, uint8_t s) { return _mm_or_si128(_mm_slli_si128(v, 1), _mm_cvtsi32_si128(s)); }
    static V ShiftOut(V v, uint8_t s) { return _mm_insert_epi8(_mm_srli_si128(v, 1), s, 15); }
    // Of each 4 units' 8 output slots, the kept ones, as a pack row's
    // offset (AVX2's Keeps).
    static V Keeps(V len) {
        // Lengths 0, 1, 2, 3 become slot bits 0, 2, 3, 2 (bit 0 the first slot, bit 1 the second).
        // The multiply-adds then weigh four units by 16, 64, 256 and 1024. Lengths 1, 2, 0, 1 give
        // 32 + 192 + 0 + 2048 = 2272, which is row 142 times 16 bytes.
        const V slots = _mm_shuffle_epi8(_mm_setr_epi8(0, 2, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), len);
        const V pairs = _mm_maddubs_epi16(slots, _mm_set1_epi16(0x4010));
        return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00100001));
    }
    // 8 units' slot pairs, packed and stored: units 0-3, then 4-7.
    static void Put(char16_t*& out, V f, V s, const uint32_t* keep, const vector_kernel::PackTable& p) {
        const uint32_t m0 = keep[0], m1 = keep[1];
        const uint8_t* const rows = &p.shuffle[0][0];
        // Interleaving puts each unit's first slot before its second, the bit order Keeps uses.
        const V a = _mm_shuffle_epi8(_mm_unpacklo_epi16(f, s), Table16(rows + m0));
        const V b = _mm_shuffle_epi8(_mm_unpackhi_epi16(f, s), Table16(rows + m1));
        // Both stores write eight units but out moves on by the kept count, so the second
        // overwrites the first's leftovers. The output needs room for a full vector past the last
        // kept unit.
        Store(out, a);
        out += p.count[m0 >> 4];
        Store(out, b);
        out += p.count[m1 >> 4];
    }
};

}  // namespace

LUNORA_REALIGN void VectorRunSse(const VectorTable& t, VectorCursor& cursor, const char16_t* end) {
    vector_kernel::RunFor<Sse>(t, cursor, end);
}

LUNORA_REALIGN __attribute__((no_sanitize_address)) size_t TextLengthSse(const char16_t* text) {
    return vector_kernel::TextLength<Sse>(text);
}

// For 11 units this copies units 0-7, then 3-10; the input must therefore still be unchanged when
// the tail is read again.
LUNORA_REALIGN char16_t* CopyUnitsSse(const char16_t* first, const char16_t* last, char16_t* out) {
    return vector_kernel::CopyUnits<Sse>(first, last, out);
}

// The result may be the index of the NUL, so a caller must look at the unit there to tell a match
// from the end.
LUNORA_REALIGN __attribute__((no_sanitize_address)) size_t FirstInRangesSse(const char16_t* text,
                                                                            const char16_t* lo, const char16_t* hi) {
    return vector_kernel::FirstInRanges<Sse>(text, lo, hi);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#elif !LUNORA_WASM_VECTOR  // no vector path here: never chosen, never called
void VectorRunSse(const VectorTable&, VectorCursor&, const char16_t*) {}
size_t TextLengthSse(const char16_t* text) { return std::char_traits<char16_t>::length(text); }
size_t FirstInRangesSse(const char16_t*, const char16_t*, const char16_t*) { return 0; }
char16_t* CopyUnitsSse(const char16_t* first, const char16_t* last, char16_t* out) {
    return std::copy(first, last, out);
}
#endif
