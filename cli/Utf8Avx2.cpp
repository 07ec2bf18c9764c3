// The UTF-8 check on AVX2, 32 bytes a step: each byte's class from
// three 16-entry tables (the high nibble of the byte before, its low
// nibble, the high nibble of the byte itself) names every way a pair of
// bytes can be ill-formed; three- and four-byte sequences are checked by
// where their continuation bytes must be (after Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte", 2021).
#include "Utf8.h"

#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    !(defined(_WIN32) && defined(__i386__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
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

}  // namespace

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
    return __builtin_cpu_supports("avx2");
}

#else
bool IsValidUtf8Avx2(const char* bytes, size_t size) { return IsValidUtf8Scalar(bytes, size); }
bool Utf8Avx2Supported() { return false; }
#endif
