// The conversion commands and their exchange with the clipboard.
//
// Clipboard data comes from other programs, so it is read only within its
// object's size. Every buffer is made before the clipboard is emptied, and
// the text is converted before that too: when a buffer cannot be had the
// clipboard is left as it was, and when the clipboard refuses the result
// the original text goes back in the format it came in.
#include "Commands.h"

#include <cstring>
#include <string>

#include "resource.h"

namespace {

constexpr UINT kCodePage = 1251;  // 8-bit clipboard text is always Cyrillic
constexpr const char* kNoData = "No Clipboard data available";
constexpr const char* kRefused = "Failed to set Clipboard data";
constexpr const char* kRefused8 = "failed to set Clipboard data";

// Sizes are counted in 64 bits and must fit in 32: in a 32-bit process a
// larger size would wrap and buy a buffer far too small.
constexpr uint64_t kMaxBytes = 0xFFFFFFFF;

struct Command {
    UINT id;
    Conversion conversion;
    const char* done;
};

const Command kCommands[] = {
    {ID_CYR2TRA, Conversion::Cyr2Tra, "Converted Cyrillic to Transliteration"},
    {ID_CYR2LAT, Conversion::Cyr2Lat, "Converted Cyrillic to Lacinka"},
    {ID_LAT2CYR, Conversion::Lat2Cyr, "Converted Lacinka to Cyrillic"},
    {ID_LAT2TRA, Conversion::Lat2Tra, "Converted Lacinka to Transliteration"},
};

const Command* Find(UINT id) {
    for (const Command& c : kCommands) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// Room in UTF-16 units, NUL included, for any result from a text of n
// units; 0 when its bytes would not fit in 32 bits.
uint32_t CapacityFor(size_t n, uint32_t growth) {
    constexpr uint64_t kMaxUnits = kMaxBytes / sizeof(char16_t);
    if (n > (kMaxUnits - 1) / growth) return 0;
    return static_cast<uint32_t>(uint64_t{growth} * n + 1);
}

// Units before the first NUL, looking no further than `units`.
size_t Length(const char16_t* text, size_t units) {
    const char16_t* nul = std::char_traits<char16_t>::find(text, units, u'\0');
    return nul ? static_cast<size_t>(nul - text) : units;
}

size_t Length(const char* text, size_t bytes) {
    const void* nul = std::memchr(text, 0, bytes);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : bytes;
}

// A movable memory object of ours, locked while it is filled. Freed when the
// command ends unless the clipboard has taken it.
class Movable {
public:
    Movable() = default;
    Movable(const Movable&) = delete;
    Movable& operator=(const Movable&) = delete;
    ~Movable() {
        Unlock();
        if (handle_) GlobalFree(handle_);
    }

    bool Create(SIZE_T bytes) {
        handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes);
        data_ = handle_ ? GlobalLock(handle_) : nullptr;
        return data_ != nullptr;
    }
    char16_t* Units() const { return static_cast<char16_t*>(data_); }
    char* Bytes() const { return static_cast<char*>(data_); }
    void Unlock() {
        if (data_) GlobalUnlock(handle_);
        data_ = nullptr;
    }
    // Unlocked, to the size of what it holds: the clipboard copies a whole
    // object, room for the longest result included. Kept as it is when the
    // system cannot resize it.
    void Shrink(SIZE_T bytes) {
        if (HGLOBAL smaller = GlobalReAlloc(handle_, bytes, GMEM_MOVEABLE)) handle_ = smaller;
    }
    // True when the clipboard took the object: it is the clipboard's from then on.
    bool GiveTo(UINT format) {
        if (!SetClipboardData(format, handle_)) return false;
        handle_ = nullptr;
        return true;
    }

private:
    HGLOBAL handle_ = nullptr;
    void* data_ = nullptr;
};

// The clipboard, open for one command, with its data of one format locked
// for reading. Closed when the command ends, however it ends; CloseClipboard
// after a failed OpenClipboard just fails, so no path needs to know.
class HeldClipboard {
public:
    HeldClipboard(HWND owner, UINT format) {
        if (!OpenClipboard(owner)) return;
        handle_ = GetClipboardData(format);
        data_ = handle_ ? GlobalLock(handle_) : nullptr;
    }
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;
    ~HeldClipboard() {
        Unlock();
        CloseClipboard();
    }

    bool Locked() const { return data_ != nullptr; }
    SIZE_T Size() const { return GlobalSize(handle_); }
    const void* Data() const { return data_; }
    // Before EmptyClipboard, which frees the data.
    void Unlock() {
        if (data_) GlobalUnlock(handle_);
        data_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
    const void* data_ = nullptr;
};

// The converted text (`length` units) and its NUL, from the wide buffer into
// the 8-bit one as Windows-1251; both hold `capacity` characters.
void EncodeCodePage(const Movable& wide, size_t length, const Movable& bytes, uint32_t capacity) {
    WideCharToMultiByte(kCodePage, 0, AsWide(wide.Units()), static_cast<int>(length + 1), bytes.Bytes(),
                        static_cast<int>(capacity), nullptr, nullptr);
}

// The status after a conversion: the command's own, marked when the
// standard lacinka rules did it.
std::string DoneTip(const Command& command, const RuleSet& rules) {
    std::string tip = command.done;
    if (rules.standard && command.conversion != Conversion::Cyr2Tra) tip += " (standard)";
    return tip;
}

void RunUnicode(const Command& command, HWND owner, TextConverter& converter, const RuleSet& rules,
                TrayIcon& icon) {
    HeldClipboard clip(owner, CF_UNICODETEXT);
    if (!clip.Locked()) return;
    const auto* text = static_cast<const char16_t*>(clip.Data());
    const size_t n = Length(text, clip.Size() / sizeof(char16_t));
    const uint32_t capacity = CapacityFor(n, Growth(command.conversion));
    const bool bytesToo = command.id == ID_CYR2TRA;
    Movable wide, bytes, original;
    // An empty text, or one too large to convert, stays on the clipboard.
    if (n == 0 || capacity == 0 || !wide.Create(SIZE_T{capacity} * sizeof(char16_t)) ||
        (bytesToo && !bytes.Create(capacity)) || !original.Create((n + 1) * sizeof(char16_t))) {
        return;
    }
    std::memcpy(wide.Units(), text, n * sizeof(char16_t));
    wide.Units()[n] = u'\0';
    std::memcpy(original.Units(), wide.Units(), (n + 1) * sizeof(char16_t));
    clip.Unlock();

    const size_t length = Convert(converter, command.conversion, wide.Units(), capacity, rules);
    if (bytesToo) EncodeCodePage(wide, length, bytes, capacity);
    wide.Unlock();
    bytes.Unlock();
    original.Unlock();
    wide.Shrink((length + 1) * sizeof(char16_t));

    EmptyClipboard();
    // The 8-bit text is offered only when the UTF-16 text was refused.
    bool set = wide.GiveTo(CF_UNICODETEXT);
    if (!set && bytesToo) {
        bytes.Shrink(length + 1);
        set = bytes.GiveTo(CF_TEXT);
    }
    if (!set) original.GiveTo(CF_UNICODETEXT);
    icon.SetTip(set ? DoneTip(command, rules).c_str() : kRefused);
}

// Cyr2Tra when the clipboard offers no UTF-16 text: Windows-1251 in and out.
void RunBytes(const Command& command, HWND owner, TextConverter& converter, const RuleSet& rules,
              TrayIcon& icon) {
    if (!IsClipboardFormatAvailable(CF_TEXT)) {
        icon.SetTip(kNoData);
        return;
    }
    HeldClipboard clip(owner, CF_TEXT);
    if (!clip.Locked()) return;
    const auto* text = static_cast<const char*>(clip.Data());
    const size_t n = Length(text, clip.Size());
    const uint32_t capacity = CapacityFor(n, Growth(command.conversion));
    Movable wide, bytes, original;
    if (n == 0 || capacity == 0 || !wide.Create(SIZE_T{capacity} * sizeof(char16_t)) ||
        !bytes.Create(capacity) || !original.Create(n + 1)) {
        return;
    }
    std::memcpy(bytes.Bytes(), text, n);
    bytes.Bytes()[n] = '\0';
    std::memcpy(original.Bytes(), bytes.Bytes(), n + 1);
    MultiByteToWideChar(kCodePage, 0, bytes.Bytes(), static_cast<int>(n + 1), AsWide(wide.Units()),
                        static_cast<int>(capacity));
    clip.Unlock();

    const size_t length = Convert(converter, command.conversion, wide.Units(), capacity, rules);
    EncodeCodePage(wide, length, bytes, capacity);
    wide.Unlock();
    bytes.Unlock();
    original.Unlock();
    bytes.Shrink(length + 1);

    EmptyClipboard();
    // The wide buffer is never offered here: the text came as 8-bit text.
    const bool set = bytes.GiveTo(CF_TEXT);
    if (!set) original.GiveTo(CF_TEXT);
    icon.SetTip(set ? DoneTip(command, rules).c_str() : kRefused8);
}

}  // namespace

void RunConversion(UINT id, HWND owner, TextConverter& converter, const RuleSet& rules, TrayIcon& icon) {
    const Command* command = Find(id);
    if (!command) return;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        RunUnicode(*command, owner, converter, rules, icon);
    } else if (command->id == ID_CYR2TRA) {
        RunBytes(*command, owner, converter, rules, icon);
    } else {
        icon.SetTip(kNoData);
    }
}
