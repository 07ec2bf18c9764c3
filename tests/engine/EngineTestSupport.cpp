#include "EngineTestSupport.h"

#include <cstdio>
#include <random>

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Describe(const std::u16string& s) {
    std::string text;
    std::string units;
    for (char16_t c : s) {
        // Control characters and lone surrogates show only in the hex list.
        if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) {
            AppendUtf8(text, c);
        } else {
            text += "\xC2\xB7";  // a middle dot
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04X", units.empty() ? "" : " ", c);
        units += hex;
    }
    return "u\"" + text + "\" {" + units + "}";
}

std::u16string Convert(TextConverter& tc, Conversion conv, const std::u16string& in) {
    std::vector<char16_t> buffer(2 * in.size() + 1, u'\0');
    std::copy(in.begin(), in.end(), buffer.begin());
    (tc.*conv)(buffer.data(), static_cast<uint32_t>(buffer.size()));
    return std::u16string(buffer.data());
}

std::u16string Convert(Conversion conv, const std::u16string& in) {
    TextConverter tc;
    return Convert(tc, conv, in);
}

std::u16string RandomText(uint32_t seed, size_t maxLength) {
    static const std::u16string kAlphabet =
        u"абвгдеёжзийклмнопрстуўфхцчшщъыьэюяіАБВГДЕЁЖЗИЙКЛМНОПРСТУЎФХЦЧШЩЪЫЬЭЮЯІ"
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
        u"žźłńśŭćčšŽŹŁŃŚŬĆČŠ"
        u"     \r\n\t''0123456789.,-ъЪЃїґáż\u0301";
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size());  // size(): a surrogate pair
    std::u16string s;
    for (size_t n = length(rng); s.size() < n;) {
        const size_t k = pick(rng);
        if (k == kAlphabet.size()) {
            s += u"\U0001F600";
        } else {
            s += kAlphabet[k];
        }
    }
    return s;
}
