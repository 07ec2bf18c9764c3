/*
 * Gives the engine tests their text plumbing and the reference results they compare against. The
 * helpers that convert whole strings copy the caller's text into a buffer sized from Growth, call
 * the engine's Convert on it and return as many units as that call reports. The table at the end
 * ties each conversion to its letter rule run over LiteralFrame, so a test can check the fast path
 * against a slow, plain one. Random texts and readable dumps of UTF-16 serve the same tests.
 */
#include "EngineTestSupport.h"

#include "Cyr2Lat.h"
#include "Cyr2Tra.h"
#include "Lat2Cyr.h"
#include "Paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// LUNORA_KERNEL_PATH=scalar|sse|avx2 runs a whole suite on one kernel path
// (ctest runs the engine suites so on each).
const bool kPathForced = [] {
    const char* want = std::getenv("LUNORA_KERNEL_PATH");
    if (!want) return false;
    for (KernelPath p : {KernelPath::Scalar, KernelPath::Sse, KernelPath::Avx2}) {
        if (std::strcmp(want, KernelPathName(p)) == 0) ForceKernelPath(p);
    }
    return true;
}();

// The lead byte carries the length and the top bits, each later byte six more: U+042F gives 0xC0 |
// 0x10 and 0x80 | 0x2F, so D0 AF.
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

std::u16string FromUtf8(const std::string& bytes) {
    std::u16string s;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask strips the length marker from the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. D0 AF thus starts at 0x10 and becomes 0x10 << 6 | 0x2F, which is
        // U+042F.
        char32_t u = n == 1 ? b : b & (0x7F >> n);
        // The size check stops a sequence cut off at the end of the input from reading past it.
        for (int k = 1; k < n && i + k < bytes.size(); ++k) u = (u << 6) | (bytes[i + k] & 0x3F);
        i += n;
        if (u >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, whose upper and lower ten bits give
            // D83D and DE00.
            s += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            s += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            s += static_cast<char16_t>(u);
        }
    }
    return s;
}

std::string Describe(const std::u16string& s) {
    std::string text;
    std::string units;
    for (char16_t c : s) {
        // Control characters and lone surrogates show only in the hex list.
        if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) {
            // Both halves of a valid pair fall in the excluded range too, so an astral character
            // shows as two dots.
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
    // The zero fill supplies the NUL that ends the input; the extra unit keeps room for it even
    // when the text is empty.
    std::vector<char16_t> buffer(Growth(conv) * in.size() + 1, u'\0');
    std::copy(in.begin(), in.end(), buffer.begin());
    const size_t m = ::Convert(tc, conv, buffer.data(), static_cast<uint32_t>(buffer.size()));
    return std::u16string(buffer.data(), m);
}

std::u16string Convert(Conversion conv, const std::u16string& in) {
    // A new object for each call carries no state over, which makes this overload the yardstick
    // for calls on a shared one.
    TextConverter tc;
    return Convert(tc, conv, in);
}

std::u16string ConvertRuns(Conversion conv, const std::u16string& text, const RuleSet& rules) {
    static TextConverter tc;
    std::u16string out;
    for (size_t start = 0;;) {
        // With no NUL left, find returns npos and min turns it into the text's end. A text ending
        // in a NUL yields one last empty run, so that NUL is kept.
        const size_t nul = std::min(text.find(u'\0', start), text.size());
        std::u16string run = text.substr(start, nul - start);
        const size_t n = run.size();
        run.resize(Growth(conv) * n + 1, u'\0');
        // The inner call works in place on the enlarged run, and its return value then trims the
        // run to the result.
        run.resize(Convert(tc, conv, run.data(), static_cast<uint32_t>(run.size()), rules));
        out += run;
        if (nul == text.size()) return out;
        out += u'\0';
        start = nul + 1;
    }
}

std::u16string ConvertShifted(TextConverter& tc, Conversion conv, const std::u16string& in, size_t shift,
                              const RuleSet& rules) {
    const size_t room = Growth(conv) * in.size() + 1;
    // The filler is not zero, so the input needs its own NUL written below.
    std::vector<char16_t> storage(shift + room, u'#');
    char16_t* text = storage.data() + shift;
    std::copy(in.begin(), in.end(), text);
    text[in.size()] = u'\0';
    const size_t m = ::Convert(tc, conv, text, static_cast<uint32_t>(room), rules);
    return std::u16string(text, m);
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
    // The length is tested before each pick, so a surrogate pair picked last can make the text one
    // unit longer than maxLength.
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

namespace {

// The rule is a template argument, so each instantiation is a plain function that fits the table's
// `literal` pointer and has its own static converter.
template <void (TextConverter::*Rule)(LiteralFrame&)>
std::u16string Literal(const std::u16string& in) {
    static TextConverter rules;  // the flags are clear between letters
    return LiteralFrame(in).Walk([&](LiteralFrame& f) { (rules.*Rule)(f); });
}

}  // namespace

// The names also become suffixes of parameterized test names, so they must be unique and hold only
// letters, digits and underscores.
const NamedConversion kAllConversions[3] = {
    {Conversion::Cyr2Lat, "Cyr2Lat", Literal<&TextConverter::Cyr2LatLetter<LiteralFrame>>},
    {Conversion::Lat2Cyr, "Lat2Cyr", Literal<&TextConverter::Lat2CyrLetter<LiteralFrame>>},
    {Conversion::Cyr2Tra, "Cyr2Tra", Literal<&TextConverter::Cyr2TraLetter<LiteralFrame>>},
};
