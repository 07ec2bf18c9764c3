// Window classes, windows, the thread's message queue, hot keys, menus,
// message boxes and the other user-interface calls of the tray program.
// Nothing is drawn: each call records what it was given, and the user's
// side (hot keys, menu choices, the cursor) is played by the tests.
#include <cstring>

#include "StubState.h"

namespace stub {
namespace detail {
namespace {

// A program that keeps retrying a failing post would spin for ever here.
constexpr int kRunawayPosts = 10000;
// Nor may a test's message loop run without end.
constexpr long kRunawayMessages = 1000000;

// Null for an unknown, null or destroyed handle. Destroyed windows keep their entry with alive
// cleared, so a stale handle is found but still turned away.
Window* Live(HWND window) {
    auto it = S().windows.find(Arg(window));
    return it != S().windows.end() && it->second.alive ? &it->second : nullptr;
}

// Appends at the tail and checks nothing: a caller that needs a live window must ask Live first.
// Delivery waits until the program takes the message with GetMessageA and dispatches it.
void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    S().queue.push_back(m);
}

// Handles step by 0x10 and the counter only grows here, while Destroy merely marks an entry. A
// destroyed handle therefore never comes back as a new object, and its later use can be reported.
uintptr_t NewResource(bool menu) {
    const uintptr_t h = S().nextResource;
    S().nextResource += 0x10;
    S().resources[h].menu = menu;
    return h;
}

// The same (instance, name) gives the same shared handle, as LoadIcon does.
uintptr_t Shared(bool cursor, HINSTANCE instance, LPCSTR name) {
    // The cursor flag has to be part of the key: IDI_APPLICATION and IDC_ARROW are both resource
    // number 32512, and without it the icon and the arrow would get one handle.
    const auto key = std::make_tuple(cursor, Arg(instance), Arg(name));
    auto it = S().loaded.find(key);
    if (it != S().loaded.end()) return it->second;
    return S().loaded[key] = NewResource(false);
}

// A resource name is a number when it fits in 16 bits (MAKEINTRESOURCEA).
std::string NameText(LPCSTR name) {
    // A numbered name is no valid address, so building a string from it would read wild memory.
    // Resource 101 gives "" here, and its number is still recorded among the call's arguments; a
    // null name counts as a number too.
    return Arg(name) <= 0xFFFF ? std::string() : std::string(name);
}

// Serves DestroyIcon (menu false) and DestroyMenu (menu true). An unknown handle, one of the other
// kind, or a second destroy is recorded as a violation and makes the call fail.
bool Destroy(const char* function, uintptr_t handle, bool menu) {
    auto it = S().resources.find(handle);
    if (it == S().resources.end() || it->second.menu != menu || it->second.destroyed) {
        Violation(std::string(function) + " on a handle that is not live");
        return false;
    }
    it->second.destroyed = true;
    // A popup goes with the menu that holds it, as on Windows, so destroying the popup separately
    // afterwards is a violation.
    if (it->second.subMenu) S().resources[it->second.subMenu].destroyed = true;
    return true;
}

bool LiveMenu(uintptr_t handle) {
    auto it = S().resources.find(handle);
    return it != S().resources.end() && it->second.menu && !it->second.destroyed;
}

}  // namespace
}  // namespace detail

using namespace detail;

void FailRegisterClass(bool fail) { S().failRegisterClass = fail; }
// Ids add up: a second call makes both ids fail, and neither takes the first one back.
void FailRegisterHotKey(int id) { S().failHotKeys.insert(id); }
void FailPostMessage(int times) { S().postFailures = times; }
// GetMessageA runs the hook when it finds the queue empty and no quit pending, which lets a test
// feed the loop its next input from inside the program's own message loop.
void SetIdleHook(std::function<void()> hook) { S().idle = std::move(hook); }
bool Starved() { return S().starved; }
// A snapshot by value: changing it does not touch the real queue, and later posts do not show in
// it.
std::vector<MSG> Queue() { return {S().queue.begin(), S().queue.end()}; }
bool WindowAlive(HWND window) { return Live(window) != nullptr; }
void PlaceCursor(int x, int y) { S().cursor = POINT{x, y}; }
// Kept until the next TrackPopupMenu on a live menu, which uses it up. Zero stands for closing the
// menu without a choice.
void ChooseMenuItem(UINT id) { S().menuChoice = id; }
void SetDefWindowProcResult(LRESULT result) { S().defResult = result; }

// Works only for a combination that RegisterHotKey accepted; false means nobody holds it. The
// message carries the modifiers in the low word of lParam and the key in the high word:
// MOD_CONTROL | MOD_ALT (3) with key 0x56 gives 0x00560003.
bool PressHotKey(UINT modifiers, UINT key) {
    for (const HotKey& k : S().hotKeys) {
        if (k.modifiers == modifiers && k.key == key) {
            Enqueue(k.window, WM_HOTKEY, static_cast<WPARAM>(k.id),
                    static_cast<LPARAM>(modifiers | (key << 16)));
            return true;
        }
    }
    return false;
}

bool IconShown(HWND window, UINT id) { return S().icons.count({Arg(window), id}) > 0; }

std::string ShownTip(HWND window, UINT id) {
    auto it = S().icons.find({Arg(window), id});
    return it == S().icons.end() ? std::string() : it->second.tip;
}

// Queues the icon's own callback message with the icon id in wParam and the mouse message in
// lParam. False when the icon is not shown or has no callback message, since the program would
// then hear nothing.
bool MouseOnIcon(HWND window, UINT id, UINT mouseMessage) {
    auto it = S().icons.find({Arg(window), id});
    if (it == S().icons.end() || it->second.callbackMessage == 0) return false;
    Enqueue(window, it->second.callbackMessage, id, static_cast<LPARAM>(mouseMessage));
    return true;
}

// Plays a shell that starts again: all icons are gone, and each live window is told through the
// registered "TaskbarCreated" message. IconShown stays false until the program adds its icon
// again.
void RestartShell() {
    S().icons.clear();
    // Goes through the same registration as the program, so both get one id for the name,
    // whichever asks first. The call is recorded like the program's own.
    const UINT message = RegisterWindowMessageA("TaskbarCreated");
    for (const auto& [h, w] : S().windows) {
        if (w.alive) Enqueue(reinterpret_cast<HWND>(h), message, 0, 0);
    }
}

}  // namespace stub

using namespace stub::detail;
using stub::Arg;

ATOM RegisterClassA(const WNDCLASSA* c) {
    const size_t call = Record("RegisterClassA",
                               {c->style, Arg(c->lpfnWndProc), static_cast<uintptr_t>(c->cbClsExtra),
                                static_cast<uintptr_t>(c->cbWndExtra), Arg(c->hInstance),
                                Arg(c->hIcon), Arg(c->hCursor), Arg(c->hbrBackground),
                                Arg(c->lpszMenuName)},
                               {c->lpszClassName ? c->lpszClassName : ""});
    if (S().failRegisterClass || !c->lpszClassName) return Returns(call, ATOM{0});
    for (const auto& [name, registered] : S().classes) {
        if (name == c->lpszClassName) return Returns(call, ATOM{0});  // already exists
    }
    S().classes.emplace_back(c->lpszClassName, *c);
    // The size is taken after the insertion, so the first class gets 0xC001 and the second 0xC002;
    // zero is left to mean failure.
    return Returns(call, static_cast<ATOM>(0xC000 + S().classes.size()));
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    const size_t call = Record(
        "CreateWindowExA",
        {exStyle, Arg(title), style, static_cast<uintptr_t>(x), static_cast<uintptr_t>(y),
         static_cast<uintptr_t>(width), static_cast<uintptr_t>(height), Arg(parent), Arg(menu),
         Arg(instance), Arg(param)},
        {className ? className : "", title ? title : ""});
    WNDPROC proc = nullptr;
    for (const auto& [name, registered] : S().classes) {
        if (className && name == className) proc = registered.lpfnWndProc;
    }
    // A null or unregistered class name ends here, before a handle is used up or an entry made.
    if (!proc) return Returns(call, HWND{nullptr});
    const uintptr_t h = S().nextWindow;
    S().nextWindow += 0x10;
    // The window must be live before its procedure runs, because the handler of WM_CREATE may
    // already post to it or register hot keys with the handle.
    S().windows[h] = Window{proc, true};
    HWND window = reinterpret_cast<HWND>(h);
    // The procedure gets WM_CREATE before the handle is returned. Its lParam
    // would point to the creation parameters; the tray program reads none.
    if (proc(window, WM_CREATE, 0, 0) == -1) {
        // The procedure sees WM_DESTROY as well when it refuses creation with -1, and the entry
        // stays behind as a dead window.
        DestroyWindow(window);
        return Returns(call, HWND{nullptr});
    }
    return Returns(call, window);
}

BOOL ShowWindow(HWND window, int command) {
    const size_t call = Record("ShowWindow", {Arg(window), static_cast<uintptr_t>(command)});
    return Returns(call, FALSE);  // it was not visible before
}

BOOL DestroyWindow(HWND window) {
    const size_t call = Record("DestroyWindow", {Arg(window)});
    Window* w = Live(window);
    if (!w) {
        Violation("DestroyWindow on a window that is not live");
        return Returns(call, FALSE);
    }
    const WNDPROC proc = w->proc;
    // The window still counts as live while its procedure handles WM_DESTROY, so posts to it from
    // there are accepted. Only afterwards is it marked dead; messages still queued for it are
    // dropped by DispatchMessageA.
    proc(window, WM_DESTROY, 0, 0);
    S().windows[Arg(window)].alive = false;
    return Returns(call, TRUE);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const size_t call = Record("DefWindowProcA",
                               {Arg(window), message, wParam, static_cast<uintptr_t>(lParam)});
    // WM_CLOSE passed on by the program thus reaches its procedure again as WM_DESTROY, nested
    // inside this call. Other messages have no effect and return the result the test has set.
    if (message == WM_CLOSE) {  // the default for closing is destroying
        DestroyWindow(window);
        return Returns(call, LRESULT{0});
    }
    return Returns(call, S().defResult);
}

// Takes the oldest queued message; the window and range filters are ignored. With nothing queued
// it returns FALSE and WM_QUIT, either for a real PostQuitMessage or, with kStarved as the exit
// code, because the test supplied no more input. Either way a usual message loop ends instead of
// blocking.
BOOL GetMessageA(LPMSG message, HWND, UINT, UINT) {
    const size_t call = Record("GetMessageA", {});
    State& s = S();
    if (++s.messagesTaken > kRunawayMessages) throw stub::Runaway("the message loop never ends");
    // The hook runs once per call. It may queue messages or cause a quit, so both are looked at
    // again below; if it does neither, the loop has starved.
    if (s.queue.empty() && !s.quitPending && s.idle) s.idle();
    if (s.queue.empty()) {
        *message = MSG{};
        message->message = WM_QUIT;
        if (s.quitPending) {
            // A quit is delivered once; another GetMessageA after it would starve rather than quit
            // again.
            s.quitPending = false;
            message->wParam = static_cast<WPARAM>(s.quitCode);
        } else {
            s.starved = true;
            message->wParam = stub::kStarved;
        }
        return Returns(call, FALSE);
    }
    *message = s.queue.front();
    s.queue.pop_front();
    return Returns(call, TRUE);
}

BOOL TranslateMessage(const MSG* message) {
    const size_t call = Record("TranslateMessage", {message->message});
    return Returns(call, FALSE);  // no key messages to translate
}

LRESULT DispatchMessageA(const MSG* m) {
    const size_t call = Record("DispatchMessageA", {Arg(m->hwnd), m->message, m->wParam,
                                                    static_cast<uintptr_t>(m->lParam)});
    Window* w = Live(m->hwnd);
    // A message for no window, or for one destroyed since it was queued, is dropped without an
    // error.
    if (!w) return Returns(call, LRESULT{0});
    const LRESULT result = w->proc(m->hwnd, m->message, m->wParam, m->lParam);
    return Returns(call, result);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const size_t call = Record("PostMessageA",
                               {Arg(window), message, wParam, static_cast<uintptr_t>(lParam)});
    State& s = S();
    if (s.postFailures != 0) {
        // Only a positive count runs down: 3 fails three posts and lets the fourth through, while
        // kAlways (-1) stays as it is and fails every one.
        if (s.postFailures > 0) --s.postFailures;
        // Counts failures across calls until a post gets past this block. The 10000th in a row
        // throws, which breaks out of a retry loop that would otherwise never return to the test.
        if (++s.failedPostsInARow >= kRunawayPosts) {
            throw stub::Runaway("PostMessageA retried without end on a full queue");
        }
        return Returns(call, FALSE);
    }
    s.failedPostsInARow = 0;
    if (!Live(window)) return Returns(call, FALSE);
    Enqueue(window, message, wParam, lParam);
    return Returns(call, TRUE);
}

// Calls the procedure at once and returns its result, ahead of anything waiting in the queue;
// PostMessageA only queues.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const size_t call = Record("SendMessageA",
                               {Arg(window), message, wParam, static_cast<uintptr_t>(lParam)});
    Window* w = Live(window);
    if (!w) return Returns(call, LRESULT{0});
    const LRESULT result = w->proc(window, message, wParam, lParam);
    return Returns(call, result);
}

void PostQuitMessage(int exitCode) {
    Record("PostQuitMessage", {static_cast<uintptr_t>(exitCode)});
    // A flag rather than a queued message, because WM_QUIT comes only once the queue is empty:
    // messages posted before or even after this call are still delivered first. A second call
    // replaces the exit code.
    S().quitPending = true;
    S().quitCode = exitCode;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    const size_t call = Record("RegisterWindowMessageA", {}, {name});
    auto& known = S().registeredMessages;
    auto it = known.find(name);
    // The right side of the assignment is evaluated before the new entry is made, so the first
    // name gets 0xC000 and the next 0xC001. A known name keeps its id.
    const UINT id = it != known.end() ? it->second
                                      : known[name] = static_cast<UINT>(0xC000 + known.size());
    return Returns(call, id);
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT key) {
    const size_t call = Record("RegisterHotKey",
                               {Arg(window), static_cast<uintptr_t>(id), modifiers, key});
    if (S().failHotKeys.count(id)) return Returns(call, FALSE);
    for (const HotKey& k : S().hotKeys) {
        // Two separate clashes: the combination is already held, by whichever window, or this
        // window already uses the id for another combination.
        if ((k.modifiers == modifiers && k.key == key) || (k.window == window && k.id == id)) {
            return Returns(call, FALSE);
        }
    }
    S().hotKeys.push_back(HotKey{window, id, modifiers, key});
    return Returns(call, TRUE);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    const size_t call = Record("LoadIconA", {Arg(instance), Arg(name)}, {NameText(name)});
    return Returns(call, reinterpret_cast<HICON>(Shared(false, instance, name)));
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    const size_t call = Record("LoadCursorA", {Arg(instance), Arg(name)}, {NameText(name)});
    return Returns(call, reinterpret_cast<HCURSOR>(Shared(true, instance, name)));
}

BOOL DestroyIcon(HICON icon) {
    const size_t call = Record("DestroyIcon", {Arg(icon)});
    return Returns(call, Destroy("DestroyIcon", Arg(icon), false) ? TRUE : FALSE);
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    const size_t call = Record("LoadMenuA", {Arg(instance), Arg(name)}, {NameText(name)});
    // Each load makes a new menu; its one popup sits at position 0.
    const uintptr_t menu = NewResource(true);
    // The popup is a resource of its own, so the handle from GetSubMenu passes the same liveness
    // check in TrackPopupMenu as a loaded menu does.
    const uintptr_t popup = NewResource(true);
    S().resources[menu].subMenu = popup;
    return Returns(call, reinterpret_cast<HMENU>(menu));
}

HMENU GetSubMenu(HMENU menu, int position) {
    const size_t call = Record("GetSubMenu", {Arg(menu), static_cast<uintptr_t>(position)});
    if (!LiveMenu(Arg(menu))) {
        Violation("GetSubMenu on a menu that is not live");
        return Returns(call, HMENU{nullptr});
    }
    // Any position but 0 gives null, without a violation.
    const uintptr_t popup = position == 0 ? S().resources[Arg(menu)].subMenu : 0;
    return Returns(call, reinterpret_cast<HMENU>(popup));
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect) {
    const size_t call = Record("TrackPopupMenu",
                               {Arg(menu), flags, static_cast<uintptr_t>(x),
                                static_cast<uintptr_t>(y), static_cast<uintptr_t>(reserved),
                                Arg(owner), Arg(rect)});
    if (!LiveMenu(Arg(menu))) {
        Violation("TrackPopupMenu on a menu that is not live");
        return Returns(call, FALSE);
    }
    // The chosen item's command arrives after the menu has closed.
    if (S().menuChoice != 0 && Live(owner)) Enqueue(owner, WM_COMMAND, S().menuChoice, 0);
    // Cleared even when the owner was not live and no command was queued, so a choice never leaks
    // into the next menu. After a violation above it is kept.
    S().menuChoice = 0;
    return Returns(call, TRUE);
}

BOOL DestroyMenu(HMENU menu) {
    const size_t call = Record("DestroyMenu", {Arg(menu)});
    return Returns(call, Destroy("DestroyMenu", Arg(menu), true) ? TRUE : FALSE);
}

BOOL GetCursorPos(LPPOINT point) {
    const size_t call = Record("GetCursorPos", {});
    *point = S().cursor;
    return Returns(call, TRUE);
}

BOOL SetForegroundWindow(HWND window) {
    const size_t call = Record("SetForegroundWindow", {Arg(window)});
    return Returns(call, Live(window) ? TRUE : FALSE);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Returns at once without running a message loop, so nothing queued is delivered while the box
    // is up.
    const size_t call = Record("MessageBoxA", {Arg(owner), type},
                               {text ? text : "", caption ? caption : ""});
    return Returns(call, IDOK);  // the user reads it and presses OK
}

HGDIOBJ GetStockObject(int object) {
    const size_t call = Record("GetStockObject", {static_cast<uintptr_t>(object)});
    // Derived from the number alone, so the same object gives the same handle each time:
    // WHITE_BRUSH (0) is 0x40000. No resource entry is made for it.
    return Returns(call, reinterpret_cast<HGDIOBJ>(0x40000 + static_cast<uintptr_t>(object)));
}
