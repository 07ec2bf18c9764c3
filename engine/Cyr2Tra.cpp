// The Cyr2Tra operation: the shared frame over its letter rules.
#include "Cyr2Tra.h"

#include "Frame.h"

namespace {

// Derived from the rules on first use, once for the whole program.
const QuickTable& Cyr2TraQuick() {
    static const QuickTable quick =
        BuildQuick([probe = TextConverter()](ProbeFrame& f) mutable { probe.Cyr2TraLetter(f); });
    return quick;
}

}  // namespace

void TextConverter::Cyr2Tra(char16_t* text, uint32_t capacity) {
    Run(text, capacity, Cyr2TraQuick(), [this](StreamFrame& f) { Cyr2TraLetter(f); });
}
