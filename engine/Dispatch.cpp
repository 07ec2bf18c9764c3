// The kernel path: the processor's best, asked once, unless a test forces one.
#include <algorithm>
#include <atomic>
#include <string>

#include "Paths.h"
#include "Vector.h"

namespace {

KernelPath Best() {
#if LUNORA_X86_VECTOR
    __builtin_cpu_init();
    // libgcc's answer for AVX2 also checks that the OS saves the YMM state.
    // The AVX2 kernel counts bits with POPCNT, which every AVX2 processor has.
    if (LUNORA_AVX2_PATH && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        return KernelPath::Avx2;
    }
    if (__builtin_cpu_supports("sse4.1")) return KernelPath::Sse;
#elif LUNORA_WASM_VECTOR
    return KernelPath::Sse;  // the 16-unit kernel, on WebAssembly SIMD
#endif
    return KernelPath::Scalar;
}

KernelPath BestOnce() {
    // A function-local static is initialised once even when several threads make the first call.
    static const KernelPath best = Best();
    return best;
}

std::atomic<KernelPath> forced{KernelPath::Auto};

}  // namespace

// Relies on KernelPath's values rising from Scalar through Sse to Avx2, as does the clamp in
// ActiveKernelPath.
bool KernelPathSupported(KernelPath path) {
    return path == KernelPath::Auto || static_cast<int>(path) <= static_cast<int>(BestOnce());
}

// Relaxed order is enough because the flag publishes no other data.
void ForceKernelPath(KernelPath path) { forced.store(path, std::memory_order_relaxed); }

KernelPath ActiveKernelPath() {
    const KernelPath want = forced.load(std::memory_order_relaxed);
    const KernelPath best = BestOnce();
    // A forced path is a ceiling request, not a guarantee: Avx2 forced where Best gave Sse runs
    // Sse, while forced Scalar is honoured everywhere.
    if (want == KernelPath::Auto || static_cast<int>(want) > static_cast<int>(best)) return best;
    return want;
}

size_t TextLength(const char16_t* text) {
    switch (ActiveKernelPath()) {
    case KernelPath::Avx2: return TextLengthAvx2(text);
    case KernelPath::Sse: return TextLengthSse(text);
    default: return std::char_traits<char16_t>::length(text);
    }
}

// Returns the position just past the last unit written, from which VectorWalk goes on writing.
char16_t* CopyUnits(const char16_t* first, const char16_t* last, char16_t* out) {
    switch (ActiveKernelPath()) {
    case KernelPath::Avx2: return CopyUnitsAvx2(first, last, out);
    case KernelPath::Sse: return CopyUnitsSse(first, last, out);
    default: return std::copy(first, last, out);
    }
}

size_t UnitsOutside(const char16_t* text, char16_t lo, char16_t hi) {
    // The kernels take two ranges; the second, 1 to 0, is empty and matches nothing.
    const char16_t los[2] = {lo, 1}, his[2] = {hi, 0};
    switch (ActiveKernelPath()) {
    case KernelPath::Avx2: return FirstInRangesAvx2(text, los, his);
    case KernelPath::Sse: return FirstInRangesSse(text, los, his);
    // Zero claims no prefix, so on the scalar path the caller has to start at the first unit.
    default: return 0;
    }
}

const char* KernelPathName(KernelPath path) {
    switch (path) {
    case KernelPath::Scalar: return "scalar";
    case KernelPath::Sse: return "sse";
    case KernelPath::Avx2: return "avx2";
    default: return "auto";
    }
}
