// The shell's notification area: the icons it shows, by window and id, and
// a copy of every record it was given.
#include <cstring>

#include "StubState.h"

namespace {

// The first-version block, the only one the tray program sends.
constexpr DWORD kBlockSize = 88;

}  // namespace

using namespace stub::detail;
using stub::Arg;

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    // A copy of the bytes: the caller's record need only start with the block.
    NOTIFYICONDATAA r;
    std::memcpy(&r, data, sizeof r);
    const bool terminated = std::memchr(r.szTip, 0, sizeof r.szTip) != nullptr;
    const std::string tip = terminated ? std::string(r.szTip) : std::string(r.szTip, sizeof r.szTip);
    const size_t call = Record("Shell_NotifyIconA",
                               {message, r.cbSize, Arg(r.hWnd), r.uID, r.uFlags,
                                r.uCallbackMessage, Arg(r.hIcon)},
                               {tip});
    if (!terminated) Violation("Shell_NotifyIconA with a tip that has no NUL in its 64 bytes");
    if (r.cbSize != kBlockSize) {
        Violation("Shell_NotifyIconA with a cbSize other than the first-version block's");
        return Returns(call, FALSE);
    }
    const auto key = std::make_pair(Arg(r.hWnd), r.uID);
    auto it = S().icons.find(key);
    switch (message) {
    case NIM_ADD:
        if (it != S().icons.end()) return Returns(call, FALSE);
        S().icons[key].tip = (r.uFlags & NIF_TIP) ? tip : std::string();
        S().icons[key].callbackMessage = (r.uFlags & NIF_MESSAGE) ? r.uCallbackMessage : 0;
        return Returns(call, TRUE);
    case NIM_MODIFY:
        if (it == S().icons.end()) return Returns(call, FALSE);
        if (r.uFlags & NIF_TIP) it->second.tip = tip;
        if (r.uFlags & NIF_MESSAGE) it->second.callbackMessage = r.uCallbackMessage;
        return Returns(call, TRUE);
    case NIM_DELETE:
        if (it == S().icons.end()) return Returns(call, FALSE);
        S().icons.erase(it);
        return Returns(call, TRUE);
    default:
        Violation("Shell_NotifyIconA with an unknown message");
        return Returns(call, FALSE);
    }
}
