// The window, message, menu, hot-key, message-box and notification-area
// calls of the tray program, for the tray tests: each records what it was
// given as a typed call, and nothing is drawn or queued. Running the real
// program is the Wine suite's part (tests/wine/).
#include <cstring>

#include "StubState.h"

namespace stub {

using namespace detail;

const std::vector<Call>& Calls() { return S().calls; }
void PlaceCursor(int x, int y) { S().cursor = POINT{x, y}; }
void FailRegisterClass(bool fail) { S().failRegisterClass = fail; }
void FailRegisterHotKey(int id) { S().failHotKeys.insert(id); }
void FailPostMessage(int times) { S().postFailures = times; }

}  // namespace stub

namespace {

using namespace stub;
using namespace stub::detail;

void Record(Call call) { S().calls.push_back(std::move(call)); }

// The same key gives the same number, counting from 0.
size_t Index(std::string what, uintptr_t a, uintptr_t b) {
    auto& known = S().handles;
    return known.emplace(std::make_tuple(std::move(what), a, b), known.size()).first->second;
}

// The same function and arguments give the same made-up handle.
template <class Handle>
Handle Made(const char* function, uintptr_t a, uintptr_t b) {
    return reinterpret_cast<Handle>(0x30000 + 0x10 * Index(function, a, b));
}

// One window at most, with a fixed handle.
HWND TheWindow() { return Made<HWND>("CreateWindowExA", 0, 0); }

// The window procedure of the class registered under this name, or null.
WNDPROC ProcedureOf(const std::string& className) {
    auto it = S().classes.find(className);
    return it == S().classes.end() ? nullptr : it->second;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* c) {
    const std::string name = c->lpszClassName ? c->lpszClassName : "";
    Record(RegisterClassCall{*c, name});
    if (S().failRegisterClass || !S().classes.emplace(name, c->lpfnWndProc).second) return 0;
    return static_cast<ATOM>(0xC000 + S().classes.size());
}

// The window gets WM_CREATE before its handle is returned, as the program
// relies on.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    const std::string name = className ? className : "";
    Record(CreateWindowCall{exStyle, name, title, style, x, y, width, height, parent, menu, instance,
                            param});
    const WNDPROC proc = ProcedureOf(name);
    if (!proc) return nullptr;
    proc(TheWindow(), WM_CREATE, 0, 0);
    return TheWindow();
}

BOOL DestroyWindow(HWND window) {
    Record(DestroyWindowCall{window});
    const std::vector<CreateWindowCall> created = CallsOf<CreateWindowCall>();
    const WNDPROC proc = window == TheWindow() && !created.empty() ? ProcedureOf(created.back().className) : nullptr;
    if (!proc) return FALSE;
    proc(window, WM_DESTROY, 0, 0);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    Record(ShowWindowCall{window, command});
    return FALSE;  // it was not visible before
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record(DefWindowProcCall{window, message, wParam, lParam});
    return kDefWindowProcResult;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record(PostMessageCall{window, message, wParam, lParam});
    int& failures = S().postFailures;
    if (failures == 0) return TRUE;
    if (failures > 0) --failures;
    return FALSE;
}

void PostQuitMessage(int exitCode) { Record(PostQuitMessageCall{exitCode}); }

// There is no queue: the loop takes WM_QUIT at once.
BOOL GetMessageA(LPMSG message, HWND, UINT, UINT) {
    *message = MSG{};
    message->message = WM_QUIT;
    return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }
LRESULT DispatchMessageA(const MSG*) { return 0; }

// Registered messages are numbered from 0xC000, one for each name.
UINT RegisterWindowMessageA(LPCSTR name) {
    return static_cast<UINT>(0xC000 + Index(std::string("RegisterWindowMessageA ") + name, 0, 0));
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT key) {
    Record(RegisterHotKeyCall{window, id, modifiers, key});
    return S().failHotKeys.count(id) ? FALSE : TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return Made<HICON>("LoadIconA", Arg(instance), Arg(name)); }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return Made<HCURSOR>("LoadCursorA", Arg(instance), Arg(name));
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return Made<HMENU>("LoadMenuA", Arg(instance), Arg(name)); }

HMENU GetSubMenu(HMENU menu, int position) {
    return Made<HMENU>("GetSubMenu", Arg(menu), static_cast<uintptr_t>(position));
}

HGDIOBJ GetStockObject(int object) {
    return Made<HGDIOBJ>("GetStockObject", static_cast<uintptr_t>(object), 0);
}

BOOL DestroyIcon(HICON icon) {
    Record(DestroyIconCall{icon});
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    Record(DestroyMenuCall{menu});
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    *point = S().cursor;
    return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
    Record(SetForegroundWindowCall{window});
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
    Record(TrackPopupMenuCall{menu, flags, x, y, reserved, owner, rect});
    return FALSE;  // dismissed: a chosen item would come as WM_COMMAND
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Record(MessageBoxCall{owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
}

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    // The caller's record need only begin with the block; the copy is what
    // the shell read at this call.
    ShellNotifyIconCall call{message, {}};
    std::memcpy(&call.record, data, sizeof call.record);
    if (!std::memchr(call.record.szTip, 0, sizeof call.record.szTip)) {
        Violation("Shell_NotifyIconA with a tip that has no NUL in its 64 bytes");
    }
    Record(call);
    return TRUE;
}
