// The conversions' tables, generated from their letter rules into
// engine/tables/ (by lunora-tables, engine/gen/) and compiled in as they are:
// no process builds them, and a cross build uses them unchanged.
#pragma once

#include "Frame.h"

#if defined(LUNORA_UNTABLED)
// lunora-tables' own engine, which must build before the files are right:
// no tables, so every unit below kIndexSpan runs its rule.
inline constexpr ConversionTables kCyr2LatTables{}, kLat2CyrTables{}, kCyr2TraTables{};
#else
#include "tables/Cyr2Lat.inc"
#include "tables/Cyr2Tra.inc"
#include "tables/Lat2Cyr.inc"
#endif
