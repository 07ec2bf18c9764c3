// The notification-area icon record and its three operations.
#include "TrayIcon.h"

#include <cstddef>

namespace {

constexpr DWORD kBlockSize = 88;  // the first-version block on 32-bit Windows
constexpr UINT kWithTip = NIF_MESSAGE | NIF_ICON | NIF_TIP;
constexpr UINT kWithoutTip = NIF_MESSAGE | NIF_ICON;

}  // namespace

// The shell reads the record through its address, so the fields must sit
// exactly where NOTIFYICONDATAA has them.
static_assert(offsetof(TrayIcon, cbSize) == offsetof(NOTIFYICONDATAA, cbSize));
static_assert(offsetof(TrayIcon, hWnd) == offsetof(NOTIFYICONDATAA, hWnd));
static_assert(offsetof(TrayIcon, uID) == offsetof(NOTIFYICONDATAA, uID));
static_assert(offsetof(TrayIcon, uFlags) == offsetof(NOTIFYICONDATAA, uFlags));
static_assert(offsetof(TrayIcon, uCallbackMessage) == offsetof(NOTIFYICONDATAA, uCallbackMessage));
static_assert(offsetof(TrayIcon, hIcon) == offsetof(NOTIFYICONDATAA, hIcon));
static_assert(offsetof(TrayIcon, szTip) == offsetof(NOTIFYICONDATAA, szTip));
#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(TrayIcon, added) == kBlockSize, "the block is 88 bytes on 32-bit Windows");
static_assert(offsetof(TrayIcon, added) == NOTIFYICONDATAA_V1_SIZE);
#endif

TrayIcon::TrayIcon(HWND window, UINT callbackMessage, UINT id, HICON icon, const char* tip)
    : cbSize(kBlockSize),
      hWnd(window),
      uID(id),
      uFlags(tip ? kWithTip : kWithoutTip),
      uCallbackMessage(callbackMessage),
      hIcon(icon),
      szTip{},
      added(0) {
    if (tip) CopyTip(tip);
}

void TrayIcon::Add() {
    if (added) return;
    Notify(NIM_ADD);
    added = 1;  // whatever the shell answered: there is nothing to do about a refusal
}

void TrayIcon::Remove() {
    if (!added) return;
    Notify(NIM_DELETE);
    added = 0;
}

void TrayIcon::SetTip(const char* text) {
    if (!added) return;
    if (text) {
        if (szTip[0] == '\0') uFlags |= NIF_TIP;
        CopyTip(text);
    } else {
        uFlags = kWithoutTip;
    }
    Notify(NIM_MODIFY);
}

void TrayIcon::Restore() {
    if (added) Notify(NIM_ADD);
}

// At most 63 characters and always the NUL: nothing past szTip.
void TrayIcon::CopyTip(const char* text) {
    size_t i = 0;
    for (; i + 1 < sizeof szTip && text[i] != '\0'; ++i) szTip[i] = text[i];
    szTip[i] = '\0';
}

BOOL TrayIcon::Notify(DWORD message) {
    // The shell is given the record itself; it reads only the block.
    return Shell_NotifyIconA(message, reinterpret_cast<PNOTIFYICONDATAA>(this));
}
