// Helpers shared by the tray tests.
#include "TrayTestSupport.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "resource.h"

void StubTest::ExpectClean() {
    EXPECT_EQ(stub::Violations(), std::vector<std::string>{});
    EXPECT_FALSE(stub::ClipboardOpen()) << "the clipboard was left open";
    EXPECT_EQ(stub::LiveObjects(), 0u) << "a buffer was neither freed nor taken";
}

const TrayCommand kTrayCommands[4] = {
    {ID_CYR2TRA, "Cyr2Tra", Conversion::Cyr2Tra, "Converted Cyrillic to Transliteration"},
    {ID_CYR2LAT, "Cyr2Lat", Conversion::Cyr2Lat, "Converted Cyrillic to Lacinka"},
    {ID_LAT2CYR, "Lat2Cyr", Conversion::Lat2Cyr, "Converted Lacinka to Cyrillic"},
    {ID_LAT2TRA, "Lat2Tra", Conversion::Lat2Tra, "Converted Lacinka to Transliteration"},
};

const TrayCommand& CommandFor(UINT id) {
    for (const TrayCommand& c : kTrayCommands) {
        if (c.id == id) return c;
    }
    throw std::logic_error("no such command");
}

std::string NameFrom(std::string_view words) {
    std::string name;
    // The cast matters: isalnum is undefined for a negative char. "8 bit: no" becomes "8_bit__no".
    for (char c : words) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

Clipboard TakeClipboard() {
    Clipboard c;
    for (UINT format : stub::ClipboardFormats()) c.data[format] = stub::ClipboardBytes(format);
    return c;
}

void PrintTo(const Clipboard& clipboard, std::ostream* os) {
    *os << "{";
    for (const auto& [format, bytes] : clipboard.data) {
        *os << " format " << format << ": " << bytes.size() << " bytes";
        if (format == CF_UNICODETEXT) {
            *os << " " << Describe(Utf16Text(bytes));
        } else {
            *os << " [";
            // Unsigned, so byte 0xFF prints as "FF" and is not sign-extended past the four chars
            // of hex.
            for (unsigned char b : bytes.substr(0, 64)) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", b);
                *os << hex;
            }
            *os << (bytes.size() > 64 ? "...]" : "]");
        }
        *os << ";";
    }
    *os << " }";
}

std::u16string Utf16Text(std::string_view bytes) {
    std::u16string text;
    // An odd last byte is dropped: 7 bytes give 3 units. memcpy avoids assuming that the bytes are
    // aligned for char16_t.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c;
        std::memcpy(&c, bytes.data() + i, sizeof c);
        if (c == u'\0') break;
        text += c;
    }
    return text;
}

std::string Utf16Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

std::string To1251(const std::u16string& text) {
    // Windows-1251 needs one byte per unit, plus one for the NUL. Counting the NUL in the input
    // keeps the length above zero for empty text, which the call would otherwise reject; pop_back
    // then removes it.
    std::string bytes(text.size() + 1, '\0');
    WideCharToMultiByte(1251, 0, text.c_str(), static_cast<int>(text.size() + 1), bytes.data(),
                        static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.pop_back();
    return bytes;
}

std::string LastTipShown() {
    const auto shown = stub::CallsOf<stub::ShellNotifyIconCall>();
    return shown.empty() ? std::string() : std::string(shown.back().record.szTip);
}

namespace stub {

// Declared in the namespace of the call types so that argument-dependent lookup finds it from
// inside gtest.
bool operator==(const PostMessageCall& a, const PostMessageCall& b) {
    return a.window == b.window && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

void PrintTo(const PostMessageCall& c, std::ostream* os) {
    *os << "{window " << c.window << ", message 0x" << std::hex << c.message << std::dec << ", wParam "
        << c.wParam << ", lParam " << c.lParam << "}";
}

bool operator==(const RegisterHotKeyCall& a, const RegisterHotKeyCall& b) {
    return a.window == b.window && a.id == b.id && a.modifiers == b.modifiers && a.key == b.key;
}

void PrintTo(const RegisterHotKeyCall& c, std::ostream* os) {
    *os << "{window " << c.window << ", id " << c.id << ", modifiers " << c.modifiers << ", key '"
        << static_cast<char>(c.key) << "'}";
}

}  // namespace stub
