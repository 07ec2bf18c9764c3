// A conversion's tables as C++ source, the files of engine/tables/, and the
// difference between two such sources row by row.
#pragma once

#include <string>

#include "Frame.h"

// The source of engine/tables/<name>.inc: `k<name>Tables` initialised to
// `t`, a table row to a line, each line that holds data named by its row.
std::string TableSource(const std::string& name, const ConversionTables& t);

// The lines where `was` and `now` (two TableSource texts) differ, each
// under the name of its row ("vector.emit 0x10", "quick.to 0x0430",
// "vector.shape.after"); empty when they are the same.
std::string TableDifference(const std::string& was, const std::string& now);
