// The vector kernel on AVX2: 32 units a block. Only its own functions are
// compiled for AVX2 (a target region after every header), so nothing shared
// with the rest of the program is.
#include "Vector.h"

#include <algorithm>
#include <string>

#if LUNORA_AVX2_PATH
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

#include "VectorKernel.h"
#include "VectorStrings.h"

namespace {

vector_kernel::Broadcasts broadcast = vector_kernel::MakeBroadcasts();

struct Avx2 {
    using V = __m256i;
    static constexpr size_t kUnits = 32;

    static V Load(const char16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    // For TextLength, whose aligned loads may read past the NUL.
    __attribute__((no_sanitize_address)) static V LoadAligned(const char16_t* p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    }
    // a, or where bit 7 of mask is set the units at p, read by the blend
    // itself: the compiler would rather keep the block's units in registers
    // from their first load, and spill others for them.
    static V BlendUnits(V a, const char16_t* p, V mask) {
        V v;
        __asm__("vpblendvb %3, %2, %1, %0" : "=x"(v) : "x"(a), "m"(*reinterpret_cast<const __m256i*>(p)), "x"(mask));
        return v;
    }
    static void Store(char16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Table16(const uint8_t* t) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Whole(const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static V Ones() { return _mm256_set1_epi8(-1); }
    static V Set8(uint8_t b) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(broadcast.of[b])); }
    static V Set16(uint16_t w) { return _mm256_set1_epi16(static_cast<short>(w)); }
    static V Iota8() {
        return _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                24, 25, 26, 27, 28, 29, 30, 31);
    }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static V Eq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V Gt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    static V Eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epu16(a, b); }
    static V Min8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V SubSat16(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Blend8(V a, V b, V mask) { return _mm256_blendv_epi8(a, b, mask); }
    static V Shuffle8(V table, V index) { return _mm256_shuffle_epi8(table, index); }
    template <int S>
    static V Slli16(V v) {
        return _mm256_slli_epi16(v, S);
    }
    template <int S>
    static V Srli16(V v) {
        return _mm256_srli_epi16(v, S);
    }
    static uint32_t Movemask8(V v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
    static uint8_t First8(V v) { return static_cast<uint8_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v))); }
    static uint8_t Last8(V v) { return static_cast<uint8_t>(_mm_extract_epi8(_mm256_extracti128_si256(v, 1), 15)); }
    static bool AllZero(V v) { return _mm256_testz_si256(v, v) != 0; }
    // Two vectors of units below 0x100 as one of bytes, by lane: units 0-7
    // of a, of b, then 8-15 of a, of b; InOrder puts such bytes in order.
    static V Pack(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V InOrder(V v) { return _mm256_permute4x64_epi64(v, 0xD8); }
    static void StoreBytes(uint8_t* p, V v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    // Half of 32 bytes, zero- or sign-extended to units, read by the
    // widening itself: the compiler would otherwise keep the bytes in a
    // register and take the high half out first.
    template <int Half>
    static V WidenAt(const uint8_t* p) {
        V v;
        __asm__("vpmovzxbw %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const __m128i*>(p + 16 * Half)));
        return v;
    }
    template <int Half>
    static V WidenMaskAt(const uint8_t* p) {
        V v;
        __asm__("vpmovsxbw %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const __m128i*>(p + 16 * Half)));
        return v;
    }
    // [s, v0 .. v30] and [v1 .. v31, s]. The lane next to v's comes with
    // s in every byte. (Read from Set8's memory, s would wait for a load
    // that the lookups of v need not.)
    static V ShiftIn(V v, uint8_t s) {
        return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, _mm256_set1_epi8(static_cast<char>(s)), 0x02), 15);
    }
    static V ShiftOut(V v, uint8_t s) {
        return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, _mm256_set1_epi8(static_cast<char>(s)), 0x21), v, 1);
    }
    // Word-wide on x86-64: a 32-bit count would overwrite its operand, which
    // the row's address still needs, and cost a copy.
    static size_t Count(size_t m) {
#if defined(__x86_64__)
        return static_cast<size_t>(_mm_popcnt_u64(m));
#else
        return static_cast<size_t>(_mm_popcnt_u32(static_cast<uint32_t>(m)));
#endif
    }
    // Rows by their byte offsets in the table.
    static V Rows(const vector_kernel::PackTable& p, size_t low, size_t high) {
        const uint8_t* const rows = &p.shuffle[0][0];
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + low))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + high)), 1);
    }
    // Of each 4 units' 8 output slots, the kept ones, as a pack row's
    // offset (16 times the slot mask: unit i's first slot, there when it
    // puts out two units, is bit 2i, its second 2i + 1), in a 32-bit word
    // for each 4 units in order. A unit's two bits are looked up by its
    // length (3: it passes, in its second slot); multiply-adds weigh and sum them.
    static V Keeps(V len) {
        const V bits = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 2, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        const V slots = _mm256_shuffle_epi8(bits, len);
        const V pairs = _mm256_maddubs_epi16(slots, _mm256_set1_epi16(0x4010));
        return _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00100001));
    }
    // 16 units' slot pairs, packed and stored: units 0-3, 4-7, 8-11, 12-15,
    // with their rows' offsets (Keeps), whose bits are as many as the units kept.
    static void Put(char16_t*& out, V f, V s, const uint32_t* keep, const vector_kernel::PackTable& p) {
        const V lo = _mm256_unpacklo_epi16(f, s);
        const V hi = _mm256_unpackhi_epi16(f, s);
        const size_t m0 = keep[0], m1 = keep[1], m2 = keep[2], m3 = keep[3];
        const V a = _mm256_shuffle_epi8(lo, Rows(p, m0, m2));
        const V b = _mm256_shuffle_epi8(hi, Rows(p, m1, m3));
        // Counted, not looked up: the output's address is then not a load away.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(a));
        out += Count(m0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(b));
        out += Count(m1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(a, 1));
        out += Count(m2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(b, 1));
        out += Count(m3);
    }
};

}  // namespace

LUNORA_REALIGN void VectorRunAvx2(const VectorTable& t, VectorCursor& cursor, const char16_t* end) {
    vector_kernel::RunFor<Avx2>(t, cursor, end);
}

LUNORA_REALIGN __attribute__((no_sanitize_address)) size_t TextLengthAvx2(const char16_t* text) {
    return vector_kernel::TextLength<Avx2>(text);
}

LUNORA_REALIGN __attribute__((no_sanitize_address)) size_t FirstInRangesAvx2(const char16_t* text,
                                                                             const char16_t* lo,
                                                                             const char16_t* hi) {
    return vector_kernel::FirstInRanges<Avx2>(text, lo, hi);
}

LUNORA_REALIGN char16_t* CopyUnitsAvx2(const char16_t* first, const char16_t* last, char16_t* out) {
    return vector_kernel::CopyUnits<Avx2>(first, last, out);
}

LUNORA_REALIGN size_t CopyRunAvx2(const char16_t* p, size_t n, char16_t* o, uint16_t mask, uint16_t want) {
    const __m256i m = _mm256_set1_epi16(static_cast<short>(mask));
    const __m256i w = _mm256_set1_epi16(static_cast<short>(want));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(v, m), w)) != -1) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), v);
    }
    return i;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else  // no AVX2 path here: never chosen, never called
void VectorRunAvx2(const VectorTable&, VectorCursor&, const char16_t*) {}
size_t TextLengthAvx2(const char16_t* text) { return std::char_traits<char16_t>::length(text); }
size_t FirstInRangesAvx2(const char16_t*, const char16_t*, const char16_t*) { return 0; }
size_t CopyRunAvx2(const char16_t*, size_t, char16_t*, uint16_t, uint16_t) { return 0; }
char16_t* CopyUnitsAvx2(const char16_t* first, const char16_t* last, char16_t* out) {
    return std::copy(first, last, out);
}
#endif
