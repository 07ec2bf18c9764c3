// The Cyr2Tra operation: the shared frame over its letter rules.
#include "Cyr2Tra.h"

#include "Frame.h"

void TextConverter::Cyr2Tra(char16_t* text, uint32_t capacity) {
    // Look-ahead rows: it has none.
    Walk<false>(text, capacity, [](TextConverter& tc, auto& f) { tc.Cyr2TraLetter(f); });
}
