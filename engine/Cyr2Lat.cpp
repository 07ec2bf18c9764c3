// The Cyr2Lat operation: the shared frame over its letter rules.
#include "Cyr2Lat.h"

#include "Frame.h"

void TextConverter::Cyr2Lat(char16_t* text, uint32_t capacity) {
    // Look-ahead rows: з с н ц before a soft sign are common.
    Walk<true>(text, capacity, [](TextConverter& tc, auto& f) { tc.Cyr2LatLetter(f); });
}
