// The Cyr2Tra operation: the shared frame over its letter rules.
#include "Cyr2Tra.h"

#include "Frame.h"

void TextConverter::Cyr2Tra(char16_t* text, uint32_t capacity) {
    Run(text, capacity, cyr2traQuick, [this](StreamFrame& f) { Cyr2TraLetter(f); });
}
