// The stand-in's one state, shared by its sources and by nothing else: one
// process's clipboard, memory objects and recorded calls.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>

#include "Win32StubControl.h"

namespace stub::detail {

// Bytes after each object we allocate, filled with a pattern: a read past
// the end sees no NUL, and a write past it is caught when the object is freed.
inline constexpr size_t kSlack = 16;
inline constexpr unsigned char kSlackByte = 0xA5;
inline constexpr unsigned char kUndefinedByte = 0xCD;  // GlobalAlloc's contents
inline constexpr unsigned char kMovedByte = 0xDD;      // where a moved object was

struct Object {
    std::unique_ptr<unsigned char[]> storage;  // null for a caller's memory
    unsigned char* bytes = nullptr;
    size_t size = 0;
    UINT flags = GMEM_MOVEABLE;
    int locks = 0;
    bool freed = false;
    bool clipboard = false;    // the clipboard owns it
    bool fromProgram = false;  // made by GlobalAlloc
};

struct State {
    std::vector<std::string> violations;

    // Memory: handle value -> object. Handles are never reused before Reset.
    std::map<uintptr_t, Object> objects;
    // Where movable objects were before they moved, kept (filled with
    // kMovedByte) until Reset, so a stale pointer reads junk, not freed memory.
    std::vector<std::unique_ptr<unsigned char[]>> moved;
    uintptr_t nextObject = 0x10000;
    int allocCalls = 0;
    int failAllocAt = 0;
    int lockCalls = 0;
    int failLockAt = 0;
    bool struck = false;  // an armed failure has happened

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

    // Windows and the shell: only what the calls were given.
    std::vector<Call> calls;
    std::map<std::string, WNDPROC> classes;  // registered, by name
    std::map<std::tuple<std::string, uintptr_t, uintptr_t>, size_t> handles;  // made-up handles by call
    POINT cursor{0, 0};
    bool failRegisterClass = false;
    std::set<int> failHotKeys;
    int postFailures = 0;
};

State& S();
void Violation(std::string what);

// A handle, pointer or number as a map key.
template <class T>
uintptr_t Arg(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<uintptr_t>(value);
    } else {
        return static_cast<uintptr_t>(value);
    }
}

// Memory helpers for the clipboard's side.
Object* Find(HGLOBAL handle);  // a live object or null
HGLOBAL AddObject(Object o);
HGLOBAL NewObject(size_t size, bool fromProgram);
void Release(uintptr_t handle);    // frees an object, checking its slack
void CheckSlack(const Object& o);  // a violation if something wrote past its end

}  // namespace stub::detail
