// The command line's conversions over the engine's face.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "TextConverter.h"

// Accepts the conversion names in any case: cyr2lat, Cyr2Lat, CYR2LAT...
bool ParseConversion(const std::string& name, Conversion& conversion);

// The longest text (in UTF-16 units) whose room for any result still fits
// the engine's 32-bit capacity.
size_t MaxRunLength();

// Converts `text` as the tray program converts the clipboard, with room for
// any result. A NUL is kept, and each run between NULs converts on its own.
// The result goes to `emit` piece by piece, so no copy of the whole
// converted text is kept. `mayHaveNul` false says the text has no NUL.
using Emit = std::function<bool(const char16_t* units, size_t count)>;
bool ConvertText(TextConverter& tc, Conversion conversion, std::u16string_view text, const Emit& emit,
                 bool mayHaveNul = true, const RuleSet& rules = {});

// The same, the result replacing what `out` held.
void ConvertTextInto(TextConverter& tc, Conversion conversion, std::u16string_view text, std::u16string& out,
                     const RuleSet& rules = {});

// The same, returning the result.
std::u16string ConvertText(TextConverter& tc, Conversion conversion, const std::u16string& text);

// The same, the result replacing `text` in its own buffer, with no copy of
// it in or out; `spare` is room for a text with a NUL, which goes run by run.
// `mayHaveNul` false: the caller knows there is none, and it is not looked for.
void ConvertInPlace(TextConverter& tc, Conversion conversion, std::u16string& text, std::u16string& spare,
                    const RuleSet& rules = {}, bool mayHaveNul = true);
