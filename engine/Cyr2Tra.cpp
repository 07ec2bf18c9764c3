// The Cyr2Tra operation: the shared frame over its letter rules and their tables.
#include "Cyr2Tra.h"

#include "Frame.h"
#include "Tables.h"

void TextConverter::Cyr2Tra(char16_t* text, uint32_t capacity) {
    Walk<kCyr2TraTables>(text, capacity, [](TextConverter& tc, auto& f) LUNORA_RULE_LAMBDA { tc.Cyr2TraLetter(f); });
}
