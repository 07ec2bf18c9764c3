// Movable global memory objects: sizes, lock counts, ownership, and a
// guard after each object.
#include <cstring>

#include "StubState.h"

namespace stub {
namespace detail {

namespace {

uintptr_t Handle(HGLOBAL h) { return reinterpret_cast<uintptr_t>(h); }

// Every use of a handle goes through here: unknown, freed and (while the
// clipboard is not open) clipboard handles are misuse.
Object* Use(const char* function, HGLOBAL h) {
    auto it = S().objects.find(Handle(h));
    if (it == S().objects.end()) {
        Violation(std::string(function) + " on a handle that is no memory object");
        return nullptr;
    }
    Object& o = it->second;
    if (o.freed) {
        Violation(std::string(function) + " on a freed object");
        return nullptr;
    }
    if (o.clipboard && !S().open) {
        Violation(std::string(function) + " on the clipboard's object while the clipboard is closed");
        return nullptr;
    }
    return &o;
}

}  // namespace

void CheckSlack(const Object& o) {
    if (!o.storage) return;
    for (size_t i = 0; i < kSlack; ++i) {
        if (o.bytes[o.size + i] != kSlackByte) {
            Violation("something wrote past the end of a memory object");
            return;
        }
    }
}

Object* Find(HGLOBAL handle) {
    auto it = S().objects.find(Handle(handle));
    if (it == S().objects.end() || it->second.freed) return nullptr;
    return &it->second;
}

HGLOBAL NewObject(size_t size, bool fromProgram) {
    Object o;
    o.storage.reset(new unsigned char[size + kSlack]);
    o.bytes = o.storage.get();
    o.size = size;
    o.flags = GMEM_MOVEABLE;
    o.fromProgram = fromProgram;
    std::memset(o.bytes, kUndefinedByte, size);
    std::memset(o.bytes + size, kSlackByte, kSlack);
    const uintptr_t h = S().nextObject;
    S().nextObject += 0x10;
    S().objects.emplace(h, std::move(o));
    return reinterpret_cast<HGLOBAL>(h);
}

void Release(uintptr_t handle) {
    Object& o = S().objects.at(handle);
    CheckSlack(o);
    o.storage.reset();
    o.bytes = nullptr;
    o.freed = true;
    o.clipboard = false;
}

}  // namespace detail

using namespace detail;

void FailGlobalAlloc(int nth) {
    S().failAllocAt = nth > 0 ? S().allocCalls + nth : 0;
}

void FailGlobalLock(int nth) {
    S().failLockAt = nth > 0 ? S().lockCalls + nth : 0;
}

size_t LiveObjects() {
    size_t n = 0;
    for (const auto& [h, o] : S().objects) {
        if (o.fromProgram && !o.freed && !o.clipboard) ++n;
    }
    return n;
}

}  // namespace stub

using namespace stub::detail;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    const size_t call = Record("GlobalAlloc", {flags, bytes});
    const bool armed = ++S().allocCalls == S().failAllocAt;
    if (armed || bytes > stub::kMaxObject) return Returns(call, HGLOBAL{nullptr});
    HGLOBAL h = NewObject(bytes, true);
    S().objects.at(reinterpret_cast<uintptr_t>(h)).flags = flags;
    return Returns(call, h);
}

LPVOID GlobalLock(HGLOBAL memory) {
    const size_t call = Record("GlobalLock", {stub::Arg(memory)});
    const bool armed = ++S().lockCalls == S().failLockAt;
    Object* o = Use("GlobalLock", memory);
    if (!o || armed) return Returns(call, LPVOID{nullptr});
    ++o->locks;
    return Returns(call, static_cast<LPVOID>(o->bytes));
}

BOOL GlobalUnlock(HGLOBAL memory) {
    const size_t call = Record("GlobalUnlock", {stub::Arg(memory)});
    Object* o = Use("GlobalUnlock", memory);
    if (!o) return Returns(call, FALSE);
    if (o->locks == 0) {
        Violation("GlobalUnlock on an object that is not locked");
        return Returns(call, FALSE);
    }
    --o->locks;
    return Returns(call, o->locks > 0 ? TRUE : FALSE);
}

SIZE_T GlobalSize(HGLOBAL memory) {
    const size_t call = Record("GlobalSize", {stub::Arg(memory)});
    Object* o = Use("GlobalSize", memory);
    return Returns(call, o ? o->size : SIZE_T{0});
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    const size_t call = Record("GlobalFree", {stub::Arg(memory)});
    auto it = S().objects.find(reinterpret_cast<uintptr_t>(memory));
    if (it == S().objects.end() || it->second.freed) {
        Violation("GlobalFree on a handle that is no live memory object");
        return Returns(call, memory);
    }
    if (it->second.clipboard) {
        Violation("GlobalFree on an object the clipboard owns");
        return Returns(call, memory);
    }
    if (it->second.locks > 0) Violation("GlobalFree on a locked object");
    Release(it->first);
    return Returns(call, HGLOBAL{nullptr});
}
