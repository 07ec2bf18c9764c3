// Movable global memory, for the tray tests and the clipboard fuzz target,
// which run the conversion commands against it: sizes, lock counts,
// ownership and a guard after each object, so that a use after the clipboard
// closed, a double free or a write past the end is reported, and the nth
// GlobalAlloc or GlobalLock can be made to fail. A movable object moves each
// time its last lock ends, as Windows may move it then: a pointer kept past
// GlobalUnlock reads junk. Also the one state's reset.
#include <algorithm>
#include <cstring>

#include "StubState.h"

namespace stub {
namespace detail {

State& S() {
    static State state;
    return state;
}

void Violation(std::string what) { S().violations.push_back(std::move(what)); }

namespace {

// Every use of a handle goes through here: unknown, freed and (while the
// clipboard is not open) clipboard handles are misuse.
Object* Use(const char* function, HGLOBAL h) {
    auto it = S().objects.find(Arg(h));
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

// The object's bytes (and slack) to a new place; the old one is filled
// with junk.
void Move(Object& o) {
    if (!o.storage || !(o.flags & GMEM_MOVEABLE)) return;
    std::unique_ptr<unsigned char[]> fresh(new unsigned char[o.size + kSlack]);
    std::memcpy(fresh.get(), o.bytes, o.size + kSlack);
    std::memset(o.bytes, kMovedByte, o.size + kSlack);
    S().moved.push_back(std::move(o.storage));
    o.storage = std::move(fresh);
    o.bytes = o.storage.get();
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
    auto it = S().objects.find(Arg(handle));
    if (it == S().objects.end() || it->second.freed) return nullptr;
    return &it->second;
}

HGLOBAL AddObject(Object o) {
    const uintptr_t h = S().nextObject;
    S().nextObject += 0x10;
    S().objects.emplace(h, std::move(o));
    return reinterpret_cast<HGLOBAL>(h);
}

HGLOBAL NewObject(size_t size, bool fromProgram) {
    Object o;
    o.storage.reset(new unsigned char[size + kSlack]);
    o.bytes = o.storage.get();
    o.size = size;
    o.fromProgram = fromProgram;
    std::memset(o.bytes, kUndefinedByte, size);
    std::memset(o.bytes + size, kSlackByte, kSlack);
    return AddObject(std::move(o));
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

void Reset() { S() = State{}; }

const std::vector<std::string>& Violations() { return S().violations; }

void FailGlobalAlloc(int nth) {
    S().failAllocAt = nth > 0 ? S().allocCalls + nth : 0;
    S().struck = false;
}

void FailGlobalLock(int nth) {
    S().failLockAt = nth > 0 ? S().lockCalls + nth : 0;
    S().struck = false;
}

bool FailureStruck() { return S().struck; }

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
    // The program is 32-bit: a size that needs more bits has wrapped there.
    if (bytes > 0xFFFFFFFF) Violation("GlobalAlloc with a size a 32-bit SIZE_T cannot hold");
    if (++S().allocCalls == S().failAllocAt) {
        S().struck = true;
        return nullptr;
    }
    if (bytes > stub::kMaxObject) return nullptr;
    HGLOBAL h = NewObject(bytes, true);
    Find(h)->flags = flags;
    return h;
}

LPVOID GlobalLock(HGLOBAL memory) {
    const bool armed = ++S().lockCalls == S().failLockAt;
    S().struck |= armed;
    Object* o = Use("GlobalLock", memory);
    if (!o || armed) return nullptr;
    ++o->locks;
    return o->bytes;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    Object* o = Use("GlobalUnlock", memory);
    if (!o) return FALSE;
    if (o->locks == 0) {
        Violation("GlobalUnlock on an object that is not locked");
        return FALSE;
    }
    --o->locks;
    if (o->locks > 0) return TRUE;
    Move(*o);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    Object* o = Use("GlobalSize", memory);
    return o ? o->size : 0;
}

// Only what the commands do: resize an unlocked object of theirs, keeping
// its handle; its bytes move, as Windows may move them.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    Object* o = Use("GlobalReAlloc", memory);
    if (!o) return nullptr;
    if (o->locks > 0) Violation("GlobalReAlloc on a locked object");
    if (o->clipboard) Violation("GlobalReAlloc on an object the clipboard owns");
    if (!(flags & GMEM_MOVEABLE) || !o->storage || bytes > stub::kMaxObject) return nullptr;
    CheckSlack(*o);
    std::unique_ptr<unsigned char[]> fresh(new unsigned char[bytes + kSlack]);
    std::memcpy(fresh.get(), o->bytes, std::min(bytes, o->size));
    if (bytes > o->size) std::memset(fresh.get() + o->size, kUndefinedByte, bytes - o->size);
    std::memset(fresh.get() + bytes, kSlackByte, kSlack);
    std::memset(o->bytes, kMovedByte, o->size + kSlack);
    S().moved.push_back(std::move(o->storage));
    o->storage = std::move(fresh);
    o->bytes = o->storage.get();
    o->size = bytes;
    return memory;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    Object* o = Find(memory);
    if (!o) {
        Violation("GlobalFree on a handle that is no live memory object");
        return memory;
    }
    if (o->clipboard) {
        Violation("GlobalFree on an object the clipboard owns");
        return memory;
    }
    if (o->locks > 0) Violation("GlobalFree on a locked object");
    Release(Arg(memory));
    return nullptr;
}
