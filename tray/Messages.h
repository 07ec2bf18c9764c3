// The hidden window's own numbers: its hot-key ids and the message the
// notification-area icon sends it. The resource compiler never sees these.
#pragma once

#include "Win32.h"

// Hot-key ids as RegisterHotKey is given them and WM_HOTKEY brings them back.
inline constexpr int HK_CYR2TRA = 1;
inline constexpr int HK_CYR2LAT = 2;
inline constexpr int HK_LAT2CYR = 3;

// The icon's callback message, with the mouse message in lParam. Above
// WM_USER (0x400), where a window's private messages go.
inline constexpr UINT WM_TRAYNOTIFY = 0x505;
