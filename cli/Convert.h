// The command line's conversions over the engine's face.
#pragma once

#include <string>

#include "TextConverter.h"

// Accepts the conversion names in any case: cyr2lat, Cyr2Lat, CYR2LAT...
bool ParseConversion(const std::string& name, Conversion& conversion);

// Converts a whole text as the tray program converts the clipboard (the
// engine's walk), returning the result.
std::u16string ConvertText(TextConverter& tc, Conversion conversion, const std::u16string& text);
