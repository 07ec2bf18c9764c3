// The Cyr2Lat operation: the shared frame over its letter rules.
#include "Cyr2Lat.h"

#include "Frame.h"

namespace {

// Derived from the rules on first use, once for the whole program.
const QuickTable& Cyr2LatQuick() {
    static const QuickTable quick =
        BuildQuick([probe = TextConverter()](ProbeFrame& f) mutable { probe.Cyr2LatLetter(f); });
    return quick;
}

}  // namespace

void TextConverter::Cyr2Lat(char16_t* text, uint32_t capacity) {
    Run(text, capacity, Cyr2LatQuick(), [this](StreamFrame& f) { Cyr2LatLetter(f); });
}
