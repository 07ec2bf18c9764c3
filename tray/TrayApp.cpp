// The shell of the tray program: one hidden window whose procedure reads as
// a list of cases, each handled by a small function below.
#include "TrayApp.h"

#include <cctype>
#include <string>

#include "Commands.h"
#include "Messages.h"
#include "resource.h"

HINSTANCE g_hInstance = nullptr;
HWND g_hWnd = nullptr;
HICON g_hTrayIcon = nullptr;
HMENU g_hMenu = nullptr;
TrayIcon* g_trayIcon = nullptr;
TextConverter* g_converter = nullptr;
UINT g_taskbarCreated = 0;
RuleSet g_rules;

namespace {

constexpr UINT kHotKeyModifiers = MOD_CONTROL | MOD_ALT;

// Each hot key posts the command of the menu item it stands for.
struct HotKey {
    int id;
    UINT key;  // the virtual-key code: the letter's upper-case ASCII code
    UINT command;
};
constexpr HotKey kHotKeys[] = {
    {HK_CYR2TRA, 'T', ID_CYR2TRA},
    {HK_CYR2LAT, 'L', ID_CYR2LAT},
    {HK_LAT2CYR, 'C', ID_LAT2CYR},
};

// The queue is emptied only by this thread, so a post that failed because
// it was full keeps failing while we retry; after a few tries the command
// runs at once instead of being lost or hanging the program.
constexpr int kPostTries = 3;

constexpr const char* kAboutText =
    "      Converter of Belarusian text to/from kirylica and lacinka\n"
    "\n"
    "                    Report bugs to the Lunora maintainers\n";

constexpr const char* kHelpText =
    "                 USING LUNORA\n"
    "\n"
    "Lunora  works with  the  clipboard contents.\n"
    "Just  copy  the   text into   the   clipboard,\n"
    "perform  one   of    4   conversions   on  it:\n"
    "\n"
    "    Lat2Cyr   -  lacinka to kirylica\n"
    "    (keyboard shortcut - Ctrl+Alt+C)\n"
    "\n"
    "    Lat2Tra   -  lacinka to transliteration\n"
    "    (no keyboard shortcut)\n"
    "\n"
    "    Cyr2Lat   -  kirylica to lacinka\n"
    "   (keyboard shortcut - Ctrl+Alt+L)\n"
    "\n"
    "    Cyr2Tra   -  kirylica to transliteration\n"
    "    (keyboard shortcut - Ctrl+Alt+T)\n"
    "\n"
    "and  then paste  back the contents of  the\n"
    "clipboard to your application.\n"
    "\n"
    "Beware that all extra formatting will be lost";

void OnCreate(HWND window) {
    g_hWnd = window;
    g_hTrayIcon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_TRAY));
    g_hMenu = LoadMenuA(g_hInstance, MAKEINTRESOURCEA(IDR_POPUP));
    // The icon's id in the notification area is its resource's id.
    g_trayIcon = new TrayIcon(window, WM_TRAYNOTIFY, IDI_TRAY, g_hTrayIcon, "Ready");
    g_trayIcon->Add();
    g_converter = new TextConverter();
}

void OnDestroy() {
    if (g_trayIcon) {
        g_trayIcon->Remove();
        delete g_trayIcon;
        g_trayIcon = nullptr;
    }
    if (g_converter) {
        delete g_converter;
        g_converter = nullptr;
    }
    DestroyIcon(g_hTrayIcon);
    g_hTrayIcon = nullptr;
    DestroyMenu(g_hMenu);
    g_hMenu = nullptr;
    g_hWnd = nullptr;
    PostQuitMessage(0);
}

void OnCommand(HWND window, UINT id) {
    switch (id) {
    case ID_EXIT:
        DestroyWindow(window);
        break;
    case ID_CYR2TRA:
    case ID_CYR2LAT:
    case ID_LAT2CYR:
    case ID_LAT2TRA:
        RunConversion(id, window, *g_converter, g_rules, *g_trayIcon);
        break;
    case ID_ABOUT:
        MessageBoxA(window, kAboutText, "About", MB_OK);
        break;
    case ID_HELP:
        MessageBoxA(window, kHelpText, "Help!", MB_OK);
        break;
    default:
        break;
    }
}

// A hot key takes the menu's road: a WM_COMMAND through the queue.
void OnHotKey(HWND window, UINT id) {
    for (const HotKey& hotKey : kHotKeys) {
        if (static_cast<UINT>(hotKey.id) != id) continue;
        for (int i = 0; i < kPostTries; ++i) {
            if (PostMessageA(window, WM_COMMAND, hotKey.command, 0)) return;
        }
        OnCommand(window, hotKey.command);
        return;
    }
}

void OnTrayNotify(HWND window, LPARAM mouseMessage) {
    if (mouseMessage != static_cast<LPARAM>(WM_RBUTTONDOWN)) return;
    POINT cursor;
    GetCursorPos(&cursor);
    // A popup menu closes on a click elsewhere only if its owner is the
    // foreground window; ours is hidden, so make it so first.
    SetForegroundWindow(window);
    // The menu opens on the press, so the release of the same button comes
    // while it is open: without TPM_RIGHTBUTTON that release picks nothing,
    // and items are chosen with the left button.
    TrackPopupMenu(GetSubMenu(g_hMenu, 0), TPM_RIGHTALIGN | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0,
                   window, nullptr);
    // TrackPopupMenu's documented remedy for a menu that vanishes at once on
    // the next right click: post the owner a benign message after it.
    PostMessageA(window, WM_NULL, 0, 0);
}

// Explorer restarted and forgot our icon: put it back with its tip.
void OnTaskbarCreated() {
    if (g_trayIcon) g_trayIcon->Restore();
}

}  // namespace

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_COMMAND: OnCommand(window, LOWORD(wParam)); return 0;
    case WM_HOTKEY: OnHotKey(window, LOWORD(wParam)); return 0;
    case WM_TRAYNOTIFY: OnTrayNotify(window, lParam); return 0;
    default:
        // A registered message has no fixed number to switch on.
        if (message != 0 && message == g_taskbarCreated) {
            OnTaskbarCreated();
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool StartTray(HINSTANCE instance) {
    g_hInstance = instance;

    WNDCLASSA windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = TrayWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kTrayClassName;
    if (!RegisterClassA(&windowClass)) return false;

    g_taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    // WM_CREATE, and with it the icon and the converter, happens in here.
    HWND window = CreateWindowExA(0, kTrayClassName, nullptr, WS_OVERLAPPEDWINDOW, 10, 10, 10, 10,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_HIDE);
    // A combination another program holds is simply missing; the menu has it.
    for (const HotKey& hotKey : kHotKeys) RegisterHotKey(window, hotKey.id, kHotKeyModifiers, hotKey.key);
    return true;
}

int RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

RuleSet ParseCommandLine(const char* commandLine) {
    RuleSet rules;
    std::string word;
    for (const char* p = commandLine ? commandLine : "";; ++p) {
        if (*p != '\0' && *p != ' ' && *p != '\t') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            continue;
        }
        if (word == "/standard" || word == "/no-softness" || word == "/classical") rules.standard = true;
        if (word == "/no-softness") rules.softness = false;
        if (word == "/classical") rules.classical = true;
        word.clear();
        if (*p == '\0') return rules;
    }
}

int RunTrayApp(HINSTANCE instance, const char* commandLine) {
    g_rules = ParseCommandLine(commandLine);
    if (!StartTray(instance)) return 0;
    return RunMessageLoop();
}
