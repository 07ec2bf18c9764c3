// Windows code page 1251 (Cyrillic), both ways, for the tray tests and the
// clipboard fuzz target: the only code page the conversion commands use, so
// the tests need none of the system's. One byte for each UTF-16 unit.
#include "StubState.h"

namespace {

constexpr UINT kCodePage = 1251;
constexpr char16_t kUnassigned = 0xFFFD;  // 0x98 has no character

// Bytes 0x80 to 0xFF. Below 0x80 the code page is ASCII.
constexpr char16_t kUpper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kUnassigned, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    // C0 to FF: А to я, in alphabetical order without Ё and ё.
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

char16_t Decode(unsigned char b) { return b < 0x80 ? b : kUpper[b - 0x80]; }

// -1 when 1251 lacks the character.
int Encode(char16_t c) {
    if (c < 0x80) return c;
    for (int i = 0; i < 128; ++i) {
        if (kUpper[i] == c && c != kUnassigned) return 0x80 + i;
    }
    return -1;
}

bool Checked(const char* function, UINT codePage, DWORD flags) {
    if (codePage != kCodePage) {
        stub::detail::Violation(std::string(function) + " with a code page other than 1251");
        return false;
    }
    if (flags != 0) {
        stub::detail::Violation(std::string(function) + " with flags other than 0");
        return false;
    }
    return true;
}

}  // namespace

using namespace stub::detail;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH source, int sourceBytes,
                        LPWSTR target, int targetUnits) {
    if (!Checked("MultiByteToWideChar", codePage, flags)) return 0;
    if (sourceBytes < 0) sourceBytes = static_cast<int>(std::char_traits<char>::length(source)) + 1;
    if (targetUnits == 0) return sourceBytes;  // the size needed
    if (targetUnits < sourceBytes) {
        Violation("MultiByteToWideChar into a buffer too small for the text");
        return 0;
    }
    for (int i = 0; i < sourceBytes; ++i) target[i] = Decode(static_cast<unsigned char>(source[i]));
    return sourceBytes;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH source, int sourceUnits,
                        LPSTR target, int targetBytes, LPCCH defaultChar, LPBOOL usedDefault) {
    if (!Checked("WideCharToMultiByte", codePage, flags)) return 0;
    if (sourceUnits < 0) {
        sourceUnits = static_cast<int>(std::char_traits<char16_t>::length(source)) + 1;
    }
    if (targetBytes == 0) return sourceUnits;
    if (targetBytes < sourceUnits) {
        Violation("WideCharToMultiByte into a buffer too small for the text");
        return 0;
    }
    bool used = false;
    for (int i = 0; i < sourceUnits; ++i) {
        const int b = Encode(source[i]);
        if (b < 0) used = true;
        // '?' is the code page's own default character.
        target[i] = b >= 0 ? static_cast<char>(b) : defaultChar ? *defaultChar : '?';
    }
    if (usedDefault) *usedDefault = used ? TRUE : FALSE;
    return sourceUnits;
}
