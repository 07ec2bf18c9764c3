// The clipboard, for the tray tests and the clipboard fuzz target, which run
// the conversion commands against it: formats with their objects, an owner,
// the rules of opening, emptying and closing, a format that can be refused
// and another program that can hold it open. Unlike Windows it synthesises no
// format from another, so a clipboard that holds only CF_TEXT offers only it.
#include <cstring>

#include "StubState.h"

namespace stub {
namespace detail {
namespace {

// The handle must be live and not yet in the clipboard: the format's old object is released first,
// and Find gives null for a released one.
void Put(UINT format, HGLOBAL h) {
    auto it = S().formats.find(format);
    if (it != S().formats.end()) Release(it->second);
    Find(h)->clipboard = true;
    S().formats[format] = Arg(h);
}

const Object* Data(UINT format) {
    auto it = S().formats.find(format);
    return it == S().formats.end() ? nullptr : &S().objects.at(it->second);
}

bool AnyLocked() {
    for (const auto& [format, h] : S().formats) {
        if (S().objects.at(h).locks > 0) return true;
    }
    return false;
}

}  // namespace
}  // namespace detail

using namespace detail;

// Works without opening the clipboard and leaves the owner as it was. The object is made with
// fromProgram false, so SetClipboardData will not take it and LiveObjects does not count it.
void PutClipboardData(UINT format, std::string_view bytes) {
    HGLOBAL h = NewObject(bytes.size(), false);
    if (!bytes.empty()) std::memcpy(Find(h)->bytes, bytes.data(), bytes.size());
    Put(format, h);
}

// Two bytes a unit, then a two-byte NUL: "ab" makes an object of 6 bytes.
void PutUnicodeText(std::u16string_view text) {
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    bytes.append(2, '\0');
    PutClipboardData(CF_UNICODETEXT, bytes);
}

void PutText(std::string_view bytes) { PutClipboardData(CF_TEXT, std::string(bytes) + '\0'); }

// The object has no storage of its own, so there is no guard to check and Release frees nothing:
// the caller keeps the memory and must keep it alive while the format is there.
void PutClipboardMemory(UINT format, void* bytes, size_t size) {
    Object o;
    o.bytes = static_cast<unsigned char*>(bytes);
    o.size = size;
    Put(format, AddObject(std::move(o)));
}

std::vector<UINT> ClipboardFormats() {
    std::vector<UINT> formats;
    for (const auto& [format, h] : S().formats) formats.push_back(format);
    return formats;
}

std::string ClipboardBytes(UINT format) {
    const Object* o = Data(format);
    return o ? std::string(reinterpret_cast<const char*>(o->bytes), o->size) : std::string();
}

std::u16string ClipboardUnicodeText() {
    const std::string bytes = ClipboardBytes(CF_UNICODETEXT);
    std::u16string text;
    // An odd last byte is left out: 7 bytes give at most three units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c;
        std::memcpy(&c, bytes.data() + i, 2);
        if (c == 0) break;
        text += c;
    }
    return text;
}

std::string ClipboardText() {
    const std::string bytes = ClipboardBytes(CF_TEXT);
    // Without a NUL, find gives npos and substr returns everything.
    return bytes.substr(0, bytes.find('\0'));
}

HWND ClipboardOwner() { return S().owner; }
bool ClipboardOpen() { return S().open; }
int OpenCount() { return S().opens; }
int CloseCount() { return S().closes; }

void HoldClipboard(bool held) { S().heldByOther = held; }
void FailGetClipboardData(bool fail) { S().failGet = fail; }
// A positive count is used up by SetClipboardData, one for each refusal; a negative one refuses
// until it is replaced; 0 ends the refusing.
void RefuseFormat(UINT format, int times) { S().refusals[format] = times; }

}  // namespace stub

using namespace stub::detail;

BOOL IsClipboardFormatAvailable(UINT format) { return S().formats.count(format) ? TRUE : FALSE; }

BOOL OpenClipboard(HWND owner) {
    // Counted before the test, so failed attempts are in OpenCount too.
    ++S().opens;
    if (S().heldByOther || S().open) return FALSE;
    S().open = true;
    S().openedBy = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    ++S().closes;
    if (!S().open) return FALSE;
    if (AnyLocked()) Violation("CloseClipboard while the clipboard's data is still locked");
    S().open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!S().open) {
        Violation("EmptyClipboard while the clipboard is not open");
        return FALSE;
    }
    if (AnyLocked()) Violation("EmptyClipboard while the clipboard's data is still locked");
    // Released objects stay in the object table, marked as freed, so that a later use of an old
    // handle can be recognised.
    for (const auto& [format, h] : S().formats) Release(h);
    S().formats.clear();
    // Opening with a null window leaves no owner here, and SetClipboardData then refuses.
    S().owner = S().openedBy;
    return TRUE;
}

HANDLE GetClipboardData(UINT format) {
    if (!S().open) {
        Violation("GetClipboardData while the clipboard is not open");
        return nullptr;
    }
    auto it = S().formats.find(format);
    if (S().failGet || it == S().formats.end()) return nullptr;
    // The clipboard keeps the object: GlobalFree on it is a violation, and so is GlobalLock once
    // the clipboard is closed.
    return reinterpret_cast<HANDLE>(it->second);
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
    const auto refuse = [](const char* why) {
        if (why) Violation(why);
        return HANDLE{nullptr};
    };
    if (!S().open) return refuse("SetClipboardData while the clipboard is not open");
    // Only the window that emptied the clipboard may set data.
    if (S().owner == nullptr || S().owner != S().openedBy) {
        return refuse("SetClipboardData without EmptyClipboard first");
    }
    Object* o = Find(memory);
    if (!o || !o->fromProgram) return refuse("SetClipboardData with no memory object of ours");
    if (o->clipboard) return refuse("SetClipboardData with an object the clipboard owns already");
    if (o->flags != GMEM_MOVEABLE) return refuse("SetClipboardData with a fixed object");
    if (o->locks > 0) return refuse("SetClipboardData with a locked object");
    // A format never refused gets a count of 0 here and passes. With 2, two calls fail and the
    // third succeeds. No violation is recorded, and the object stays the program's to free.
    int& refusals = S().refusals[format];
    if (refusals != 0) {
        if (refusals > 0) --refusals;
        return refuse(nullptr);
    }
    CheckSlack(*o);
    Put(format, memory);
    return memory;
}
