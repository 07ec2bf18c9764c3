// UTF-8 in and out of the engine's UTF-16 over whole texts, through the
// platform's codec (Codec.h); the fuzz targets hold these to a plain decoder.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Decodes all of `bytes`; NULs are kept. On invalid UTF-8 returns false and
// sets `badOffset` to the 0-based offset of the first byte that is not part
// of a well-formed character.
bool DecodeUtf8(const std::string& bytes, std::u16string& text, size_t& badOffset);

// Encodes `count` units of `text` and writes them to `out`; false on a write
// error. The units never hold a lone surrogate (they come from valid UTF-8).
bool WriteUtf8(const char16_t* text, size_t count, std::FILE* out);

// Whether all of `bytes` is well-formed UTF-8 (NULs allowed), without
// decoding it: the check a regular file gets before it converts. On AVX2
// where the processor has it; the two agree on every input.
bool IsValidUtf8(const char* bytes, size_t size);
bool IsValidUtf8Scalar(const char* bytes, size_t size);
bool IsValidUtf8Avx2(const char* bytes, size_t size);  // only where Utf8Avx2Supported()
bool Utf8Avx2Supported();

// How many bytes of `bytes` are line feeds.
size_t CountLineFeeds(const char* bytes, size_t size);
size_t CountLineFeedsAvx2(const char* bytes, size_t size);  // only where Utf8Avx2Supported()

// The UTF-8 codec's fast path on AVX2 (only where Utf8Avx2Supported()), for
// whole texts: false where it meets anything it does not take (an
// ill-formed sequence, a character cut short at the end, a lone
// surrogate), which the platform's codec then decodes or names.
// `out` has room for n + kUtf8FastSlack units.
bool DecodeUtf8Avx2(const char* bytes, size_t n, char16_t* out, size_t& produced);
// `out` has room for 3 * n + kUtf8FastSlack bytes.
bool EncodeUtf8Avx2(const char16_t* units, size_t n, char* out, size_t& produced);
constexpr size_t kUtf8FastSlack = 32;
