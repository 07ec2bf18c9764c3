// Standard lacinka: Belarusian Cyrillic to the Belarusian Latin alphabet and
// back, one word at a time, never looking past a line feed.
#pragma once

#include <string>
#include <string_view>

struct StandardOptions {
    bool softness = true;    // Cyrillic to lacinka: mark transit (assimilative) softness (снег → śnieh); false: snieh
    bool classical = false;  // lacinka to Cyrillic: classical orthography (śnieh → сьнег); false: official (снег)
};

// Appends the conversion of `in` to `out`. `in` is a run of UTF-16 code units with no NUL inside.
// The result is never longer than twice `in`.
void StandardCyr2Lat(std::u16string_view in, std::u16string& out, const StandardOptions& options);
void StandardLat2Cyr(std::u16string_view in, std::u16string& out, const StandardOptions& options);
