// Guesses at what bytes that are not the encoding they were read as are,
// for the hint in the error message.
#pragma once

#include <cstddef>
#include <string>

// UTF-16 without a byte-order mark read as UTF-8: 1 little-endian, 2
// big-endian, 0 neither.
int LooksLikeUtf16(const char* s, size_t n);

// The option naming the encoding the bytes look like ("-f cp1251",
// "-f koi8-r", "-f iso-8859-5", "-f utf-16le", "-f utf-16be"), or empty.
std::string EncodingHint(const char* s, size_t n);
