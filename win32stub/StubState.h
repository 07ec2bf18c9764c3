// The stand-in's state, shared by its sources and by nothing else: one
// process's clipboard, memory objects, windows, queue and shell.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Win32StubControl.h"

namespace stub::detail {

// Bytes after each object we allocate, filled with a pattern: a read past
// the end sees no NUL, and a write past it is caught when the object is freed.
inline constexpr size_t kSlack = 16;
inline constexpr unsigned char kSlackByte = 0xA5;
inline constexpr unsigned char kUndefinedByte = 0xCD;  // GlobalAlloc's contents

struct Object {
    std::unique_ptr<unsigned char[]> storage;  // null for a caller's memory
    unsigned char* bytes = nullptr;
    size_t size = 0;
    UINT flags = 0;
    int locks = 0;
    bool freed = false;
    bool clipboard = false;  // the clipboard owns it
    bool fromProgram = false;  // made by GlobalAlloc
};

struct Window {
    WNDPROC proc = nullptr;
    bool alive = false;
};

struct HotKey {
    HWND window;
    int id;
    UINT modifiers;
    UINT key;
};

struct ShownIcon {
    std::string tip;
    UINT callbackMessage = 0;  // 0: none asked for
};

struct Resource {
    bool destroyed = false;
    bool menu = false;
    uintptr_t subMenu = 0;  // a menu's popup at position 0
};

struct State {
    std::vector<Call> calls;
    std::vector<std::string> violations;
    std::function<void(const Call&)> callHook;
    bool inHook = false;

    // Memory: handle value -> object. Handles are never reused before Reset.
    std::map<uintptr_t, Object> objects;
    uintptr_t nextObject = 0x10000;
    int allocCalls = 0;
    int failAllocAt = 0;
    int lockCalls = 0;
    int failLockAt = 0;

    // Clipboard.
    std::map<UINT, uintptr_t> formats;
    HWND owner = nullptr;
    bool open = false;
    HWND openedBy = nullptr;
    bool heldByOther = false;
    bool failGet = false;
    std::map<UINT, int> refusals;
    int opens = 0;
    int closes = 0;

    // Windows and messages.
    std::vector<std::pair<std::string, WNDCLASSA>> classes;
    std::map<uintptr_t, Window> windows;
    uintptr_t nextWindow = 0x20000;
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    std::function<void()> idle;
    bool starved = false;
    int postFailures = 0;
    int failedPostsInARow = 0;
    bool failRegisterClass = false;
    std::set<int> failHotKeys;
    std::vector<HotKey> hotKeys;
    std::map<std::string, UINT> registeredMessages;
    POINT cursor{0, 0};
    UINT menuChoice = 0;
    LRESULT defResult = 0;
    long messagesTaken = 0;

    // Icons, cursors and menus: handle value -> resource; loads by key.
    std::map<uintptr_t, Resource> resources;
    std::map<std::tuple<bool, uintptr_t, uintptr_t>, uintptr_t> loaded;  // (cursor?, instance, name)
    uintptr_t nextResource = 0x30000;

    // The shell's icons by (window, id).
    std::map<std::pair<uintptr_t, UINT>, ShownIcon> icons;
};

State& S();

// Records a call and returns its index, so a result known later can be set.
size_t Record(std::string name, std::initializer_list<uintptr_t> args,
              std::vector<std::string> texts = {});
template <class R>
R Returns(size_t call, R result) {
    S().calls[call].result = Arg(result);
    return result;
}
void Violation(std::string what);

// Memory helpers for the clipboard's side.
Object* Find(HGLOBAL handle);  // a live object or null
HGLOBAL NewObject(size_t size, bool fromProgram);
void Release(uintptr_t handle);  // frees an object, checking its slack
void CheckSlack(const Object& o);  // a violation if something wrote past its end

}  // namespace stub::detail
