// The command line's conversions over the engine, and its platform set-up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "TextConverter.h"

enum class Direction { Cyr2Lat, Lat2Cyr, Cyr2Tra, Lat2Tra };

// Accepts the conversion names in any case: cyr2lat, Cyr2Lat, CYR2LAT...
bool ParseDirection(const std::string& name, Direction& direction);

// One conversion of a NUL-terminated text in place, as the engine does it;
// lat2tra runs Lat2Cyr and then Cyr2Tra on the same buffer.
void ConvertBuffer(TextConverter& tc, Direction direction, char16_t* text, uint32_t capacity);

// The longest text (in UTF-16 units) whose conversions' room still fits the
// engine's 32-bit capacity.
size_t MaxRunLength();

// Converts `text` as the tray program converts the clipboard, with room for
// any result. `text` must be at most MaxRunLength() units. A NUL is kept, and each run between NULs converts on its own.
// The result goes to `emit` piece by piece, so no copy of the whole
// converted text is kept. `mayHaveNul` false says the text has no NUL.
using Emit = std::function<bool(const char16_t* units, size_t count)>;
bool ConvertText(TextConverter& tc, Direction direction, std::u16string& text, const Emit& emit,
                 bool mayHaveNul = true);

// The same, with the result in place of `text`.
void ConvertText(TextConverter& tc, Direction direction, std::u16string& text);

// Binary standard streams where the platform needs it.
void PrepareStdio();
