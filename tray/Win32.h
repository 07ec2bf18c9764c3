// The one seam between the tray program and Win32: the platform's own
// headers on Windows, our stand-in (win32stub/) everywhere else. Tray code
// includes this and calls Win32 by its own names.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#else
#include "Win32Stub.h"
#endif

// Win32 text is WCHAR, the engine's is char16_t: both UTF-16 code units
// (wchar_t is 16 bits on Windows). This is the one place they are mixed.
static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR must be a UTF-16 code unit");
inline LPWSTR AsWide(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }
