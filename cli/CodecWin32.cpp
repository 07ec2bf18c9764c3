// Encodings on Windows: UTF-8 only (the Linux build has ICU's converters).
// Decoding walks the bytes by the Unicode standard's rules, so an
// ill-formed sequence is found, and replaced, exactly where ICU finds it.
#include "Codec.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>

namespace {

// The length of the well-formed character at s[0] (0 when none); when none,
// `subpart` is the length of the maximal ill-formed subpart there, and
// `cut` says the bytes ended inside what could still be a character.
size_t CharLength(const unsigned char* s, size_t avail, size_t& subpart, bool& cut) {
    cut = false;
    const unsigned char b = s[0];
    if (b < 0x80) return 1;
    size_t length;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        subpart = 1;
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (k >= avail) {
            subpart = k;
            cut = true;
            return 0;
        }
        const unsigned char lower = k == 1 ? lo : 0x80, upper = k == 1 ? hi : 0xBF;
        if (s[k] < lower || s[k] > upper) {
            subpart = k;
            return 0;
        }
    }
    return length;
}

}  // namespace

bool FindEncoding(const std::string& name, Encoding& encoding) {
    std::string lower;
    for (char c : name) {
        if (c != '-' && c != '_') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower != "utf8") return false;
    encoding = Encoding{};
    encoding.name = "UTF-8";
    encoding.utf8 = encoding.unicode = encoding.lineCuttable = true;
    return true;
}

const char* EncodingsNote() { return "This Windows build reads and writes UTF-8 only."; }

struct Decoder::State {
    std::string pending;  // a character cut short at the end of the last call
};

Decoder::Decoder(const Encoding&) : state_(new State) {}
Decoder::~Decoder() = default;

bool Decoder::Decode(const char* bytes, size_t n, bool last, bool replace, std::u16string& out, int64_t& bad,
                     uint64_t& replaced) {
    std::string joined;
    const int64_t shift = static_cast<int64_t>(state_->pending.size());
    if (shift > 0) {
        joined = state_->pending + std::string(bytes, n);
        state_->pending.clear();
        bytes = joined.data();
        n = joined.size();
    }
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            out += static_cast<char16_t>(s[i++]);
            continue;
        }
        size_t subpart = 0;
        bool cut = false;
        const size_t length = CharLength(s + i, n - i, subpart, cut);
        if (length == 0 && cut && !last) {
            state_->pending.assign(bytes + i, n - i);
            return true;
        }
        if (length == 0) {
            if (!replace) {
                bad = static_cast<int64_t>(i) - shift;
                return false;
            }
            ++replaced;
            out += u'\xFFFD';
            i += subpart;
            continue;
        }
        char32_t c = length == 2 ? s[i] & 0x1F : length == 3 ? s[i] & 0x0F : s[i] & 0x07;
        for (size_t k = 1; k < length; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD7C0 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return true;
}

struct Encoder::State {};

Encoder::Encoder(const Encoding&) : state_(new State) {}
Encoder::~Encoder() = default;

bool Encoder::Encode(const char16_t* units, size_t n, bool, std::string& out, size_t&, uint64_t&, bool) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
    // WideCharToMultiByte takes int lengths.
    constexpr size_t kChunk = size_t{1} << 20;
    for (size_t i = 0; i < n;) {
        size_t k = std::min(n - i, kChunk);
        if (i + k < n && units[i + k - 1] >= 0xD800 && units[i + k - 1] <= 0xDBFF) --k;  // keep a pair whole
        const size_t start = out.size();
        out.resize(start + 3 * k);
        // CP_UTF8 takes no flags but 0 (or WC_ERR_INVALID_CHARS) and no default character.
        const int produced = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(units + i),
                                                 static_cast<int>(k), &out[start], static_cast<int>(3 * k), nullptr,
                                                 nullptr);
        out.resize(start + static_cast<size_t>(produced > 0 ? produced : 0));
        i += k;
    }
    return true;
}
