// The Lat2Cyr operation: the shared frame over its letter rules.
#include "Lat2Cyr.h"

#include "Frame.h"

void TextConverter::Lat2Cyr(char16_t* text, uint32_t capacity) {
    Run(text, capacity, lat2cyrQuick, [this](StreamFrame& f) { Lat2CyrLetter(f); });
}
