// Steering and inspecting the Win32 stand-in: for the tray tests
// (tests/tray/) and the fuzz targets. Reset it per test, make a call fail or
// misbehave, play another program or the user, and read back what the tray
// program did: the clipboard, the shell's icons and every call it made.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Win32Stub.h"

namespace stub {

// For the counts below: fail every time, not a given number of times.
inline constexpr int kAlways = -1;

// Back to a fresh process: empty clipboard (owned by nobody, closed), no
// memory objects, classes, windows, queued messages, hot keys, menus or
// icons, the cursor at 0,0; nothing armed to fail; no calls recorded.
void Reset();

// ---- What the program did -------------------------------------------------

// One call into the stand-in, in the order made.
struct Call {
    std::string name;               // the Win32 function, or a Note's text
    std::vector<uintptr_t> args;    // its numeric and handle arguments, in order
    std::vector<std::string> texts; // its string arguments (class, title, tip, box text)
    uintptr_t result = 0;           // what it returned
};

// Every call since Reset, oldest first.
const std::vector<Call>& Calls();
// The calls to one function, oldest first.
std::vector<Call> CallsTo(std::string_view name);
// Just the names, oldest first: for checking an order.
std::vector<std::string> CallNames();
// Adds a test's own event (say, an object deleted) to the calls, in order.
void Note(std::string event);
// Calls `hook` with each call as it is made (its result not yet known): for
// a test that must look at the program's own state at that moment. Calls
// the hook makes itself are recorded but not hooked.
void SetCallHook(std::function<void(const Call&)> hook);

// A handle, pointer or number as it is stored in Call::args and ::result.
template <class T>
uintptr_t Arg(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<uintptr_t>(value);
    } else {
        return static_cast<uintptr_t>(value);
    }
}

// Misuses of the API seen since Reset, each a short sentence: a handle used
// after the clipboard was closed or emptied, an object freed twice or freed
// while the clipboard owns it, a write past an object's end, a code page
// other than 1251, a clipboard left locked at close... Expected empty.
const std::vector<std::string>& Violations();

// Thrown out of a call that is being repeated without end (a program
// retrying PostMessageA on a full queue), so that such a test fails instead
// of hanging.
struct Runaway : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- The clipboard --------------------------------------------------------

// Another program puts data on the clipboard: a copy of `bytes` in an object
// of exactly that size (no NUL is added), replacing that format's data.
// Allowed whether or not the clipboard is open.
void PutClipboardData(UINT format, std::string_view bytes);
// The same with UTF-16 text and its NUL (CF_UNICODETEXT).
void PutUnicodeText(std::u16string_view text);
// The same with 8-bit text and its NUL (CF_TEXT).
void PutText(std::string_view bytes);
// Another program puts an object whose bytes the caller owns and keeps
// alive until the next Reset, without copying: for objects too large to copy.
void PutClipboardMemory(UINT format, void* bytes, size_t size);

// The formats on the clipboard, ascending.
std::vector<UINT> ClipboardFormats();
// The whole object of a format, every byte of its size; "" when absent.
std::string ClipboardBytes(UINT format);
// CF_UNICODETEXT up to its first NUL (or its end); empty when absent.
std::u16string ClipboardUnicodeText();
// CF_TEXT up to its first NUL (or its end); empty when absent.
std::string ClipboardText();
// The window that last emptied the clipboard (null: another program).
HWND ClipboardOwner();
// True while this program has the clipboard open.
bool ClipboardOpen();
// Calls to OpenClipboard and CloseClipboard since Reset, failed ones too.
int OpenCount();
int CloseCount();

// Another program holds the clipboard open: OpenClipboard fails meanwhile.
void HoldClipboard(bool held);
// GetClipboardData returns null meanwhile, whatever the clipboard holds.
void FailGetClipboardData(bool fail);
// SetClipboardData refuses the next `times` offers of `format` (kAlways:
// every offer; 0: none again). A refused object stays the program's.
void RefuseFormat(UINT format, int times = kAlways);

// ---- Global memory --------------------------------------------------------

// The nth GlobalAlloc from now returns null (1: the next one); 0 disarms.
// GlobalAlloc also fails, unarmed, for sizes above kMaxObject.
void FailGlobalAlloc(int nth);
// The nth GlobalLock from now returns null (1: the next one); 0 disarms.
void FailGlobalLock(int nth);
// Larger objects are refused: this machine is not a 32-bit address space
// to be filled by a test.
inline constexpr size_t kMaxObject = size_t{256} << 20;
// Objects made by GlobalAlloc that are neither freed nor the clipboard's.
size_t LiveObjects();

// ---- The notification area ------------------------------------------------

// True while the shell shows the icon (window, id).
bool IconShown(HWND window, UINT id);
// The tooltip the shell shows for that icon; "" when it is not shown.
std::string ShownTip(HWND window, UINT id);
// The user does something with the mouse on the icon (WM_RBUTTONDOWN, a
// click...): posts the icon's callback message to its window, with the id
// in wParam and the mouse message in lParam. False when the icon is not
// shown or asked for no callback.
bool MouseOnIcon(HWND window, UINT id, UINT mouseMessage);
// Explorer restarts: the shell forgets every icon, then posts the registered
// message "TaskbarCreated" to every live window.
void RestartShell();

// ---- Windows, messages and the user ---------------------------------------

// RegisterClassA fails meanwhile.
void FailRegisterClass(bool fail);
// RegisterHotKey with this id fails (another program holds the combination).
void FailRegisterHotKey(int id);
// The next `times` PostMessageA calls fail, as on a full queue (kAlways:
// every call; 0: none again).
void FailPostMessage(int times);
// GetMessageA calls `hook` whenever the queue is empty and no quit is
// pending: the test's way to act as the user while the loop waits. If the
// queue is still empty afterwards the loop is ended with a WM_QUIT whose
// wParam is kStarved, and Starved() becomes true.
void SetIdleHook(std::function<void()> hook);
inline constexpr WPARAM kStarved = 0x5EED;
bool Starved();
// Posted messages not yet taken by GetMessageA, oldest first.
std::vector<MSG> Queue();
// True from a window's creation until DestroyWindow has finished with it.
bool WindowAlive(HWND window);
// The user presses a key combination: posts WM_HOTKEY to the window that
// registered it. False when no one did.
bool PressHotKey(UINT modifiers, UINT key);
// Where GetCursorPos says the cursor is.
void PlaceCursor(int x, int y);
// The user picks this item in the next popup menu: TrackPopupMenu posts
// WM_COMMAND with the id to the menu's owner. 0: the menu is dismissed.
void ChooseMenuItem(UINT id);
// What DefWindowProcA returns for messages it has no default for.
void SetDefWindowProcResult(LRESULT result);

}  // namespace stub
