// The vector kernel on WebAssembly's 128-bit SIMD: 16 units a block, in the
// 16-unit kernel's place (the Sse path), for a build with -msimd128.
#include "Vector.h"

#if LUNORA_WASM_VECTOR
#include <wasm_simd128.h>

#include "VectorKernel.h"
#include "VectorStrings.h"

namespace {

struct Wasm {
    using V = v128_t;
    static constexpr size_t kUnits = 16;

    static V Load(const char16_t* p) { return wasm_v128_load(p); }
    // Aligned loads never cross a page; wasm memory has no guard pages to
    // fault on within it anyway.
    static V LoadAligned(const char16_t* p) { return wasm_v128_load(p); }
    static V BlendUnits(V a, const char16_t* p, V mask) { return Blend8(a, Load(p), mask); }
    static void Store(char16_t* p, V v) { wasm_v128_store(p, v); }
    static V Table16(const uint8_t* t) { return wasm_v128_load(t); }
    static V Zero() { return wasm_i64x2_const(0, 0); }
    static V Whole(const uint8_t* p) { return wasm_v128_load(p); }
    static V Ones() { return wasm_i8x16_splat(-1); }
    static V Set8(uint8_t b) { return wasm_i8x16_splat(static_cast<int8_t>(b)); }
    static V Set16(uint16_t w) { return wasm_i16x8_splat(static_cast<int16_t>(w)); }
    static V Iota8() { return wasm_i8x16_const(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    static V And(V a, V b) { return wasm_v128_and(a, b); }
    static V Or(V a, V b) { return wasm_v128_or(a, b); }
    static V AndNot(V a, V b) { return wasm_v128_andnot(b, a); }  // ~a & b
    static V Eq8(V a, V b) { return wasm_i8x16_eq(a, b); }
    static V Gt8(V a, V b) { return wasm_i8x16_gt(a, b); }
    static V Eq16(V a, V b) { return wasm_i16x8_eq(a, b); }
    static V Min16(V a, V b) { return wasm_u16x8_min(a, b); }
    static V Min8(V a, V b) { return wasm_u8x16_min(a, b); }
    static V Sub16(V a, V b) { return wasm_i16x8_sub(a, b); }
    static V SubSat16(V a, V b) { return wasm_u16x8_sub_sat(a, b); }
    static V Add16(V a, V b) { return wasm_i16x8_add(a, b); }
    static V Add8(V a, V b) { return wasm_i8x16_add(a, b); }
    static V AddSat8(V a, V b) { return wasm_u8x16_add_sat(a, b); }
    static V Xor(V a, V b) { return wasm_v128_xor(a, b); }
    // The kernel's masks may set only a byte's top bit (SSE's blend reads no
    // more); bitselect takes every bit, so the top one is spread first (by
    // a signed compare: x86 has no byte shift).
    static V Blend8(V a, V b, V mask) { return wasm_v128_bitselect(b, a, wasm_i8x16_lt(mask, Zero())); }
    // SSE's byte shuffle zeroes a lane whose index has its top bit and
    // otherwise reads the index's low four bits; swizzle zeroes every index
    // past 15. Keeping bits 7 and 0-3 gives the same answer for both.
    static V Shuffle8(V table, V index) { return wasm_i8x16_swizzle(table, wasm_v128_and(index, wasm_i8x16_splat(-113))); }
    template <int S>
    static V Slli16(V v) {
        return wasm_i16x8_shl(v, S);
    }
    template <int S>
    static V Srli16(V v) {
        return wasm_u16x8_shr(v, S);
    }
    static uint32_t Movemask8(V v) { return wasm_i8x16_bitmask(v); }
    static uint8_t First8(V v) { return wasm_u8x16_extract_lane(v, 0); }
    static uint8_t Last8(V v) { return wasm_u8x16_extract_lane(v, 15); }
    static bool AllZero(V v) { return !wasm_v128_any_true(v); }
    static V Pack(V a, V b) { return wasm_u8x16_narrow_i16x8(a, b); }
    static V InOrder(V v) { return v; }
    static void StoreBytes(uint8_t* p, V v) { wasm_v128_store(p, v); }
    // Half of 16 bytes, zero- or sign-extended to units.
    template <int Half>
    static V WidenAt(const uint8_t* p) {
        return wasm_u16x8_load8x8(p + 8 * Half);
    }
    template <int Half>
    static V WidenMaskAt(const uint8_t* p) {
        return wasm_i16x8_load8x8(p + 8 * Half);
    }
    static V ShiftIn(V v, uint8_t s) {
        return wasm_i8x16_shuffle(Set8(s), v, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
    }
    static V ShiftOut(V v, uint8_t s) {
        return wasm_i8x16_shuffle(v, Set8(s), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    }
    // Of each 4 units' 8 output slots, the kept ones, as a pack row's
    // offset: each byte pair's slots weighed 16 and 64, each pair of those
    // 1 and 16 (SSE's two multiply-adds; the lengths are 0-3, so nothing
    // saturates).
    static V Keeps(V len) {
        const V slots = wasm_i8x16_swizzle(wasm_i8x16_const(0, 2, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                           wasm_v128_and(len, wasm_i8x16_splat(-113)));
        const V pairs = wasm_i16x8_add(wasm_i16x8_shl(wasm_v128_and(slots, wasm_i16x8_splat(0xFF)), 4),
                                       wasm_i16x8_shl(wasm_u16x8_shr(slots, 8), 6));
        return wasm_i32x4_dot_i16x8(pairs, wasm_i32x4_splat(0x00100001));
    }
    // 8 units' slot pairs, packed and stored: units 0-3, then 4-7.
    static void Put(char16_t*& out, V f, V s, const uint32_t* keep, const vector_kernel::PackTable& p) {
        const uint32_t m0 = keep[0], m1 = keep[1];
        const uint8_t* const rows = &p.shuffle[0][0];
        const V a = Shuffle8(wasm_i16x8_shuffle(f, s, 0, 8, 1, 9, 2, 10, 3, 11), Table16(rows + m0));
        const V b = Shuffle8(wasm_i16x8_shuffle(f, s, 4, 12, 5, 13, 6, 14, 7, 15), Table16(rows + m1));
        Store(out, a);
        out += p.count[m0 >> 4];
        Store(out, b);
        out += p.count[m1 >> 4];
    }
};

}  // namespace

void VectorRunSse(const VectorTable& t, VectorCursor& cursor, const char16_t* end) {
    vector_kernel::RunFor<Wasm>(t, cursor, end);
}

size_t TextLengthSse(const char16_t* text) { return vector_kernel::TextLength<Wasm>(text); }

char16_t* CopyUnitsSse(const char16_t* first, const char16_t* last, char16_t* out) {
    return vector_kernel::CopyUnits<Wasm>(first, last, out);
}

size_t FirstInRangesSse(const char16_t* text, const char16_t* lo, const char16_t* hi) {
    return vector_kernel::FirstInRanges<Wasm>(text, lo, hi);
}

#endif
