// Vector string helpers over the kernel's backend `K`: a text's length,
// its first unit in a rule range, a copy of units. Not conversion: the walk
// and the standard rules use them around it. Included right after
// VectorKernel.h, in the same target region, whose InRanges it shares.

namespace vector_kernel {

// The first unit of a NUL-terminated text that `stop` marks (a mask of the
// units of a block), or its NUL, from aligned loads. They never cross a
// page, so reading past the NUL is safe (the sanitizer would not know that);
// marks past the NUL are beyond the first stop and never count.
template <class K, class Stop>
LUNORA_KERNEL_INLINE __attribute__((no_sanitize_address)) size_t FirstStop(const char16_t* text, const Stop& stop) {
    constexpr uintptr_t kBytes = sizeof(typename K::V);
    const uintptr_t start = reinterpret_cast<uintptr_t>(text);
    const char16_t* p = reinterpret_cast<const char16_t*>(start & ~(kBytes - 1));
    typename K::V x = K::LoadAligned(p);
    uint32_t m = K::Movemask8(K::Or(K::Eq16(x, K::Zero()), stop(x))) & (~0u << (start & (kBytes - 1)));
    while (m == 0) {
        p += kBytes / 2;
        x = K::LoadAligned(p);
        m = K::Movemask8(K::Or(K::Eq16(x, K::Zero()), stop(x)));
    }
    return (reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(__builtin_ctz(m)) - start) / 2;
}

template <class K>
LUNORA_KERNEL_INLINE __attribute__((no_sanitize_address)) uint32_t NulMask(const char16_t* at) {
    return K::Movemask8(K::Eq16(K::LoadAligned(at), K::Zero()));
}
template <class K>
LUNORA_KERNEL_INLINE __attribute__((no_sanitize_address)) bool GroupHasNul(const char16_t* at) {
    constexpr size_t kStep = sizeof(typename K::V) / 2;
    const typename K::V least = K::Min16(K::Min16(K::LoadAligned(at), K::LoadAligned(at + kStep)),
                                         K::Min16(K::LoadAligned(at + 2 * kStep), K::LoadAligned(at + 3 * kStep)));
    return K::Movemask8(K::Eq16(least, K::Zero())) != 0;
}

// The same for the NUL alone, four vectors a step where it can: their
// aligned group never crosses a page either, and one test of their least
// unit tells whether any is 0.
template <class K>
__attribute__((no_sanitize_address)) size_t TextLength(const char16_t* text) {
    using V = typename K::V;
    constexpr uintptr_t kBytes = sizeof(V);
    constexpr uintptr_t kGroup = 4 * kBytes;
    constexpr size_t kStep = kBytes / 2;
    const uintptr_t start = reinterpret_cast<uintptr_t>(text);
    const char16_t* p = reinterpret_cast<const char16_t*>(start & ~(kBytes - 1));
    uint32_t m = NulMask<K>(p) & (~0u << (start & (kBytes - 1)));
    while (m == 0) {
        p += kStep;
        if (reinterpret_cast<uintptr_t>(p) % kGroup == 0) {
            while (!GroupHasNul<K>(p)) p += 4 * kStep;
        }
        m = NulMask<K>(p);
    }
    return (reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(__builtin_ctz(m)) - start) / 2;
}

// Where a NUL-terminated text first has a unit in one of two inclusive
// ranges (lo > hi: none), or its NUL.
template <class K>
__attribute__((no_sanitize_address)) size_t FirstInRanges(const char16_t* text, const char16_t* rangeLo,
                                                          const char16_t* rangeHi) {
    return FirstStop<K>(text, InRanges<K>(rangeLo, rangeHi));
}

// Four vectors a step, then the last whole vector, which may overlap the
// one before it; texts shorter than a vector unit by unit.
template <class K>
char16_t* CopyUnits(const char16_t* first, const char16_t* last, char16_t* out) {
    constexpr size_t N = K::kUnits / 2;  // units a vector
    const size_t n = static_cast<size_t>(last - first);
    if (n < N) {
        for (size_t i = 0; i < n; ++i) out[i] = first[i];
        return out + n;
    }
    size_t i = 0;
    for (; i + 4 * N <= n; i += 4 * N) {
        const typename K::V a = K::Load(first + i), b = K::Load(first + i + N);
        const typename K::V c = K::Load(first + i + 2 * N), d = K::Load(first + i + 3 * N);
        K::Store(out + i, a);
        K::Store(out + i + N, b);
        K::Store(out + i + 2 * N, c);
        K::Store(out + i + 3 * N, d);
    }
    for (; i + N <= n; i += N) K::Store(out + i, K::Load(first + i));
    if (i < n) K::Store(out + n - N, K::Load(first + n - N));
    return out + n;
}

}  // namespace vector_kernel
