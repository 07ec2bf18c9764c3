// The Cyr2Lat operation: the shared frame over its letter rules.
#include "Cyr2Lat.h"

#include "Frame.h"

void TextConverter::Cyr2Lat(char16_t* text, uint32_t capacity) {
    Run(text, capacity, cyr2latQuick, [this](StreamFrame& f) { Cyr2LatLetter(f); });
}
