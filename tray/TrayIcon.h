// The notification-area icon record: the first-version NOTIFYICONDATAA block,
// whose address the shell is given, followed by whether the icon is shown.
#pragma once

#include <cstdint>

#include "Win32.h"

class TrayIcon {
public:
    // Makes no platform call. With a tip, uFlags is message, icon and tip
    // (7); without one (null), message and icon (3) and an empty szTip.
    TrayIcon(HWND window, UINT callbackMessage, UINT id, HICON icon, const char* tip);

    void Add();     // NIM_ADD, unless added already
    void Remove();  // NIM_DELETE, if added
    // Nothing while not added. Else a text (cut to 63 characters) replaces
    // the tip; null leaves szTip alone and drops NIF_TIP. Then NIM_MODIFY.
    void SetTip(const char* text);
    // NIM_ADD again, when added: the shell has restarted and forgotten the
    // icon. It comes back with the current tip.
    void Restore();

    // The block, field for field, as the shell reads it.
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];

    int32_t added;  // 1 while the icon is in the notification area

private:
    void CopyTip(const char* text);
    BOOL Notify(DWORD message);
};
