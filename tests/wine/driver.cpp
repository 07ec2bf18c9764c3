// Test driver for the end-to-end suite: a console program run under Wine next
// to Lunora.exe that sets and reads the clipboard, presses hot keys, and finds,
// reads and closes the program's windows. Every wait is bounded; a subcommand
// exits 0 on success, 1 when what it waited for did not happen, 2 on misuse.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "resource.h"

namespace {

// ProgramWindows finds every running copy by this class name, and Stubborn registers a window of
// its own under it, so both sides change together.
const wchar_t kTrayClass[] = L"TTWin32TrayApp123";
// The system's class for dialogs in general, not just message boxes; WaitBox therefore matches the
// caption as well.
const wchar_t kMessageBoxClass[] = L"#32770";
// Without a desktop window Wine's X11 driver shows the notification area as a
// window of its own, one child window per icon.
const wchar_t kStandaloneTrayClass[] = L"__winex11_standalone_tray";
const int kMessageBoxTextId = 0xFFFF;  // the Static that holds a message box's text
const int kPollMs = 5;

// Returns 1 so that a caller can write return Fail(...). The error number is the thread's last
// one, so it explains the failure when a Win32 call has just failed and means little after a plain
// check such as an empty window list.
int Fail(const char* what) {
    std::fprintf(stderr, "driver: %s (error %lu)\n", what, GetLastError());
    return 1;
}

// Returns 2, which keeps a wrong command line apart from a wait that ran out or a call that
// failed.
int Usage() {
    std::fputs(
        "usage: driver COMMAND ...\n"
        "  set-text FILE [--dib]     UTF-8 FILE as CF_UNICODETEXT alone (or with an 8x8 CF_DIB)\n"
        "  set-ansi FILE [LCID]      FILE's bytes as CF_TEXT alone, with CF_LOCALE LCID (hex)\n"
        "  set-bitmap                an 8x8 CF_DIB alone\n"
        "  empty                     an empty clipboard\n"
        "  state [FILE]              sequence number, formats, DIB hash; text as UTF-8 to FILE\n"
        "  wait-change SEQ MS        until the sequence number is not SEQ\n"
        "  hotkey KEY MS [--change]  Ctrl+Alt+KEY, then until the program has handled it\n"
        "  sync MS                   until every copy of the program has handled its queue\n"
        "  find                      the program's hidden windows: hwnd pid\n"
        "  wait-window CLASS MS [--gone]  a visible window of CLASS: hwnd pid x y w h\n"
        "  box CAPTION MS [FILE]     a message box: rect; its text as UTF-8 to FILE\n"
        "  ok CAPTION MS             press OK on the box and wait for it to go\n"
        "  hold MS RELEASE           hold the clipboard open with a window until RELEASE exists\n"
        "  tray N MS                 until the notification area shows N icons: x y w h each\n"
        "  tips                      each icon's tooltip text, left to right: x text\n"
        "  forget-icons ID           remove icon ID of every copy, as a restarting shell does\n"
        "  taskbar-created MS        announce TaskbarCreated to every copy, then sync\n"
        "  wait-text TEXT MS [--gone] a visible window or control with TEXT (UTF-8)\n"
        "  get-set                   time taking the UTF-16 text and putting it back\n"
        "  exit MS                   the Exit command to every copy, then until none runs\n"
        "  shortcut LNK              a shortcut's target, arguments and icon, a line each\n"
        "  stubborn MS RELEASE       a window of the program's class that ignores Exit, until RELEASE exists\n",
        stderr);
    return 2;
}

// The length -1 makes the count include the closing NUL: "box" gives n = 4 and a string of 3. An n
// of 1 is an empty argument and 0 a failed conversion; both come back as an empty string.
std::wstring Widen(const char* s) {
    const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    return w;
}

// Appends to out without clearing it, so callers pass an empty string. The bytes come in as they
// are, NULs and line ends included.
bool ReadFileBytes(const char* path, std::string& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, got);
    std::fclose(f);
    return true;
}

bool WriteFileBytes(const char* path, const std::string& data) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose writes out what stdio still buffers, so its result counts as much as fwrite's. It
    // stands first in the expression so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

std::string ToUtf8(const wchar_t* w, int n) {
    // WideCharToMultiByte takes a length of 0 as an error, so empty text is answered here.
    if (n == 0) return {};
    // The first call measures and the second fills. With an explicit length no NUL is counted, so
    // len is the exact size of the string.
    const int len = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    std::string s(len, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, n, &s[0], len, nullptr, nullptr);
    return s;
}

// Polls `done` every few milliseconds for at most `ms`; messages are pumped
// meanwhile so that a window of ours never stalls a sender.
template <class Done>
bool WaitFor(DWORD ms, Done done) {
    // The elapsed time is an unsigned difference, which stays right when the tick counter wraps:
    // from 0xFFFFFFF0 to 0x00000010 gives 0x20, that is 32 ms.
    const DWORD start = GetTickCount();
    for (;;) {
        // Tested before the clock, so a limit of 0 still gets one try, and a condition that came
        // true during the last sleep still counts.
        if (done()) return true;
        if (GetTickCount() - start >= ms) return false;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        Sleep(kPollMs);
    }
}

// A window of our own: with OpenClipboard(NULL), EmptyClipboard leaves the
// clipboard without an owner and SetClipboardData then fails.
HWND OwnWindow() {
    // STATIC is a class the system provides, so none has to be registered. The window has no size
    // and no WS_VISIBLE, so it does not show on the screen or turn up in the searches for visible
    // windows.
    return CreateWindowExW(0, L"STATIC", L"lunora-wine-driver", 0, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The program under test may hold the clipboard for a moment; retry briefly.
bool OpenClipboardBounded(HWND owner) {
    // OpenClipboard fails at once while another window has the clipboard open, so the waiting has
    // to be done here. On success the caller must close it again.
    return WaitFor(5000, [&] { return OpenClipboard(owner) != 0; });
}

// Copies the bytes into a movable block, the kind SetClipboardData asks for. Once that call
// succeeds the block belongs to the system and must not be freed or written here.
HGLOBAL GlobalFrom(const void* data, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h) return nullptr;
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

// One format and its block, on the way from GlobalFrom to SetClipboardData.
struct Clip {
    UINT format;
    HGLOBAL data;
};

// Empties the clipboard and puts exactly the given formats on it.
int SetClipboard(const std::vector<Clip>& clips) {
    HWND owner = OwnWindow();
    if (!owner) return Fail("CreateWindowEx");
    if (!OpenClipboardBounded(owner)) return Fail("OpenClipboard");
    // rc keeps the first failure. The later steps then put nothing more on the clipboard, but it
    // is still closed and the window destroyed. With no clips the clipboard is simply left empty.
    int rc = 0;
    if (!EmptyClipboard()) rc = Fail("EmptyClipboard");
    for (const Clip& c : clips)
        if (rc == 0 && !SetClipboardData(c.format, c.data)) rc = Fail("SetClipboardData");
    if (!CloseClipboard() && rc == 0) rc = Fail("CloseClipboard");
    // The window can go at once: the formats were handed over as finished blocks, so nobody will
    // ask the owner to render them later.
    DestroyWindow(owner);
    return rc;
}

// A small picture: for a clipboard with no text, and for text that comes
// with another format.
Clip Dib() {
    // A packed DIB: the pixels follow the header directly, since 32-bit BI_RGB has no colour
    // table. That makes 40 + 64 * 4 = 296 bytes.
    struct {
        BITMAPINFOHEADER header;
        uint32_t pixels[8 * 8];
    } dib{};
    dib.header.biSize = sizeof dib.header;
    dib.header.biWidth = 8;
    dib.header.biHeight = 8;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 32;
    dib.header.biCompression = BI_RGB;
    // A fixed pattern in which each pixel differs, so that the hash printed by State is the same
    // from run to run and shows a changed or shifted picture. Pixel 0 is 0x00C0FFEE, pixel 1 is
    // 0x00C0FFEE ^ 0x00010305 = 0x00C1FCEB.
    for (uint32_t i = 0; i < 64; ++i) dib.pixels[i] = (i * 0x10305u) ^ 0x00C0FFEEu;
    return {CF_DIB, GlobalFrom(&dib, sizeof dib)};
}

int SetText(const char* path, bool withDib) {
    std::string utf8;
    if (!ReadFileBytes(path, utf8)) return Fail("cannot read the text file");
    std::wstring w;
    // MultiByteToWideChar rejects a length of 0, so an empty file skips the conversion and goes on
    // the clipboard as a lone NUL: text that is there, but empty.
    if (!utf8.empty()) {
        // The flag turns malformed UTF-8 into a result of 0 instead of replacement characters, so
        // a broken test file is reported here. The second call needs no flag, the bytes having
        // passed.
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, 0);
        if (n == 0) return Fail("the text file is not valid UTF-8");
        w.resize(n);
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], n);
    }
    // CF_UNICODETEXT must end in a NUL, hence the unit added to the size: three characters take (3
    // + 1) * 2 = 8 bytes.
    std::vector<Clip> clips{{CF_UNICODETEXT, GlobalFrom(w.c_str(), (w.size() + 1) * sizeof(wchar_t))}};
    if (withDib) clips.push_back(Dib());
    return SetClipboard(clips);
}

int SetAnsi(const char* path, const char* lcid) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return Fail("cannot read the text file");
    // The bytes are not converted: which letters they stand for is left to the reader of the
    // clipboard and the locale put next to them.
    std::vector<Clip> clips{{CF_TEXT, GlobalFrom(bytes.c_str(), bytes.size() + 1)}};
    if (lcid) {
        // Read as hexadecimal, with or without 0x: "0423" becomes 1059. CF_LOCALE tells the system
        // which code page to use when it makes CF_UNICODETEXT out of CF_TEXT; without the argument
        // that choice is left to the system.
        const DWORD locale = std::strtoul(lcid, nullptr, 16);
        clips.push_back({CF_LOCALE, GlobalFrom(&locale, sizeof locale)});
    }
    return SetClipboard(clips);
}

int Empty() { return SetClipboard({}); }

// The 32-bit FNV-1a hash: each byte is XORed in first, then the product wraps modulo 2 to the
// 32nd. Zero bytes give the starting value, printed by State as 811c9dc5. It serves to compare
// pictures between two runs.
uint32_t Fnv1a(const unsigned char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Reads only what was put there (CF_UNICODETEXT, CF_DIB) and lists the rest:
// asking for a synthesised format would make Wine render it.
int State(const char* textPath) {
    HWND owner = OwnWindow();
    if (!owner) return Fail("CreateWindowEx");
    // The number a script hands to wait-change as SEQ, so that a change made between the two runs
    // of the driver is still noticed.
    const DWORD seq = GetClipboardSequenceNumber();
    if (!OpenClipboardBounded(owner)) return Fail("OpenClipboard");
    std::printf("seq %lu\nformats", seq);
    // Starts with 0 and passes the last format back in until 0 comes out. This works only while
    // the clipboard is open.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) std::printf(" %u", f);
    std::printf("\n");
    if (IsClipboardFormatAvailable(CF_DIB)) {
        if (HANDLE h = GetClipboardData(CF_DIB)) {
            // The size of the block, which the allocator may have rounded up from the size asked
            // for. The hash covers all of it.
            const SIZE_T n = GlobalSize(h);
            std::printf("dib %lu %08x\n", static_cast<unsigned long>(n),
                        Fnv1a(static_cast<unsigned char*>(GlobalLock(h)), n));
            GlobalUnlock(h);
        }
    }
    int rc = 0;
    if (textPath) {
        // The old file goes first, so that afterwards a missing file means no Unicode text and an
        // empty file means empty text.
        DeleteFileA(textPath);
        if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
            // The handle stays the clipboard's property: it is locked to read and unlocked again,
            // but not freed, and it must not be used after CloseClipboard.
            HANDLE h = GetClipboardData(CF_UNICODETEXT);
            if (!h) {
                rc = Fail("GetClipboardData(CF_UNICODETEXT)");
            } else {
                // The search for the NUL is bounded by the size of the block, so text without a
                // terminator does not lead the read past its end.
                const wchar_t* w = static_cast<const wchar_t*>(GlobalLock(h));
                // Up to the first NUL, as every reader of CF_UNICODETEXT sees it.
                const int n = static_cast<int>(wcsnlen(w, GlobalSize(h) / sizeof(wchar_t)));
                if (!WriteFileBytes(textPath, ToUtf8(w, n))) rc = Fail("cannot write the text file");
                GlobalUnlock(h);
            }
        }
    }
    CloseClipboard();
    DestroyWindow(owner);
    return rc;
}

int WaitChange(const char* seqText, DWORD ms) {
    const DWORD seq = std::strtoul(seqText, nullptr, 10);
    // Tests for a different number, not a larger one. If the clipboard changed before this run
    // began, the first try succeeds.
    if (!WaitFor(ms, [&] { return GetClipboardSequenceNumber() != seq; })) {
        std::fprintf(stderr, "driver: the clipboard did not change within %lu ms\n", ms);
        return 1;
    }
    std::printf("seq %lu\n", GetClipboardSequenceNumber());
    return 0;
}

std::vector<HWND> ProgramWindows() {
    std::vector<HWND> found;
    // Each found window is passed back in as the place to go on from. Hidden windows are found as
    // well, which matters because the program's are hidden.
    for (HWND w = FindWindowExW(nullptr, nullptr, kTrayClass, nullptr); w;
         w = FindWindowExW(nullptr, w, kTrayClass, nullptr))
        found.push_back(w);
    return found;
}

std::vector<HWND> TrayIcons() {
    std::vector<HWND> icons;
    HWND tray = FindWindowW(kStandaloneTrayClass, nullptr);
    // No tray window, or a hidden one, counts as zero icons and not as an error, so that Tray can
    // wait for 0.
    if (!tray || !IsWindowVisible(tray)) return icons;
    // GetWindow follows the stacking order, which need not be the order on the screen; Tray and
    // Tips sort by the left edge for that reason.
    for (HWND w = GetWindow(tray, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) icons.push_back(w);
    return icons;
}

// Waits until what has been queued for the program has been handled. A
// message sent to another thread is handled when that thread next looks at
// its queue, before any posted message. SendInput queues WM_HOTKEY at once
// and the program posts itself a WM_COMMAND for it, so the third of three
// sends in a row comes back only after that command has run. The icons go
// first: a click on one reaches the program through the process that shows
// the icons.
bool Settle(DWORD ms) {
    // One time limit covers all windows and all rounds: with ms = 1000 and 300 ms used, the next
    // send may take 700.
    const DWORD start = GetTickCount();
    std::vector<HWND> windows = TrayIcons();
    for (HWND w : ProgramWindows()) windows.push_back(w);
    for (HWND w : windows) {
        for (int i = 0; i < 3; ++i) {
            const DWORD used = GetTickCount() - start;
            DWORD_PTR result;
            // The used-up case is tested first because ms - used is unsigned and would otherwise
            // wrap to a very long timeout. WM_NULL asks nothing of the window; what counts is that
            // the send came back.
            if (used >= ms || !SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, ms - used, &result))
                return false;
        }
    }
    return true;
}

int Sync(DWORD ms) {
    // Settle has nothing to wait for when no copy runs and would report success, so that case is
    // turned into a failure first.
    if (ProgramWindows().empty()) return Fail("no window of class TTWin32TrayApp123");
    return Settle(ms) ? 0 : Fail("the program did not answer in time");
}

INPUT Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

int HotKey(const char* keyText, DWORD ms, bool change) {
    // The virtual key codes of letters and digits are their upper-case ASCII codes, so "k" becomes
    // 0x4B. The cast to unsigned char is needed because toupper is undefined for negative values.
    if (std::strlen(keyText) != 1) return Usage();
    const WORD vk = static_cast<WORD>(std::toupper(static_cast<unsigned char>(keyText[0])));
    if (ProgramWindows().empty()) return Fail("no window of class TTWin32TrayApp123");
    // Pressed from the modifiers inward and released in reverse, so that no key stays down for the
    // next command.
    INPUT keys[] = {Key(VK_CONTROL, false), Key(VK_MENU, false), Key(vk, false),
                    Key(vk, true),          Key(VK_MENU, true),  Key(VK_CONTROL, true)};
    // Taken before the keys are sent: a fast program could change the clipboard before a later
    // reading, and the wait would then miss it.
    const DWORD seq = GetClipboardSequenceNumber();
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (SendInput(6, keys, sizeof(INPUT)) != 6) return Fail("SendInput");
    if (change && !WaitFor(ms, [&] { return GetClipboardSequenceNumber() != seq; })) {
        // Says why nothing changed. With a window holding the clipboard open, its process ID is
        // printed; otherwise holder stays 0 and the message shows the sequence number that did not
        // move.
        DWORD holder = 0;
        if (HWND open = GetOpenClipboardWindow()) GetWindowThreadProcessId(open, &holder);
        std::fprintf(stderr, "driver: the clipboard did not change within %lu ms (%s %lu)\n", ms,
                     holder ? "held open by process" : "open by no window; sequence", holder ? holder : seq);
        return 1;
    }
    // Needed after the clipboard wait too, since the sequence number can move while the command is
    // still at work. Each of the two waits gets the full ms, so together they may take twice that.
    if (!Settle(ms)) return Fail("the program did not answer in time");
    QueryPerformanceCounter(&t1);
    // Ticks to milliseconds: 250 000 ticks at 10 000 000 a second are 25.0 ms. With --change the
    // figure also holds up to a few milliseconds of polling.
    std::printf("ms %.1f\n", 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                                 static_cast<double>(freq.QuadPart));
    return 0;
}

int Find() {
    const std::vector<HWND> windows = ProgramWindows();
    for (HWND w : windows) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // Window handles have 32 significant bits even in a 64-bit process, so unsigned long holds
        // them.
        std::printf("%lu %lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w)), pid);
    }
    // The exit code alone tells a script whether a copy is running; with none, nothing is printed.
    return windows.empty() ? 1 : 0;
}

HWND VisibleWindow(const std::wstring& cls, const wchar_t* title) {
    // A null title matches any window of the class. A hidden match does not end the search: it
    // goes on behind that window.
    for (HWND w = FindWindowExW(nullptr, nullptr, cls.c_str(), title); w;
         w = FindWindowExW(nullptr, w, cls.c_str(), title))
        if (IsWindowVisible(w)) return w;
    return nullptr;
}

void PrintWindow(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    RECT r{};
    GetWindowRect(w, &r);
    // Screen coordinates, with the far edges turned into sizes: left 100 and right 420 print as
    // 100 and a width of 320.
    std::printf("%lu %lu %ld %ld %ld %ld\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w)),
                pid, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int WaitWindow(const char* clsText, DWORD ms, bool gone) {
    const std::wstring cls = Widen(clsText);
    HWND w = nullptr;
    // The inner comparison is true when no window was found. It must equal gone, so the wait ends
    // on a window without --gone and on its absence with it. On success w is therefore null
    // exactly in the --gone case, and nothing is printed then.
    if (!WaitFor(ms, [&] { return ((w = VisibleWindow(cls, nullptr)) == nullptr) == gone; })) {
        std::fprintf(stderr, "driver: %s window of class %s after %lu ms\n", gone ? "still a" : "no",
                     clsText, ms);
        return 1;
    }
    if (w) PrintWindow(w);
    return 0;
}

HWND WaitBox(const char* caption, DWORD ms) {
    const std::wstring title = Widen(caption);
    HWND box = nullptr;
    // The result of the wait is not needed: box holds what the last try found, null after a
    // timeout. The message is printed here, so callers just return 1.
    WaitFor(ms, [&] { return (box = VisibleWindow(kMessageBoxClass, title.c_str())) != nullptr; });
    if (!box) std::fprintf(stderr, "driver: no message box \"%s\" within %lu ms\n", caption, ms);
    return box;
}

int Box(const char* caption, DWORD ms, const char* textPath) {
    HWND box = WaitBox(caption, ms);
    if (!box) return 1;
    PrintWindow(box);
    if (!textPath) return 0;
    HWND text = GetDlgItem(box, kMessageBoxTextId);
    if (!text) return Fail("the message box has no text control");
    DWORD_PTR len = 0;
    // The control belongs to another process, and GetWindowText does not fetch a control's text
    // from there; the messages do. The timeout keeps a hung box from hanging the driver.
    if (!SendMessageTimeoutW(text, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, ms, &len))
        return Fail("WM_GETTEXTLENGTH");
    // WM_GETTEXT counts the NUL in the size it is given but not in its result: 12 characters need
    // a buffer of 13 and give got = 12.
    std::wstring w(len + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(text, WM_GETTEXT, w.size(), reinterpret_cast<LPARAM>(&w[0]), SMTO_NORMAL,
                             ms, &got))
        return Fail("WM_GETTEXT");
    return WriteFileBytes(textPath, ToUtf8(w.c_str(), static_cast<int>(got))) ? 0
                                                                              : Fail("cannot write the text file");
}

int Ok(const char* caption, DWORD ms) {
    HWND box = WaitBox(caption, ms);
    if (!box) return 1;
    HWND ok = GetDlgItem(box, IDOK);
    if (!ok) return Fail("the message box has no OK button");
    // BM_CLICK ends the box's modal loop; the box may be gone before the
    // send returns, so its result says nothing: watch the window instead.
    DWORD_PTR result;
    SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_NORMAL, ms, &result);
    // A box that is hidden but not yet destroyed counts as closed.
    if (!WaitFor(ms, [&] { return !IsWindow(box) || !IsWindowVisible(box); })) {
        std::fprintf(stderr, "driver: message box \"%s\" still open after %lu ms\n", caption, ms);
        return 1;
    }
    return 0;
}

// Another program holding the clipboard. Under Wine OpenClipboard(NULL)
// does not keep others out; opening it for a window does.
int Hold(DWORD ms, const char* release) {
    HWND owner = OwnWindow();
    if (!owner) return Fail("CreateWindowEx");
    if (!OpenClipboardBounded(owner)) return Fail("OpenClipboard");
    std::printf("held\n");
    // Output to a pipe is buffered, and without the flush a script waiting for "held" would not
    // see it until the driver ends.
    std::fflush(stdout);
    // The release file signals by existing; its content is not read. The clipboard is closed after
    // a timeout too, and only the output and exit code differ.
    const bool released = WaitFor(ms, [&] { return GetFileAttributesA(release) != INVALID_FILE_ATTRIBUTES; });
    CloseClipboard();
    DestroyWindow(owner);
    std::printf(released ? "released\n" : "timed out\n");
    return released ? 0 : 1;
}

int Tray(const char* countText, DWORD ms) {
    const size_t want = std::strtoul(countText, nullptr, 10);
    std::vector<HWND> icons;
    // The count must match exactly, so 0 waits for the last icon to go, and one icon too many is
    // also a failure.
    if (!WaitFor(ms, [&] { return (icons = TrayIcons()).size() == want; })) {
        std::fprintf(stderr, "driver: the notification area shows %u icons, not %u, after %lu ms\n",
                     static_cast<unsigned>(icons.size()), static_cast<unsigned>(want), ms);
        return 1;
    }
    std::vector<RECT> rects;
    for (HWND w : icons) {
        RECT r{};
        GetWindowRect(w, &r);
        rects.push_back(r);
    }
    // Left to right, the same order as in Tips, so that the lines of both commands belong
    // together.
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
    for (const RECT& r : rects)
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
}

// The tooltips of the icons belong to the process that shows them, and
// TTM_ENUMTOOLSW writes into that process's memory: the record and a buffer
// for the text are placed there and read back.
int Tips() {
    struct Tip {
        LONG x;
        std::string text;
    };
    std::vector<Tip> tips;
    for (HWND icon : TrayIcons()) {
        DWORD pid = 0;
        GetWindowThreadProcessId(icon, &pid);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (!process) return Fail("OpenProcess");
        const SIZE_T textBytes = 4096;
        // One block in the other process: the record at its start and the text right behind it, at
        // remote + sizeof(TTTOOLINFOW).
        char* remote = static_cast<char*>(
            VirtualAllocEx(process, nullptr, sizeof(TTTOOLINFOW) + textBytes, MEM_COMMIT, PAGE_READWRITE));
        if (!remote) {
            CloseHandle(process);
            return Fail("VirtualAllocEx");
        }
        std::wstring text;
        for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip && text.empty();
             tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
            // i numbers the tools of one tooltip window. TTM_ENUMTOOLSW answers 0 past the last,
            // which ends the loop, as does a failed write or a timeout; the search then goes on
            // with the next tooltip window.
            for (WPARAM i = 0;; ++i) {
                TTTOOLINFOW info{};
                // The size the record had before its last field was added, which older versions of
                // the common controls accept as well.
                info.cbSize = TTTOOLINFOW_V1_SIZE;
                // An address in the other process, meaningless in this one. The text is therefore
                // fetched with ReadProcessMemory and not through this pointer.
                info.lpszText = reinterpret_cast<LPWSTR>(remote + sizeof info);
                // Written over the remote text before each request, so that nothing of the
                // previous tool's text is left behind.
                std::vector<wchar_t> buf(textBytes / sizeof(wchar_t), L'\0');
                DWORD_PTR found = 0;
                if (!WriteProcessMemory(process, remote, &info, sizeof info, nullptr) ||
                    !WriteProcessMemory(process, remote + sizeof info, buf.data(), textBytes, nullptr) ||
                    !SendMessageTimeoutW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(remote),
                                         SMTO_NORMAL, 5000, &found) ||
                    !found)
                    break;
                ReadProcessMemory(process, remote, &info, sizeof info, nullptr);
                // A tool may name the icon's window either as its owner or, when it is identified
                // by a window, in uId. Both are accepted.
                if (info.hwnd != icon && reinterpret_cast<HWND>(info.uId) != icon) continue;
                // Reads one unit less than the buffer holds, 2047 of 2048, so the last stays 0 and
                // ends the string even when the text fills the block.
                ReadProcessMemory(process, remote + sizeof info, buf.data(), textBytes - sizeof(wchar_t), nullptr);
                text = buf.data();
                break;
            }
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        RECT r{};
        GetWindowRect(icon, &r);
        // An icon without a matching tool is kept with empty text, so there is still one line per
        // icon.
        tips.push_back({r.left, ToUtf8(text.c_str(), static_cast<int>(text.size()))});
    }
    if (tips.empty()) return Fail("no icon in the notification area");
    std::sort(tips.begin(), tips.end(), [](const Tip& a, const Tip& b) { return a.x < b.x; });
    for (const Tip& t : tips) std::printf("%ld %s\n", t.x, t.text.c_str());
    return 0;
}

// A shell that restarts forgets every icon, then announces TaskbarCreated.
int ForgetIcons(const char* idText) {
    const std::vector<HWND> windows = ProgramWindows();
    if (windows.empty()) return Fail("no window of class TTWin32TrayApp123");
    for (HWND w : windows) {
        NOTIFYICONDATAW icon{};
        // The shell knows an icon by its window and ID together. NIM_DELETE needs no later field,
        // so the oldest size of the record is enough.
        icon.cbSize = NOTIFYICONDATAW_V1_SIZE;
        icon.hWnd = w;
        icon.uID = std::strtoul(idText, nullptr, 10);
        if (!Shell_NotifyIconW(NIM_DELETE, &icon)) return Fail("Shell_NotifyIcon(NIM_DELETE)");
    }
    return 0;
}

int TaskbarCreated(DWORD ms) {
    // Registering the same string gives the same message number in every process of the session,
    // so this is the number the program gets when it registers the name.
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    for (HWND w : ProgramWindows())
        if (!PostMessageW(w, created, 0, 0)) return Fail("PostMessage(TaskbarCreated)");
    return Settle(ms) ? 0 : Fail("the program did not answer in time");
}

// The least a hot key's command must do, timed: take the UTF-16 text, put
// the same text back. The yardstick for the program's own time.
int GetSet() {
    HWND owner = OwnWindow();
    if (!owner) return Fail("CreateWindowEx");
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    // The clock covers opening, copying, putting back and closing. Creating and destroying the
    // window and printing stay outside it.
    QueryPerformanceCounter(&t0);
    if (!OpenClipboardBounded(owner)) return Fail("OpenClipboard");
    int rc = 0;
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const auto* text = h ? static_cast<const wchar_t*>(GlobalLock(h)) : nullptr;
    if (!text) {
        rc = Fail("no UTF-16 text on the clipboard");
    } else {
        const size_t n = wcsnlen(text, GlobalSize(h) / sizeof(wchar_t));
        // A block of our own is needed because EmptyClipboard below frees the one that h refers
        // to. The copy is cut at the first NUL and gets a new one: n units take (n + 1) * 2 bytes.
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(wchar_t));
        auto* to = copy ? static_cast<wchar_t*>(GlobalLock(copy)) : nullptr;
        if (!to) {
            rc = Fail("GlobalAlloc");
        } else {
            std::memcpy(to, text, n * sizeof(wchar_t));
            to[n] = L'\0';
            GlobalUnlock(copy);
        }
        GlobalUnlock(h);
        // Runs only with a finished copy, so a failed allocation leaves the clipboard's content
        // alone. After success the system owns the copy.
        if (rc == 0 && (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, copy))) rc = Fail("SetClipboardData");
    }
    CloseClipboard();
    QueryPerformanceCounter(&t1);
    DestroyWindow(owner);
    if (rc == 0)
        std::printf("ms %.1f\n", 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                                     static_cast<double>(freq.QuadPart));
    return rc;
}

// Every copy's Exit command, as its menu sends it; then until none is left.
int Exit(DWORD ms) {
    // ID_EXIT comes from resource.h and must be the number the program's menu uses. The message is
    // posted, so a copy that is busy does not hold up the others.
    for (HWND w : ProgramWindows())
        if (!PostMessageW(w, WM_COMMAND, ID_EXIT, 0)) return Fail("PostMessage(WM_COMMAND)");
    // Looks the windows up afresh on each try. It waits for them to go, not for the processes to
    // end, and succeeds at once when no copy runs.
    return WaitFor(ms, [] { return ProgramWindows().empty(); }) ? 0 : Fail("a copy is still running");
}

// A visible window or control, of any program, whose text is `text`.
struct TextSearch {
    // Borrowed from ShowsText, whose call to EnumWindows returns only after the last callback, so
    // it outlives the search.
    const std::wstring* text;
    bool found;
};

BOOL CALLBACK MatchText(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<TextSearch*>(p);
    wchar_t buf[512];
    const int n = GetWindowTextW(w, buf, 512);
    // The whole text must be equal, not just its beginning. The buffer holds 511 units and a NUL,
    // so a longer text on the screen is cut before it is compared.
    if (IsWindowVisible(w) && s->text->compare(0, std::wstring::npos, buf, n) == 0) s->found = true;
    return !s->found;
}

BOOL CALLBACK MatchTextWithin(HWND w, LPARAM p) {
    // Visits children of children too, at any depth. The return value below stops the walk over
    // the top-level windows once a match is found.
    EnumChildWindows(w, MatchText, p);
    return !reinterpret_cast<TextSearch*>(p)->found;
}

bool ShowsText(const std::wstring& text) {
    TextSearch search{&text, false};
    EnumWindows(MatchTextWithin, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text comes from the wide command line: the 8-bit argv has it in the
// ANSI code page, which cannot hold Cyrillic here.
int WaitText(DWORD ms, bool gone) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return Fail("CommandLineToArgvW");
    // Index 2 is TEXT, after the program name and the command. It is copied because LocalFree
    // releases the strings together with the array.
    const std::wstring text = argv[2];
    LocalFree(argv);
    if (WaitFor(ms, [&] { return ShowsText(text) != gone; })) return 0;
    std::fprintf(stderr, "driver: '%s' is %s after %lu ms\n", ToUtf8(text.c_str(), static_cast<int>(text.size())).c_str(),
                 gone ? "still shown" : "not shown", ms);
    return 1;
}

// What the shell reads from a .lnk file, through its own interface.
int Shortcut(const char* path) {
    if (FAILED(CoInitialize(nullptr))) return Fail("CoInitialize");
    // Both start as null so that the releases at the end suit every path, whichever step failed.
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    int rc = 0;
    // Empty from the start, so a part the link does not have prints as an empty value and the
    // three lines keep their places.
    wchar_t target[MAX_PATH] = L"", args[1024] = L"", icon[MAX_PATH] = L"";
    int iconIndex = 0;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        rc = Fail("CoCreateInstance(ShellLink)");
    } else if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
               FAILED(file->Load(Widen(path).c_str(), STGM_READ))) {
        rc = Fail("cannot load the shortcut");
    } else {
        link->GetPath(target, MAX_PATH, nullptr, 0);
        link->GetArguments(args, 1024);
        link->GetIconLocation(icon, MAX_PATH, &iconIndex);
        std::printf("target %s\nargs %s\nicon %s,%d\n", ToUtf8(target, lstrlenW(target)).c_str(),
                    ToUtf8(args, lstrlenW(args)).c_str(), ToUtf8(icon, lstrlenW(icon)).c_str(), iconIndex);
    }
    // The interfaces are released before CoUninitialize, which may unload the library that holds
    // their code.
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return rc;
}

// A hung copy, as far as a setup program can tell: the class is Lunora's,
// but the Exit command does nothing.
LRESULT CALLBACK StubbornProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Covers every menu command, Exit among them. Other messages get the default handling, so the
    // window still answers WM_NULL and Settle does not time out on it.
    if (m == WM_COMMAND) return 0;
    return DefWindowProcW(w, m, wp, lp);
}

int Stubborn(DWORD ms, const char* release) {
    WNDCLASSW c{};
    c.lpfnWndProc = StubbornProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = kTrayClass;
    // A class registered this way belongs to this process, so it does not clash with a running
    // copy that uses the same name.
    if (!RegisterClassW(&c)) return Fail("RegisterClass");
    // Created without WS_VISIBLE, so it is hidden like the program's own window and still found by
    // class.
    HWND w = CreateWindowExW(0, kTrayClass, nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                             c.hInstance, nullptr);
    if (!w) return Fail("CreateWindowEx");
    std::printf("up\n");
    std::fflush(stdout);
    // WaitFor also pumps messages, which is what lets the window receive the Exit command and
    // ignore it.
    const bool released = WaitFor(ms, [&] { return GetFileAttributesA(release) != INVALID_FILE_ATTRIBUTES; });
    DestroyWindow(w);
    return released ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Results go to the Linux side byte for byte: no CR before LF.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    // n counts the arguments after the command and a points at the first of them. The conditions
    // below test n before they touch a[i], and the order matters.
    const int n = argc - 2;
    char** a = argv + 2;
    // Text that is not a number gives 0, which leaves a wait with a single try.
    auto ms = [&](int i) { return static_cast<DWORD>(std::strtoul(a[i], nullptr, 10)); };
    if (cmd == "set-text" && (n == 1 || (n == 2 && std::strcmp(a[1], "--dib") == 0)))
        return SetText(a[0], n == 2);
    if (cmd == "set-ansi" && (n == 1 || n == 2)) return SetAnsi(a[0], n == 2 ? a[1] : nullptr);
    if (cmd == "set-bitmap" && n == 0) return SetClipboard({Dib()});
    if (cmd == "empty" && n == 0) return Empty();
    if (cmd == "state" && n <= 1) return State(n == 1 ? a[0] : nullptr);
    if (cmd == "wait-change" && n == 2) return WaitChange(a[0], ms(1));
    if (cmd == "hotkey" && (n == 2 || (n == 3 && std::strcmp(a[2], "--change") == 0)))
        return HotKey(a[0], ms(1), n == 3);
    if (cmd == "sync" && n == 1) return Sync(ms(0));
    if (cmd == "find" && n == 0) return Find();
    if (cmd == "wait-window" && (n == 2 || (n == 3 && std::strcmp(a[2], "--gone") == 0)))
        return WaitWindow(a[0], ms(1), n == 3);
    if (cmd == "box" && (n == 2 || n == 3)) return Box(a[0], ms(1), n == 3 ? a[2] : nullptr);
    if (cmd == "ok" && n == 2) return Ok(a[0], ms(1));
    if (cmd == "hold" && n == 2) return Hold(ms(0), a[1]);
    if (cmd == "tray" && n == 2) return Tray(a[0], ms(1));
    if (cmd == "tips" && n == 0) return Tips();
    if (cmd == "forget-icons" && n == 1) return ForgetIcons(a[0]);
    if (cmd == "taskbar-created" && n == 1) return TaskbarCreated(ms(0));
    if (cmd == "wait-text" && (n == 2 || (n == 3 && std::strcmp(a[2], "--gone") == 0)))
        return WaitText(ms(1), n == 3);
    if (cmd == "get-set" && n == 0) return GetSet();
    if (cmd == "exit" && n == 1) return Exit(ms(0));
    if (cmd == "shortcut" && n == 1) return Shortcut(a[0]);
    if (cmd == "stubborn" && n == 2) return Stubborn(ms(0), a[1]);
    // Reached by an unknown command and also by a known one with a wrong number of arguments or a
    // misspelt option.
    return Usage();
}
