// The Cyr2Lat operation: the shared frame over its letter rules and their tables.
#include "Cyr2Lat.h"

#include "Frame.h"
#include "Tables.h"

void TextConverter::Cyr2Lat(char16_t* text, uint32_t capacity) {
    Walk<kCyr2LatTables>(text, capacity, [](TextConverter& tc, auto& f) LUNORA_RULE_LAMBDA { tc.Cyr2LatLetter(f); });
}
