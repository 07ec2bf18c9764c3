// Text encodings in and out of the engine's UTF-16, each as its platform
// does them: ICU's converters on Linux, the code-page functions on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// An encoding the platform knows, by the name the user gave.
struct Encoding {
    std::string name;         // the converter's own name, as messages show it
    bool unicode = false;     // holds every character: nothing can be unmappable
    bool lineCuttable = false;  // the bytes IsLineCutByte names are always those ASCII units, so bytes may be cut after them
    bool utf8 = false;
    int utf16 = 0;            // 1 little-endian, 2 big-endian, 3 either (read by its BOM, written big-endian with one)
    int utf32 = 0;            // the same for UTF-32
    bool stateful = false;    // a character's bytes depend on those before it (SCSU, ISO-2022, UTF-7...)
    bool writesBom = false;   // the output always starts with a byte-order mark ("UTF-16", "UTF-32")
};

// NUL, line feed, carriage return and space: in a line-cuttable encoding
// each such byte is that unit and never part of another character's bytes.
constexpr bool IsLineCutByte(char b) { return b == '\0' || b == '\n' || b == '\r' || b == ' '; }

// False when the platform has no such encoding.
bool FindEncoding(const std::string& name, Encoding& encoding);

// Which encodings this build offers, for --help.
const char* EncodingsNote();

// Decodes bytes to UTF-16. Not thread-safe: one per thread.
class Decoder {
public:
    explicit Decoder(const Encoding& encoding);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Appends the decoding of `n` bytes to `out`. `last`: no byte follows,
    // so a character cut short at the end is ill-formed (otherwise it waits
    // for the next call). An ill-formed or unassigned sequence becomes
    // U+FFFD when `replace` (counted in `replaced`); otherwise decoding
    // stops there: false, with `bad` the offset of its first byte from the
    // start of these bytes (negative when it began in an earlier call), the
    // units before it appended, and the decoder ready for a new text.
    bool Decode(const char* bytes, size_t n, bool last, bool replace, std::u16string& out, int64_t& bad,
                uint64_t& replaced);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes UTF-16 to bytes. Not thread-safe: one per thread.
class Encoder {
public:
    explicit Encoder(const Encoding& encoding);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Appends the encoding of `n` units (a whole text or a piece cut at a
    // line feed) to `out`. A character the encoding lacks becomes its
    // substitute when `replace` (counted); otherwise false, with `bad` the
    // unit offset of that character and `out` holding what came before.
    // `flush` false: a stateful encoding keeps its state for the next call,
    // whose units follow these (the last call flushes).
    bool Encode(const char16_t* units, size_t n, bool replace, std::string& out, size_t& bad, uint64_t& replaced,
                bool flush = true);

private:
    struct State;
    std::unique_ptr<State> state_;
};
