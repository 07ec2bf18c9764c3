// The Lat2Cyr operation: the shared frame over its letter rules.
#include "Lat2Cyr.h"

#include "Frame.h"

namespace {

// Derived from the rules on first use, once for the whole program.
const QuickTable& Lat2CyrQuick() {
    static const QuickTable quick =
        BuildQuick([probe = TextConverter()](ProbeFrame& f) mutable { probe.Lat2CyrLetter(f); });
    return quick;
}

}  // namespace

void TextConverter::Lat2Cyr(char16_t* text, uint32_t capacity) {
    Run(text, capacity, Lat2CyrQuick(), [this](StreamFrame& f) { Lat2CyrLetter(f); });
}
