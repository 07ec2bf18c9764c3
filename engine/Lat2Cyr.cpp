// The Lat2Cyr operation: the shared frame over its letter rules.
#include "Lat2Cyr.h"

#include "Frame.h"

void TextConverter::Lat2Cyr(char16_t* text, uint32_t capacity) {
    // Look-ahead rows: only c before h has one, and it costs more than it saves.
    Walk<false>(text, capacity, [](TextConverter& tc, auto& f) { tc.Lat2CyrLetter(f); });
}
