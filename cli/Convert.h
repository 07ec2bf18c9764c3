// The command line's conversions over the engine, and its platform set-up.
#pragma once

#include <string>

#include "TextConverter.h"

enum class Direction { Cyr2Lat, Lat2Cyr, Cyr2Tra, Lat2Tra };

// Accepts the conversion names in any case: cyr2lat, Cyr2Lat, CYR2LAT...
bool ParseDirection(const std::string& name, Direction& direction);

// Converts `text` as the tray program converts the clipboard, with room for
// any result. A NUL is kept, and each run between NULs converts on its own.
void ConvertText(TextConverter& tc, Direction direction, std::u16string& text);

// Binary standard streams where the platform needs it.
void PrepareStdio();
