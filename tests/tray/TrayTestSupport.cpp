// Helpers shared by the tray tests.
#include "TrayTestSupport.h"

#include <cstdio>
#include <cstring>

#include "EngineTestSupport.h"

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

std::vector<std::string> NamesSince(size_t from) {
    const std::vector<std::string> all = stub::CallNames();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}
