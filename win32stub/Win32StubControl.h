// Steering and reading the Win32 stand-in, for the tray tests (tests/tray/)
// and the clipboard fuzz target: put another program's data on the clipboard,
// make a call fail, and read back the clipboard, the misuses seen and the
// window, menu and shell calls the program made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Win32Stub.h"

namespace stub {

// For the counts below: every time, not a given number of times.
inline constexpr int kAlways = -1;

// Back to a fresh process: an empty clipboard, owned by nobody and closed;
// no memory objects; no calls recorded; nothing armed to fail.
void Reset();

// Misuses seen since Reset, each a short sentence: a handle used after the
// clipboard was closed or emptied, an object freed twice or freed while the
// clipboard owns it, a write past an object's end, a code page other than
// 1251, the clipboard closed with its data still locked... Expected empty.
const std::vector<std::string>& Violations();

// ---- The clipboard --------------------------------------------------------

// Another program puts data on the clipboard: a copy of `bytes` in an object
// of exactly that size (no NUL is added), replacing that format's data.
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
// True once a failure armed by either has struck, until one is armed again.
bool FailureStruck();
// Larger objects are refused: this machine is not a 32-bit address space
// to be filled by a test.
inline constexpr size_t kMaxObject = size_t{256} << 20;
// Objects made by GlobalAlloc that are neither freed nor the clipboard's.
size_t LiveObjects();

// ---- Windows, menus, hot keys, boxes and the shell --------------------------

// These calls only record what they were given, in order. CreateWindowExA
// and DestroyWindow also call the class's window procedure with WM_CREATE
// and WM_DESTROY before they return, as Windows does. The loaders return
// the same made-up handle for the same arguments, so a test names the
// handle it expects by calling them itself.
struct RegisterClassCall { WNDCLASSA windowClass; std::string className; };
struct CreateWindowCall {
    DWORD exStyle; std::string className; LPCSTR title; DWORD style;
    int x, y, width, height; HWND parent; HMENU menu; HINSTANCE instance; LPVOID param;
};
struct ShowWindowCall { HWND window; int command; };
struct RegisterHotKeyCall { HWND window; int id; UINT modifiers; UINT key; };
struct PostMessageCall { HWND window; UINT message; WPARAM wParam; LPARAM lParam; };
struct DefWindowProcCall { HWND window; UINT message; WPARAM wParam; LPARAM lParam; };
struct SetForegroundWindowCall { HWND window; };
struct TrackPopupMenuCall { HMENU menu; UINT flags; int x, y; int reserved; HWND owner; const RECT* rect; };
struct MessageBoxCall { HWND owner; std::string text; std::string caption; UINT type; };
// The record as the shell read it at the call: its first-version block.
struct ShellNotifyIconCall { DWORD message; NOTIFYICONDATAA record; };
struct DestroyWindowCall { HWND window; };
struct DestroyIconCall { HICON icon; };
struct DestroyMenuCall { HMENU menu; };
struct PostQuitMessageCall { int exitCode; };

using Call = std::variant<RegisterClassCall, CreateWindowCall, ShowWindowCall, RegisterHotKeyCall,
                          PostMessageCall, DefWindowProcCall, SetForegroundWindowCall, TrackPopupMenuCall,
                          MessageBoxCall, ShellNotifyIconCall, DestroyWindowCall, DestroyIconCall,
                          DestroyMenuCall, PostQuitMessageCall>;

// Every recorded call since Reset, oldest first.
const std::vector<Call>& Calls();
// The recorded calls of one kind, oldest first.
template <class T>
std::vector<T> CallsOf() {
    std::vector<T> found;
    for (const Call& c : Calls()) {
        if (const T* t = std::get_if<T>(&c)) found.push_back(*t);
    }
    return found;
}

// Where GetCursorPos says the cursor is.
void PlaceCursor(int x, int y);
// What DefWindowProcA returns, for any message.
inline constexpr LRESULT kDefWindowProcResult = 0x1234;
// RegisterClassA fails meanwhile.
void FailRegisterClass(bool fail);
// RegisterHotKey with this id fails, as when another program holds it.
void FailRegisterHotKey(int id);
// The next `times` PostMessageA calls fail, as on a full queue (kAlways:
// every call). A failed post is recorded too.
void FailPostMessage(int times);

}  // namespace stub
