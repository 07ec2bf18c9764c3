// The engine for JavaScript: a text of UTF-16 units written into wasm memory,
// converted as the command line converts it, the result left in wasm memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "TextConverter.h"

namespace {

TextConverter* converter;
char16_t* input;  // room for inputRoom units
size_t inputRoom;
char16_t* output;  // room for outputRoom units, outputLength of them converted
size_t outputRoom;
size_t outputLength;

// Grows `buffer` to at least `units`, keeping its contents when `keep`;
// false when memory cannot grow so far.
bool Reserve(char16_t*& buffer, size_t& room, size_t units, bool keep) {
    if (units <= room) return true;
    if (!keep) {
        std::free(buffer);
        buffer = nullptr;
        room = 0;
    }
    // Half again as much, so that a growing result is copied a few times
    // only; just enough when the margin is what does not fit.
    for (size_t want : {units + units / 2, units}) {
        if (want > SIZE_MAX / sizeof(char16_t)) continue;
        if (void* p = std::realloc(buffer, want * sizeof(char16_t))) {
            buffer = static_cast<char16_t*>(p);
            room = want;
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

// Room for a text of `units` units; null when memory cannot grow so far.
char16_t* lunora_input(uint32_t units) {
    if (converter == nullptr) converter = new (std::nothrow) TextConverter();
    if (converter == nullptr) return nullptr;
    return Reserve(input, inputRoom, size_t{units} + 1, false) ? input : nullptr;
}

// Converts the `units` units at lunora_input's buffer by `conversion` (the
// engine's Conversion values) with the rule set in `rules` (1 standard,
// 2 transit softness, 4 classical Cyrillic). A NUL is kept and each run
// between NULs converts on its own. Returns the result's length, its units
// at lunora_output(); -1 when memory cannot hold the result.
int32_t lunora_convert(uint32_t conversion, uint32_t rules, uint32_t units) {
    if (conversion > 3 || converter == nullptr || units >= inputRoom) return -1;
    if (units > INT32_MAX / Growth(Conversion::Lat2Tra)) return -1;
    const Conversion c = static_cast<Conversion>(conversion);
    RuleSet set;
    set.standard = (rules & 1) != 0;
    set.softness = (rules & 2) != 0;
    set.classical = (rules & 4) != 0;

    outputLength = 0;
    const bool whole = ConvertWhole(
        *converter, c, std::u16string_view(input, units),
        [](const char16_t* piece, size_t count) {
            if (!Reserve(output, outputRoom, outputLength + count, true)) return false;
            std::memcpy(output + outputLength, piece, count * sizeof(char16_t));
            outputLength += count;
            return true;
        },
        set);
    if (!whole) return -1;
    return static_cast<int32_t>(outputLength);
}

char16_t* lunora_output() { return output; }

// The end of the first piece of the `units` units at lunora_input's buffer
// that converts on its own, about `target` units long (the engine's
// PieceEnd): where a caller may cut a text and convert only what changed.
uint32_t lunora_piece_end(uint32_t units, uint32_t target) {
    if (converter == nullptr || units >= inputRoom) return units;
    return static_cast<uint32_t>(PieceEnd(std::u16string_view(input, units), target));
}

// Gives back the buffers after a large text, so that the next one can use
// the same memory (wasm memory grows but never shrinks).
void lunora_release() {
    std::free(input);
    std::free(output);
    input = output = nullptr;
    inputRoom = outputRoom = outputLength = 0;
    if (converter != nullptr) ReleaseMemory(*converter);
}

}  // extern "C"
