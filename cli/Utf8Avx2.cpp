// UTF-8 on AVX2. The check, 32 bytes a step: each byte's class from
// three 16-entry tables (the high nibble of the byte before, its low
// nibble, the high nibble of the byte itself) names every way a pair of
// bytes can be ill-formed; three- and four-byte sequences are checked by
// where their continuation bytes must be (after Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte", 2021).
// The codec: runs of one- and two-byte characters (ASCII, Cyrillic, the
// Latin letters of lacinka) a block at a time, every other character alone.
#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    !(defined(_WIN32) && defined(__i386__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

namespace {

// What a pair of bytes can be wrong with, as bits.
constexpr uint8_t kTooShort = 1 << 0;   // a lead byte, then no continuation
constexpr uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;   // F4 90..BF, F5..FF
constexpr uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;  // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6;
constexpr uint8_t kOverlong4 = 1 << 6;  // F0 80..8F
constexpr uint8_t kTwoConts = 1 << 7;   // a continuation after a continuation
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__m256i Table(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint8_t t4, uint8_t t5, uint8_t t6, uint8_t t7,
              uint8_t t8, uint8_t t9, uint8_t t10, uint8_t t11, uint8_t t12, uint8_t t13, uint8_t t14, uint8_t t15) {
    return _mm256_setr_epi8(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15, t0, t1, t2, t3, t4,
                            t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15);
}

// The block as it would be shifted right by N bytes, `prev`'s last bytes in front.
template <int N>
__m256i Prev(__m256i input, __m256i prev) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - N);
}

__m256i HighNibble(__m256i v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F)); }

struct Checker {
    __m256i error, prev, prevIncomplete;
    __m256i byte1High, byte1Low, byte2High;
    // A block's last three bytes may not begin a sequence the block does not finish.
    __m256i maxLast;

    // Defined here, not by the compiler, so that it is built for AVX2 too.
    Checker() {
        error = prev = prevIncomplete = _mm256_setzero_si256();
        byte1High = Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                          kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                          kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
        constexpr uint8_t kHigh = kCarry | kTooLarge | kTooLarge1000;
        byte1Low = Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                         kCarry | kTooLarge, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh | kSurrogate,
                         kHigh, kHigh);
        constexpr uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
        byte2High = Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                          kCont | kOverlong3 | kTooLarge1000 | kOverlong4, kCont | kOverlong3 | kTooLarge,
                          kCont | kSurrogate | kTooLarge, kCont | kSurrogate | kTooLarge, kTooShort, kTooShort,
                          kTooShort, kTooShort);
        const char m = -1;
        maxLast = _mm256_setr_epi8(m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m,
                                   static_cast<char>(0xEF), static_cast<char>(0xDF), static_cast<char>(0xBF));
    }

    void Block(__m256i input) {
        if (_mm256_movemask_epi8(input) == 0) {  // ASCII: only what the block before left open
            error = _mm256_or_si256(error, prevIncomplete);
        } else {
            const __m256i prev1 = Prev<1>(input, prev);
            const __m256i special = _mm256_and_si256(
                _mm256_and_si256(_mm256_shuffle_epi8(byte1High, HighNibble(prev1)),
                                 _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
                _mm256_shuffle_epi8(byte2High, HighNibble(input)));
            // Bytes that must be the second or third continuation of a three- or four-byte sequence.
            const __m256i third = _mm256_subs_epu8(Prev<2>(input, prev), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
            const __m256i fourth = _mm256_subs_epu8(Prev<3>(input, prev), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
            const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
            error = _mm256_or_si256(error, _mm256_xor_si256(must, special));
            prevIncomplete = _mm256_subs_epu8(input, maxLast);
        }
        prev = input;
    }
};

// Shuffles by an 8-bit mask. `slots`: of 8 slots of 16 bits, the kept
// ones packed left (the decoder's units). `bytes`: of 8 units as byte
// pairs, each unit's first byte and, where its bit is set, its second (the
// encoder's one- and two-byte characters).
struct PackTables {
    uint8_t slots[256][16];
    uint8_t bytes[256][16];
};
constexpr PackTables MakePackTables() {
    PackTables p{};
    for (int m = 0; m < 256; ++m) {
        int k = 0, b = 0;
        for (int slot = 0; slot < 8; ++slot) {
            if (m & (1 << slot)) {
                p.slots[m][k++] = static_cast<uint8_t>(2 * slot);
                p.slots[m][k++] = static_cast<uint8_t>(2 * slot + 1);
            }
            p.bytes[m][b++] = static_cast<uint8_t>(2 * slot);
            if (m & (1 << slot)) p.bytes[m][b++] = static_cast<uint8_t>(2 * slot + 1);
        }
        for (int i = k; i < 16; ++i) p.slots[m][i] = 0x80;
    }
    return p;
}
constexpr PackTables kPackTables = MakePackTables();

// Each half of `v` shuffled by the row of its 8 bits of `mask` and stored
// after the one before; a row keeps `base` elements of `out` and one more
// for each bit. Counted, not looked up: the next store's address is then
// not a load away.
template <class T>
inline __attribute__((always_inline)) void PackAndStore(T*& out, __m256i v, const uint8_t (*table)[16],
                                                        uint32_t base, uint32_t mask) {
    const uint32_t lo = mask & 0xFF, hi = (mask >> 8) & 0xFF;
    const __m256i rows =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table[lo]))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(table[hi])), 1);
    const __m256i packed = _mm256_shuffle_epi8(v, rows);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    out += base + _mm_popcnt_u32(lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
    out += base + _mm_popcnt_u32(hi);
}

// One character of any length, checked; false where it is ill-formed or cut short.
bool DecodeOne(const uint8_t*& p, const uint8_t* end, char16_t*& out) {
    const uint32_t b = *p;
    if (b < 0x80) {
        *out++ = static_cast<char16_t>(b);
        ++p;
        return true;
    }
    size_t length;
    uint32_t c, least;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (static_cast<size_t>(end - p) < length) return false;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
        c -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(c);
    }
    p += length;
    return true;
}

// One character (a unit or a surrogate pair); false for a lone surrogate.
bool EncodeOne(const char16_t*& u, const char16_t* end, char*& out) {
    uint32_t c = *u;
    auto put = [&](uint32_t byte) { *out++ = static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c > 0xDFFF) {
        put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
        if (c > 0xDBFF || end - u < 2 || u[1] < 0xDC00 || u[1] > 0xDFFF) return false;
        c = 0x10000 + ((c - 0xD800) << 10) + (u[1] - 0xDC00);
        put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
        ++u;
    }
    ++u;
    return true;
}

// 16 bytes of one- and two-byte characters to the units they make: one
// for each byte of `keep` (a bit each), the lead and ASCII bytes.
inline __attribute__((always_inline)) void DecodeHalf(const uint8_t* p, uint32_t keep, char16_t*& out) {
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i next = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
    const __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b, _mm256_set1_epi16(0x1F)), 6),
                                        _mm256_and_si256(next, _mm256_set1_epi16(0x3F)));
    const __m256i units = _mm256_blendv_epi8(b, two, _mm256_cmpgt_epi16(b, _mm256_set1_epi16(0x7F)));
    PackAndStore(out, units, kPackTables.slots, 0, keep);
}

}  // namespace

bool DecodeUtf8Avx2(const char* bytes, size_t n, char16_t* out, size_t& produced) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* const end = p + n;
    char16_t* o = out;
    // A block reads one byte past itself: the byte after a lead byte.
    while (end - p > 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
        if (high == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
            p += 32;
            o += 32;
            continue;
        }
        // Continuation bytes 80..BF, lead bytes C2..DF; anything else from
        // E0 up (or an overlong C0, C1) ends the run.
        const __m256i top2 = _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xC0)));
        const uint32_t conts = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(top2, _mm256_set1_epi8(static_cast<char>(0x80)))));
        const __m256i lowest = _mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(0xC2)));
        const uint32_t leads = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(lowest, v),
                             _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(0xDF))),
                                               _mm256_set1_epi8(static_cast<char>(0xDF))))));
        const uint32_t other = high & ~conts & ~leads;
        size_t run;
        if (other == 0) {
            // A lead byte ending the block has its continuation in the next
            // one. The byte says so without waiting for the masks, so the
            // next block's load does not wait either.
            run = 32 - (p[31] >= 0xC0);
        } else {
            run = static_cast<size_t>(__builtin_ctz(other));
            // A lead byte ending the run has its continuation after it: the next run's.
            if (run > 0 && (leads >> (run - 1)) & 1) --run;
        }
        // Each lead byte before the run's end has a continuation after it
        // (the byte at the end included), and each continuation a lead before.
        const uint64_t through = (uint64_t{2} << run) - 1;
        if (((uint64_t{leads} << 1) & through) != (conts & through)) return false;
        const uint32_t keep = ~conts & static_cast<uint32_t>((uint64_t{1} << run) - 1);
        DecodeHalf(p, keep & 0xFFFF, o);
        if (run > 16) DecodeHalf(p + 16, keep >> 16, o);
        p += run;
        if (other != 0 && !DecodeOne(p, end, o)) return false;
    }
    while (p < end) {
        if (!DecodeOne(p, end, o)) return false;
    }
    produced = static_cast<size_t>(o - out);
    return true;
}

bool EncodeUtf8Avx2(const char16_t* units, size_t n, char* out, size_t& produced) {
    const char16_t* u = units;
    const char16_t* const end = u + n;
    char* o = out;
    while (end - u >= 16) {
        // ASCII is tested 64 units at a time: on lacinka a test of 16 is
        // as often true as not, and its branch then mispredicts.
        if (end - u >= 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + 16));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + 32));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + 48));
            const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
            if (_mm256_testz_si256(any, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                                    _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32),
                                    _mm256_permute4x64_epi64(_mm256_packus_epi16(c, d), 0xD8));
                u += 64;
                o += 64;
                continue;
            }
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
        if (!_mm256_testz_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
            if (!EncodeOne(u, end, o)) return false;
            continue;
        }
        // Below U+0800: a lead and a continuation byte, or ASCII alone.
        const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(v, 6), _mm256_set1_epi16(0xC0));
        const __m256i cont = _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
        const __m256i twoBytes = _mm256_cmpgt_epi16(v, _mm256_set1_epi16(0x7F));
        const __m256i pairs = _mm256_blendv_epi8(v, _mm256_or_si256(lead, _mm256_slli_epi16(cont, 8)), twoBytes);
        const uint32_t m = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(twoBytes, twoBytes), 0xD8)));
        PackAndStore(o, pairs, kPackTables.bytes, 8, m);
        u += 16;
    }
    while (u < end) {
        if (!EncodeOne(u, end, o)) return false;
    }
    produced = static_cast<size_t>(o - out);
    return true;
}

size_t CountLineFeedsAvx2(const char* bytes, size_t size) {
    const __m256i lf = _mm256_set1_epi8('\n');
    size_t count = 0, at = 0;
    for (; at + 32 <= size; at += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        count += static_cast<size_t>(__builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)))));
    }
    for (; at < size; ++at) count += bytes[at] == '\n';
    return count;
}

bool IsValidUtf8Avx2(const char* bytes, size_t size) {
    Checker c;
    size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        c.Block(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at)));
        // Now and then, so that a bad byte early in a long text ends the check early.
        if ((at & 0xFFFF) == 0 && !_mm256_testz_si256(c.error, c.error)) return false;
    }
    if (at < size) {  // the rest, with zeros (ASCII) after it
        alignas(32) char last[32] = {};
        std::memcpy(last, bytes + at, size - at);
        c.Block(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
    }
    c.error = _mm256_or_si256(c.error, c.prevIncomplete);
    return _mm256_testz_si256(c.error, c.error) != 0;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Outside the AVX2 region: it runs on any processor.
bool Utf8Avx2Supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

#else
bool IsValidUtf8Avx2(const char* bytes, size_t size) { return IsValidUtf8Scalar(bytes, size); }
bool DecodeUtf8Avx2(const char*, size_t, char16_t*, size_t&) { return false; }
bool EncodeUtf8Avx2(const char16_t*, size_t, char*, size_t&) { return false; }
size_t CountLineFeedsAvx2(const char* bytes, size_t size) {
    return static_cast<size_t>(std::count(bytes, bytes + size, '\n'));
}
bool Utf8Avx2Supported() { return false; }
#endif
