// The tray program's shell: start-up, the hidden window and its one window
// procedure, and the message loop. WinMain (TrayMain.cpp) only calls
// RunTrayApp.
#pragma once

#include "TextConverter.h"
#include "TrayIcon.h"
#include "Win32.h"

// Process-wide state, set at start-up and when the window is created, used
// until the window is destroyed.
extern HINSTANCE g_hInstance;
extern HWND g_hWnd;               // the hidden window
extern HICON g_hTrayIcon;         // icon resource IDI_TRAY
extern HMENU g_hMenu;             // menu resource IDR_POPUP
extern TrayIcon* g_trayIcon;      // created with the window, deleted with it
extern TextConverter* g_converter;  // created after g_trayIcon, deleted after it
extern UINT g_taskbarCreated;     // the message Explorer broadcasts on (re)start
extern RuleSet g_rules;           // from the command line, for the whole run

// The rules the command line asks for: /standard (standard lacinka),
// /no-softness and /classical (which imply it), in any case. Other words
// are ignored: the program has no window to complain in.
RuleSet ParseCommandLine(const char* commandLine);

// Everything WinMain does; returns the exit code.
int RunTrayApp(HINSTANCE instance, const char* commandLine = "");
// Start-up up to the message loop: the class, the hidden window (and with
// it the icon, menu, record and converter), the hot keys. False when the
// class cannot be registered, and then nothing has been created.
bool StartTray(HINSTANCE instance);
// Runs until WM_QUIT; returns its wParam.
int RunMessageLoop();

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class name other programs may look the window up by.
inline constexpr const char* kTrayClassName = "TTWin32TrayApp123";
