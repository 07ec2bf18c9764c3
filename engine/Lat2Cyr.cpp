// The Lat2Cyr operation: the shared frame over its letter rules and their tables.
#include "Lat2Cyr.h"

#include "Frame.h"
#include "Tables.h"

void TextConverter::Lat2Cyr(char16_t* text, uint32_t capacity) {
    Walk<kLat2CyrTables>(text, capacity, [](TextConverter& tc, auto& f) LUNORA_RULE_LAMBDA { tc.Lat2CyrLetter(f); });
}
