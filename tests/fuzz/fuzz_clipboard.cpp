// Fuzzes the four conversion commands on the Win32 stand-in with arbitrary
// clipboard data (UTF-16 and 8-bit, any size, with or without a NUL) and
// injected platform failures. After every command the clipboard holds the
// converted text or the original text, never nothing unless the platform
// refused even the original; it is exactly as it was when the command gave
// up early; it is closed; the tooltip says what happened; no memory object
// is left over and the platform saw no misuse.
//
// Input: byte 0 chooses the command, which formats the clipboard offers and
// an optional second command; byte 1 the failures to inject, byte 2 when
// GlobalAlloc or GlobalLock fails, bytes 3-4 where the UTF-16 data ends and
// the 8-bit data begins in the rest.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Commands.h"
#include "EngineTestSupport.h"
#include "FuzzCheck.h"
#include "Messages.h"
#include "TextConverter.h"
#include "TrayIcon.h"
#include "Win32StubControl.h"
#include "resource.h"

namespace {

struct Command {
    UINT id;
    const char* name;
    Conversion conversion;
    const char* done;
};
const Command kCommands[] = {
    {ID_CYR2TRA, "Cyr2Tra", Conversion::Cyr2Tra, "Converted Cyrillic to Transliteration"},
    {ID_CYR2LAT, "Cyr2Lat", Conversion::Cyr2Lat, "Converted Cyrillic to Lacinka"},
    {ID_LAT2CYR, "Lat2Cyr", Conversion::Lat2Cyr, "Converted Lacinka to Cyrillic"},
    {ID_LAT2TRA, "Lat2Tra", Conversion::Lat2Tra, "Converted Lacinka to Transliteration"},
};
constexpr const char* kNoData = "No Clipboard data available";
constexpr const char* kRefused = "Failed to set Clipboard data";
constexpr const char* kRefused8 = "failed to set Clipboard data";

HWND const kWindow = reinterpret_cast<HWND>(uintptr_t{0x4C00});
constexpr UINT kIconId = 1;

// The failures armed for one command.
struct Faults {
    bool held = false;        // another program has the clipboard open
    bool getFails = false;    // GetClipboardData returns null
    int allocFailsAt = 0;     // the nth GlobalAlloc returns null (0: none)
    int lockFailsAt = 0;      // the nth GlobalLock returns null (0: none)
    int refuseUnicode = 0;    // offers of CF_UNICODETEXT refused (stub::kAlways: all)
    int refuseText = 0;       // the same for CF_TEXT
};

void Arm(const Faults& f) {
    stub::HoldClipboard(f.held);
    stub::FailGetClipboardData(f.getFails);
    stub::FailGlobalAlloc(f.allocFailsAt);
    stub::FailGlobalLock(f.lockFailsAt);
    stub::RefuseFormat(CF_UNICODETEXT, f.refuseUnicode);
    stub::RefuseFormat(CF_TEXT, f.refuseText);
}

using Clipboard = std::map<UINT, std::string>;  // format -> the object's bytes

Clipboard Contents() {
    Clipboard c;
    for (UINT format : stub::ClipboardFormats()) c[format] = stub::ClipboardBytes(format);
    return c;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string Show(const Clipboard& c) {
    std::string out = "{";
    for (const auto& [format, bytes] : c) out += " " + std::to_string(format) + ":" + Hex(bytes);
    return out + " }";
}

// The text of an object: up to its first NUL, never past its end.
std::u16string UnicodeText(const std::string& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == u'\0') break;
        text += c;
    }
    return text;
}
std::string Text(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }
bool HasUnicodeNul(const std::string& bytes) { return UnicodeText(bytes).size() < bytes.size() / 2; }

// Windows-1251 both ways, as the platform does it.
std::u16string From1251(const std::string& bytes) {
    std::u16string text(bytes.size() + 1, u'\0');
    MultiByteToWideChar(1251, 0, bytes.c_str(), static_cast<int>(bytes.size() + 1), AsWide(text.data()),
                        static_cast<int>(text.size()));
    text.pop_back();
    return text;
}
std::string To1251(const std::u16string& text) {
    std::string bytes(text.size() + 1, '\0');
    WideCharToMultiByte(1251, 0, reinterpret_cast<LPCWCH>(text.c_str()), static_cast<int>(text.size() + 1),
                        bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.pop_back();
    return bytes;
}

// One command, checked against what it must do.
void RunAndCheck(const Command& command, const Faults& faults, TextConverter& converter, TrayIcon& icon) {
    const Clipboard before = Contents();
    const std::string tipBefore = icon.szTip;
    fuzz::Context() = std::string(command.name) + " on " + Show(before) + (faults.held ? ", held" : "") +
                      (faults.getFails ? ", no data handle" : "") + ", alloc fails at " +
                      std::to_string(faults.allocFailsAt) + ", lock fails at " + std::to_string(faults.lockFailsAt) +
                      ", refusals " + std::to_string(faults.refuseUnicode) + "/" + std::to_string(faults.refuseText);
    const int opens = stub::OpenCount();
    Arm(faults);
    RunConversion(command.id, kWindow, converter, RuleSet{}, icon);
    const bool bufferFailed = stub::FailureStruck();
    Arm(Faults{});
    const Clipboard after = Contents();
    const std::string tip = icon.szTip;

    FUZZ_CHECK(stub::Violations().empty(), "platform misuse: " + stub::Violations().front());
    FUZZ_CHECK(!stub::ClipboardOpen() && stub::OpenCount() == stub::CloseCount(), "the clipboard was left open");
    FUZZ_CHECK(stub::LiveObjects() == 0, std::to_string(stub::LiveObjects()) + " memory objects left over");

    const bool unicode = before.count(CF_UNICODETEXT) != 0;
    const bool bytes = !unicode && command.id == ID_CYR2TRA && before.count(CF_TEXT) != 0;
    if (!unicode && !bytes) {
        FUZZ_CHECK(after == before && tip == kNoData && stub::OpenCount() == opens, "no text to read, got " + Show(after));
        return;
    }
    const std::string& data = before.at(unicode ? CF_UNICODETEXT : CF_TEXT);
    const std::u16string text = unicode ? UnicodeText(data) : From1251(Text(data));
    if (faults.held || faults.getFails || text.empty() || bufferFailed) {
        FUZZ_CHECK(after == before, "a command that gives up must leave the clipboard as it was, got " + Show(after));
        FUZZ_CHECK(tip == tipBefore, "a command that gives up keeps the tip, got " + tip);
        return;
    }

    // The offers the command makes, in order, and what each would leave.
    struct Offer {
        UINT format;
        bool original;
    };
    std::vector<Offer> offers;
    if (unicode) {
        offers.push_back({CF_UNICODETEXT, false});
        if (command.id == ID_CYR2TRA) offers.push_back({CF_TEXT, false});
        offers.push_back({CF_UNICODETEXT, true});
    } else {
        offers.push_back({CF_TEXT, false});
        offers.push_back({CF_TEXT, true});
    }
    std::map<UINT, int> refusals = {{CF_UNICODETEXT, faults.refuseUnicode}, {CF_TEXT, faults.refuseText}};
    const Offer* taken = nullptr;
    for (const Offer& offer : offers) {
        int& left = refusals[offer.format];
        if (left == 0) {
            taken = &offer;
            break;
        }
        if (left > 0) --left;
    }

    const std::u16string converted = Convert(command.conversion, text);
    if (!taken) {
        FUZZ_CHECK(after.empty(), "the platform refused every offer, yet the clipboard holds " + Show(after));
    } else {
        FUZZ_CHECK(after.size() == 1 && after.count(taken->format), "expected format " +
                   std::to_string(taken->format) + " alone, got " + Show(after));
        const std::string& object = after.at(taken->format);
        if (taken->format == CF_UNICODETEXT) {
            const std::u16string want = taken->original ? text : converted;
            FUZZ_CHECK(HasUnicodeNul(object) && UnicodeText(object) == want,
                       (taken->original ? "not the original text: " : "not the converted text: ") + Show(after) +
                           ", want " + Describe(want));
        } else {
            const std::string want = taken->original ? Text(data) : To1251(converted);
            FUZZ_CHECK(object.find('\0') != std::string::npos && Text(object) == want,
                       (taken->original ? "not the original 8-bit text: " : "not the converted 8-bit text: ") +
                           Show(after) + ", want " + Hex(want));
        }
    }
    const char* refused = unicode ? kRefused : kRefused8;
    const char* wantTip = taken && !taken->original ? command.done : refused;
    FUZZ_CHECK(tip == wantTip, "tip \"" + tip + "\", want \"" + wantTip + "\"");
}

int Refusals(int code) { return code == 3 ? stub::kAlways : code; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t choice = data[0];
    const uint8_t failures = data[1];
    const size_t rest = size - 5;
    const size_t split = (data[3] | data[4] << 8) % (rest + 1);
    const std::string unicodeBytes(reinterpret_cast<const char*>(data + 5), split);
    const std::string textBytes(reinterpret_cast<const char*>(data + 5 + split), rest - split);

    stub::Reset();
    const unsigned formats = choice >> 2 & 3;  // UTF-16, 8-bit, both, neither
    if (formats == 0 || formats == 2) stub::PutClipboardData(CF_UNICODETEXT, unicodeBytes);
    if (formats == 1 || formats == 2) stub::PutClipboardData(CF_TEXT, textBytes);

    TextConverter converter;
    TrayIcon icon(kWindow, WM_TRAYNOTIFY, kIconId, nullptr, "Ready");
    icon.Add();

    Faults faults;
    faults.held = failures & 1;
    faults.getFails = failures & 2;
    faults.allocFailsAt = failures & 4 ? (data[2] & 15) + 1 : 0;
    faults.lockFailsAt = failures & 8 ? (data[2] >> 4) + 1 : 0;
    faults.refuseUnicode = Refusals(failures >> 4 & 3);
    faults.refuseText = Refusals(failures >> 6 & 3);
    RunAndCheck(kCommands[choice & 3], faults, converter, icon);

    // A second command, with nothing failing, on whatever the first left:
    // the same converter, the clipboard usable again.
    if (choice & 0x10) RunAndCheck(kCommands[choice >> 5 & 3], Faults{}, converter, icon);
    return 0;
}
