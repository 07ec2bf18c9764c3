// Standard lacinka: Belarusian Cyrillic to the Belarusian Latin alphabet and
// back, one word at a time, never looking past a line feed.
#pragma once

#include <string>
#include <string_view>

struct StandardOptions {
    bool softness = true;    // Cyrillic to lacinka: mark transit (assimilative) softness (снег → śnieh); false: snieh
    bool classical = false;  // lacinka to Cyrillic: classical orthography (śnieh → сьнег); false: official (снег)
};

// The units StandardCyr2Lat may change, the Cyrillic letters; a text up
// to the first of them is its own result.
constexpr char16_t kStandardCyrFirst = 0x0400, kStandardCyrLast = 0x052F;

// Appends the conversion of `in` to `out`. `in` is a run of UTF-16 code units with no NUL inside.
// The result is never longer than twice `in`. With `from`, StandardCyr2Lat
// takes the first `from` units of `in` to hold none of the Cyrillic letters,
// and so to be in `out` already as they are; it appends the rest.
void StandardCyr2Lat(std::u16string_view in, std::u16string& out, const StandardOptions& options, size_t from = 0);
void StandardLat2Cyr(std::u16string_view in, std::u16string& out, const StandardOptions& options);
