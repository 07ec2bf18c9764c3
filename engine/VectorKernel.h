// The vector kernel, written once over a backend `K` of vector operations.
// VectorAvx2.cpp and VectorSse.cpp each include it once, inside the region
// that compiles for their instruction set, after every other header.
//
// A block of N units: the units' codes from the windows; each unit's
// outcome from its code and the unit after's sets; what the character
// before does to it (it was taken, or its class picks the prefix) from the
// same vectors shifted by one; then each unit's output, zero to two units,
// packed left by a shuffle table and stored with fixed-width stores.

namespace vector_kernel {

// For 8 output slots, a mask of the kept ones: the shuffle that packs them
// to the left, and how many there are.
struct PackTable {
    uint8_t shuffle[256][16];
    uint8_t count[256];
};
constexpr PackTable MakePackTable() {
    PackTable p{};
    for (int m = 0; m < 256; ++m) {
        int k = 0;
        for (int slot = 0; slot < 8; ++slot) {
            if (m & (1 << slot)) {
                p.shuffle[m][2 * k] = static_cast<uint8_t>(2 * slot);
                p.shuffle[m][2 * k + 1] = static_cast<uint8_t>(2 * slot + 1);
                ++k;
            }
        }
        for (int b = 2 * k; b < 16; ++b) p.shuffle[m][b] = 0x80;
        p.count[m] = static_cast<uint8_t>(k);
    }
    return p;
}
inline constexpr PackTable kPack = MakePackTable();

// Every byte value repeated across a vector, for Set8. Not const on purpose:
// GCC rebuilds a constant vector it knows from a general register, in three
// instructions, at each use in the loop; one it must read from memory
// becomes an operand of the instruction that uses it.
struct Broadcasts {
    alignas(32) uint8_t of[256][32];
};
constexpr Broadcasts MakeBroadcasts() {
    Broadcasts b{};
    for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < 32; ++k) b.of[v][k] = static_cast<uint8_t>(v);
    }
    return b;
}

#define LUNORA_KERNEL_INLINE inline __attribute__((always_inline))

// A byte index with its bits 4, 5 and 6 each moved up to bit 7, where a
// blend reads its mask. Byte additions move the bits up: they run on more
// ports than shifts.
template <class K>
struct Index {
    typename K::V v, b4, b5, b6;
};
template <class K>
LUNORA_KERNEL_INLINE Index<K> MakeIndex(typename K::V v) {
    using V = typename K::V;
    const V up6 = K::Add8(v, v);
    const V up5 = K::Add8(up6, up6);
    return {v, K::Add8(up5, up5), up5, up6};
}

// The index with bit 7 set unless bits 4-6 say row k: a shuffle of that
// row alone then gives 0 off it.
template <class K, int k>
LUNORA_KERNEL_INLINE typename K::V OnlyRow(typename K::V v) {
    if constexpr (k != 0) v = K::Xor(v, K::Set8(static_cast<uint8_t>(k << 4)));
    return K::AddSat8(v, K::Set8(0x70));
}

// Of two parts (either may be known to be 0), the one bit 7 of the mask picks.
template <class K>
struct Part {
    typename K::V v;
    bool some;
};
template <class K>
LUNORA_KERNEL_INLINE Part<K> Pick(Part<K> a, Part<K> b, typename K::V mask) {
    if (a.some && b.some) return {K::Blend8(a.v, b.v, mask), true};
    if (a.some) return {K::Blend8(a.v, K::Zero(), mask), true};
    if (b.some) return {K::Blend8(K::Zero(), b.v, mask), true};
    return {K::Zero(), false};
}

// The same where the index never falls in the rows of a missing part
// (`AIn`, `BIn`: whether it may): the other part is then the result.
template <class K, bool AIn, bool BIn>
LUNORA_KERNEL_INLINE Part<K> PickIn(Part<K> a, Part<K> b, typename K::V mask) {
    if (!b.some && !BIn) return a;
    if (!a.some && !AIn) return b;
    return Pick<K>(a, b, mask);
}

// Rows k and k + 4 of a table, as bit 6 of the index picks. A row of
// `Uniform` holds one value, read as a whole vector from `uniform`.
template <class K, uint8_t Rows, uint8_t Uniform, int k>
LUNORA_KERNEL_INLINE Part<K> Row(const uint8_t* table, const uint8_t* uniform, const Index<K>& i) {
    if constexpr (((Rows >> k) & 1) == 0) {
        return {K::Zero(), false};
    } else if constexpr (((Uniform >> k) & 1) != 0) {
        return {K::Whole(uniform + VectorTable::kUniformBytes * k), true};
    } else {
        return {K::Shuffle8(K::Table16(table + 16 * k), i.v), true};
    }
}
template <class K, uint8_t Rows, uint8_t Reach, uint8_t Uniform, int k>
LUNORA_KERNEL_INLINE Part<K> RowPair(const uint8_t* table, const uint8_t* uniform, const Index<K>& i) {
    return PickIn<K, ((Reach >> k) & 1) != 0, ((Reach >> (k + 4)) & 1) != 0>(
        Row<K, Rows, Uniform, k>(table, uniform, i), Row<K, Rows, Uniform, k + 4>(table, uniform, i), i.b6);
}

// A byte table in rows of 16 entries, of which `Rows` (bit k: row k) hold
// anything: a 16-entry shuffle a row, chosen by bits 4-6 of the index. An
// index with bit 7 set gives 0. `Reach`: the rows the index may fall in;
// past them a missing row costs nothing. `Uniform`: rows of one value each,
// in `uniform` (VectorTable::Uniform). Bit 6 is chosen first, as its mask
// is ready first.
template <class K, uint8_t Rows, uint8_t Reach = 0xFF, uint8_t Uniform = 0>
LUNORA_KERNEL_INLINE typename K::V Lookup(const uint8_t* table, const Index<K>& i,
                                          const uint8_t* uniform = nullptr) {
    if constexpr (Rows == 0) {
        return K::Zero();
    } else if constexpr ((Rows & (Rows - 1)) == 0 && (Rows & Uniform) == 0) {
        constexpr int k = __builtin_ctz(Rows);
        if constexpr ((Reach & ~Rows) == 0) {
            return K::Shuffle8(K::Table16(table + 16 * k), i.v);
        } else {
            return K::Shuffle8(K::Table16(table + 16 * k), OnlyRow<K, k>(i.v));
        }
    } else if constexpr (Uniform == 0 && (Rows & ~0x0F) == 0 && (Reach & ~0x0F) != 0) {
        // Rows among the first two or four that the index may pass: past
        // them it gets bit 7 from a saturating add, which leaves bits 4 and
        // 5, and the rows past them cost nothing more.
        constexpr uint8_t kFirst = (Rows & ~0x03) == 0 ? 0x03 : 0x0F;
        Index<K> j = i;
        j.v = K::AddSat8(i.v, K::Set8(static_cast<uint8_t>(0x80 - 16 * (kFirst + 1))));
        return Lookup<K, Rows, kFirst>(table, j);
    } else {
        // Rows are shuffled as the tree takes them, so that few are live at once.
        const Part<K> b0 = PickIn<K, (Reach & 0x11) != 0, (Reach & 0x44) != 0>(
            RowPair<K, Rows, Reach, Uniform, 0>(table, uniform, i),
            RowPair<K, Rows, Reach, Uniform, 2>(table, uniform, i), i.b5);
        const Part<K> b1 = PickIn<K, (Reach & 0x22) != 0, (Reach & 0x88) != 0>(
            RowPair<K, Rows, Reach, Uniform, 1>(table, uniform, i),
            RowPair<K, Rows, Reach, Uniform, 3>(table, uniform, i), i.b5);
        return PickIn<K, (Reach & 0x55) != 0, (Reach & 0xAA) != 0>(b0, b1, i.b4).v;
    }
}

// A table by outcome, looked up by code: the code's own outcome, or where
// `plain` is clear its variant, kVariant further on. Both are looked up at
// once, so that neither waits for the unit after.
template <class K, uint8_t Rows, uint8_t VariantRows, uint8_t Reach, uint8_t Uniform = 0>
LUNORA_KERNEL_INLINE typename K::V Outcome(const uint8_t* table, const Index<K>& code, typename K::V plain,
                                           const uint8_t* uniform = nullptr) {
    const typename K::V own = Lookup<K, Rows, Reach, Uniform>(table, code, uniform);
    if constexpr (VariantRows == 0) {
        return K::And(plain, own);
    } else {
        // Only the codes that may have a variant read it: every other code is plain.
        constexpr uint8_t kVariantReach = (1u << (VectorTable::kVariantCodes >> 4)) - 1;
        return K::Blend8(Lookup<K, VariantRows, kVariantReach>(table + VectorTable::kVariant, code), own, plain);
    }
}

template <class K>
LUNORA_KERNEL_INLINE typename K::V Ne0(typename K::V v) {
    return K::AndNot(K::Eq8(v, K::Zero()), K::Ones());
}

template <class K>
LUNORA_KERNEL_INLINE typename K::V InRange(typename K::V x, typename K::V lo, typename K::V span) {
    const typename K::V d = K::Sub16(x, lo);
    return K::Eq16(K::Min16(d, span), d);
}

// Stops for FirstStop, which also tell the kernel a block that no rule
// touches: units in one of two inclusive ranges (lo > hi: none). A functor,
// not a lambda: that would miss the target region's instruction set.
template <class K>
struct InRanges {
    using V = typename K::V;
    bool ranged[2];
    V lo[2], span[2], width[2];
    InRanges(const char16_t* rangeLo, const char16_t* rangeHi)
        : ranged{rangeLo[0] <= rangeHi[0], rangeLo[1] <= rangeHi[1]},
          lo{K::Set16(rangeLo[0]), K::Set16(rangeLo[1])},
          span{K::Set16(static_cast<uint16_t>(rangeHi[0] - rangeLo[0])),
               K::Set16(static_cast<uint16_t>(rangeHi[1] - rangeLo[1]))},
          width{K::Set16(static_cast<uint16_t>(rangeHi[0] - rangeLo[0] + 1)),
                K::Set16(static_cast<uint16_t>(rangeHi[1] - rangeLo[1] + 1))} {}
    LUNORA_KERNEL_INLINE V operator()(V x) const {
        V in = K::Zero();
        for (int w = 0; w < 2; ++w) {
            if (ranged[w]) in = K::Or(in, InRange<K>(x, lo[w], span[w]));
        }
        return in;
    }
    // Whether a or b has a unit in one: a unit is when its distance above
    // lo, wrapping, is below the range's width, and the smaller of a lane's
    // two distances is then. (A range is never all 65 536 units.)
    LUNORA_KERNEL_INLINE bool Any(V a, V b) const {
        V in = K::Zero();
        for (int w = 0; w < 2; ++w) {
            if (ranged[w]) in = K::Or(in, K::SubSat16(width[w], K::Min16(K::Sub16(a, lo[w]), K::Sub16(b, lo[w]))));
        }
        return !K::AllZero(in);
    }
};

// Output bytes widened to units (VectorTable::Encoding), read from where
// they were parked.
template <class K, uint8_t Encoding, bool Ascii, int Half>
LUNORA_KERNEL_INLINE typename K::V Decode(const uint8_t* bytes, typename K::V loAdd, typename K::V hiAdd) {
    using V = typename K::V;
    if constexpr (Encoding == VectorTable::kLatinBytes && Ascii) {
        return K::template WidenAt<Half>(bytes);
    } else if constexpr (Encoding == VectorTable::kLatinBytes) {
        // Sign-extended, 0x80-0xFF become 0xFF80-0xFFFF: the mask leaves
        // 0x100-0x17F, and 0x00-0x7F as they are.
        return K::And(K::template WidenMaskAt<Half>(bytes), K::Set16(0x17F));
    } else if constexpr (Encoding == VectorTable::kCyrillicBytes) {
        return K::Or(K::template WidenAt<Half>(bytes), K::Set16(0x400));
    } else {
        // Plus loAdd, plus hiAdd (0 or 0x80) from 0x80: the byte's own bit 7 or nothing.
        const V w = K::template WidenAt<Half>(bytes);
        return K::Add16(K::Add16(w, loAdd), K::And(w, hiAdd));
    }
}

// One block's output, decided: slot pairs, the units that pass as they
// are, and the kept slots (K::Keeps).
template <class K>
struct Decided {
    typename K::V first, second, pass, keep;
    size_t step;
    bool stop;
    bool passes;  // every unit passes as it is
};

// A decided block waiting for its output, in memory: the widening that
// reads it there needs no load of its own, nor a lane extracted.
template <class K>
struct Parked {
    alignas(sizeof(typename K::V)) uint8_t first[K::kUnits], second[K::kUnits], pass[K::kUnits];
    alignas(sizeof(typename K::V)) uint32_t keep[K::kUnits / 4];
    const char16_t* at = nullptr;  // where it was read; none waits without
};
template <class K>
LUNORA_KERNEL_INLINE void Park(Parked<K>& p, const Decided<K>& d, const char16_t* at) {
    K::StoreBytes(p.first, d.first);
    K::StoreBytes(p.second, d.second);
    K::StoreBytes(p.pass, d.pass);
    K::StoreBytes(reinterpret_cast<uint8_t*>(p.keep), d.keep);
    p.at = at;
}

// One half block (N / 2 units) out: slot pairs (first, second), kept as
// `keep` says (K::Keeps).
template <class K, VectorShape S, int Half>
LUNORA_KERNEL_INLINE void EmitHalf(char16_t*& out, const Parked<K>& p, typename K::V loAdd, typename K::V hiAdd) {
    const typename K::V f = Decode<K, S.encoding, (S.ascii & 1) != 0, Half>(p.first, loAdd, hiAdd);
    const typename K::V s = K::BlendUnits(Decode<K, S.encoding, (S.ascii & 2) != 0, Half>(p.second, loAdd, hiAdd),
                                          p.at + Half * K::kUnits / 2, K::template WidenMaskAt<Half>(p.pass));
    K::Put(out, f, s, p.keep + Half * K::kUnits / 8, kPack);
}

// What the kernel reads of a table all along, set up once a call.
template <class K>
struct Constants {
    using V = typename K::V;
    V iota, window, cap, prefix, prefixLen, loAdd, hiAdd;
    explicit Constants(const VectorTable& t)
        : iota(K::Iota8()),
          window(K::Set16(t.window != 0 ? t.window : 0x80)),  // see Codes
          cap(K::Set16(0x80)),
          prefix(K::Table16(t.prefix)),
          prefixLen(K::Table16(t.prefixLen)),
          loAdd(K::Set16(t.loAdd)),
          hiAdd(K::Set16(t.hiAdd)) {}
};

// The units' codes, from the two windows. Each lookup takes its bytes in
// the order packing leaves them; the codes are put in the units' order once.
// A unit's index is 0x80 in the window it is not in, so the two indexes'
// XOR has the bits 4-6 of the one it is in: the rows are picked once for both.
// (A table without a second window has nothing in it: the kernel puts it
// past the first, not over it.)
template <class K, VectorShape S>
LUNORA_KERNEL_INLINE typename K::V Codes(const VectorTable& t, const Constants<K>& k, typename K::V x0,
                                         typename K::V x1) {
    using V = typename K::V;
    const V v0 = K::Pack(K::Min16(x0, k.cap), K::Min16(x1, k.cap));
    const V v1 = K::Pack(K::Min16(K::Sub16(x0, k.window), k.cap), K::Min16(K::Sub16(x1, k.window), k.cap));
    Index<K> w0 = MakeIndex<K>(K::Xor(v0, v1));
    Index<K> w1 = w0;
    w0.v = v0;
    w1.v = v1;
    return K::InOrder(K::Or(Lookup<K, S.code[0]>(t.code[0], w0), Lookup<K, S.code[1]>(t.code[1], w1)));
}

// Everything but the output of the block at `in`, from its codes.
template <class K, VectorShape S>
LUNORA_KERNEL_INLINE Decided<K> Decide(const VectorTable& t, const Constants<K>& k, const char16_t* in,
                                       typename K::V code, uint8_t before) {
    using V = typename K::V;
    using T = VectorTable;
    constexpr uint8_t F = S.features;
    constexpr size_t N = K::kUnits;
    constexpr uint32_t kAllUnits = static_cast<uint32_t>((uint64_t{1} << N) - 1);
    // The neighbours outside the block, one at each end (`before`: the code
    // of the unit before it).
    const uint8_t firstCode = K::First8(code);
    uint8_t beforeEmit = t.emit[before | ((t.after[firstCode] & t.variantSet[before]) ? T::kVariant : 0)];
    if constexpr ((F & T::kUndecidedSets) != 0 && (F & T::kReadsBefore) != 0) {
        // The rule, not the table, decided the unit before: its class is
        // unknown (and it took nothing, or the block would start later).
        if ((t.after[firstCode] & t.undecidedSet[before]) != 0) {
            beforeEmit = static_cast<uint8_t>(T::kUnknownClass << T::kClassShift);
        }
    }

    const Index<K> c = MakeIndex<K>(code);
    V after, variantSets;
    if constexpr ((F & T::kPackedSets) != 0) {
        const V both = Lookup<K, S.afterVariant, S.codeRows, S.uniform[T::kUniformAfterVariant]>(
            t.afterVariant, c, t.uniform[T::kUniformAfterVariant]);
        after = K::And(both, K::Set8(0x0F));
        variantSets = K::And(K::template Srli16<4>(both), K::Set8(0x0F));
    } else {
        after = Lookup<K, S.after, S.codeRows, S.uniform[T::kUniformAfter]>(t.after, c, t.uniform[T::kUniformAfter]);
        variantSets = Lookup<K, S.variantSet, S.codeRows>(t.variantSet, c);
    }
    const V afterNext = K::ShiftOut(after, t.AfterOf(in[N]));
    const V plain = K::Eq8(K::And(afterNext, variantSets), K::Zero());
    const V emit = Outcome<K, S.emit, S.emitVariant, S.codeRows, S.uniform[T::kUniformEmit]>(
        t.emit, c, plain, t.uniform[T::kUniformEmit]);
    V first = Outcome<K, S.first, S.firstVariant, S.codeRows>(t.first, c, plain);
    V second = Outcome<K, S.second, S.secondVariant, S.codeRows>(t.second, c, plain);
    V len = K::And(emit, K::Set8(T::kLen));
    V pass = K::Eq8(len, K::Set8(T::kPassLen));
    // Only bit 7 of `undecided` counts (a movemask reads it), and only
    // bit 7 of `iotated` (a blend's mask): each flag is shifted up there.
    static_assert(T::kUndecided == 1 << 3 && T::kIotated == 1 << 2);
    V undecided = K::template Slli16<4>(emit);
    if constexpr ((F & T::kUndecidedSets) != 0) {
        undecided = K::Or(undecided, Ne0<K>(K::And(afterNext, Lookup<K, S.undecidedSet, S.codeRows>(t.undecidedSet, c))));
    }
    // Each unit's emit byte for the unit before it; the first unit's is
    // the last of the step before.
    const V emitBefore = K::ShiftIn(emit, beforeEmit);
    if constexpr ((F & T::kReadsBefore) != 0) {
        // The class of the character before, in the letter's prefix group
        // (its `first`); a length of 0 leaves the letter to the rule.
        const V cls = K::And(K::template Srli16<T::kClassShift>(emitBefore), K::Set8(T::kClasses - 1));
        const V at = K::Or(cls, first);
        const V iotated = K::template Slli16<5>(emit);
        const V prefixLen = K::Shuffle8(k.prefixLen, at);
        first = K::Blend8(first, K::Shuffle8(k.prefix, at), iotated);
        len = K::Blend8(len, prefixLen, iotated);
        undecided = K::Or(undecided, K::And(iotated, K::Eq8(prefixLen, K::Zero())));
    }
    uint32_t takesBeyond = 0;
    if constexpr ((F & T::kTakes) != 0) {
        // Taken by the unit before: nothing of its own, or a merged unit.
        V taken, takesNext;
        if constexpr ((F & T::kTakeSets) != 0) {
            const V takes = Lookup<K, S.takeSet, S.codeRows>(t.takeSet, c);
            taken = Ne0<K>(K::And(after, K::ShiftIn(takes, t.takeSet[before])));
            takesNext = Ne0<K>(K::And(afterNext, takes));
        } else if constexpr ((F & T::kTakeSign) != 0) {
            // A taker's kTaker is its emit byte's sign bit, and what it takes is after's.
            taken = K::Gt8(K::Zero(), K::And(emitBefore, after));
            takesNext = K::Gt8(K::Zero(), K::And(emit, afterNext));
        } else {
            // A taker's kTaker is its emit byte's sign bit.
            const V takers = K::Gt8(K::Zero(), emit);
            taken = K::And(K::Gt8(K::Zero(), emitBefore), Ne0<K>(K::And(after, K::Set8(t.takeMask))));
            takesNext = K::And(takers, Ne0<K>(K::And(afterNext, K::Set8(t.takeMask))));
        }
        takesBeyond = K::Movemask8(takesNext) >> (N - 1);
        undecided = K::AndNot(taken, undecided);
        pass = K::AndNot(taken, pass);
        if constexpr ((F & T::kMerges) != 0) {
            const V kind = K::ShiftIn(Lookup<K, S.mergeKind, S.codeRows>(t.mergeKind, c), t.mergeKind[before]);
            V m = Lookup<K, S.merged[0], S.codeRows>(t.merged[0], c);
            m = K::Blend8(m, Lookup<K, S.merged[1], S.codeRows>(t.merged[1], c), K::Eq8(kind, K::Set8(2)));
            m = K::Blend8(m, Lookup<K, S.merged[2], S.codeRows>(t.merged[2], c), K::Eq8(kind, K::Set8(3)));
            second = K::Blend8(second, m, taken);
            len = K::Blend8(len, K::Min8(kind, K::Set8(1)), taken);
        } else {
            len = K::AndNot(taken, len);
        }
    }
    size_t step = N;
    const uint32_t stop = K::Movemask8(undecided);
    if (stop != 0) {
        step = static_cast<size_t>(__builtin_ctz(stop));
    } else if (takesBeyond != 0) {
        // The last unit takes the one after the block, which whatever
        // comes next would take as a unit of its own: it starts the next block.
        step = N - 1;
    }
    if (step < N) len = K::And(len, K::Gt8(K::Set8(static_cast<uint8_t>(step)), k.iota));
    return {first, second, pass, K::Keeps(len), step, stop != 0, K::Movemask8(pass) == kAllUnits};
}

// A parked block out, if one waits. The units are loaded again, not kept:
// a register held across the block is one more value spilled in its middle.
template <class K, VectorShape S>
LUNORA_KERNEL_INLINE void Emit(char16_t*& out, Parked<K>& p, const Constants<K>& k) {
    if (!p.at) return;
    EmitHalf<K, S, 0>(out, p, k.loAdd, k.hiAdd);
    EmitHalf<K, S, 1>(out, p, k.loAdd, k.hiAdd);
    p.at = nullptr;
}

// The blocks go through three stages, each a block behind the one before:
// a block's codes, what it puts out, and its output. An iteration runs one
// of each on three blocks whose work does not depend on each other's, so
// that one block's long chain of lookups overlaps the others'. The block
// ahead is taken to start a whole block on, and is looked at again when
// the one before stops short. Only a block that passes whole sends the
// loop back to look for runs no rule touches: in text with rules those are
// rare, and the test for them would cost every block.
template <class K, VectorShape S>
void Run(const VectorTable& t, VectorCursor& cursor, const char16_t* end) {
    using V = typename K::V;
    constexpr size_t N = K::kUnits;
    constexpr size_t H = N / 2;
    const char16_t* in = cursor.in;
    char16_t* out = cursor.out;
    const Constants<K> k(t);
    const InRanges<K> ruled(t.ruleLo, t.ruleHi);
    Parked<K> pending;
    bool stopped = false;
    while (!stopped && static_cast<size_t>(end - in) >= N) {
        V x0 = K::Load(in);
        V x1 = K::Load(in + H);
        if (!ruled.Any(x0, x1)) {  // no unit with a rule: as it is
            Emit<K, S>(out, pending, k);
            do {
                K::Store(out, x0);
                K::Store(out + H, x1);
                in += N;
                out += N;
                if (static_cast<size_t>(end - in) < N) break;
                x0 = K::Load(in);
                x1 = K::Load(in + H);
            } while (!ruled.Any(x0, x1));
            continue;
        }
        V code = Codes<K, S>(t, k, x0, x1);
        uint8_t before = t.Code(in[-1]);
        for (;;) {
            const bool ahead = static_cast<size_t>(end - in) >= 2 * N;
            V aheadCode = K::Zero();
            if (ahead) aheadCode = Codes<K, S>(t, k, K::Load(in + N), K::Load(in + N + H));
            const Decided<K> d = Decide<K, S>(t, k, in, code, before);
            Emit<K, S>(out, pending, k);
            Park(pending, d, in);
            // The loop above looks again, and a block that passes whole may
            // start a run that no rule touches, which it copies.
            if (d.stop || !ahead || d.step != N || d.passes) {
                in += d.step;
                stopped = d.stop;
                break;
            }
            // A whole block on, not the step just tested: the next block's
            // loads then need not wait for this one's decisions.
            in += N;
            before = K::Last8(code);
            code = aheadCode;
        }
    }
    Emit<K, S>(out, pending, k);
    cursor.in = in;
    cursor.out = out;
}

// Every feature and every row: decides any table.
inline constexpr VectorShape kEveryShape = {
    .features = VectorTable::kEveryFeature,
    .code = {0xFF, 0xFF},
    .after = 0xFF,
    .variantSet = 0xFF,
    .afterVariant = 0xFF,
    .takeSet = 0xFF,
    .undecidedSet = 0xFF,
    .mergeKind = 0xFF,
    .emit = 0xFF,
    .first = 0xFF,
    .second = 0xFF,
    .merged = {0xFF, 0xFF, 0xFF},
    .emitVariant = 0x01,
    .firstVariant = 0x01,
    .secondVariant = 0x01,
    .encoding = VectorTable::kAnyEncoding,
    .codeRows = 0xFF,
};

// A kernel for each table as today's rules make it, and the one with every
// feature and row for any other: a rule that changes its table's shape
// costs speed, never a wrong result.
template <class K>
void RunFor(const VectorTable& t, VectorCursor& cursor, const char16_t* end) {
    static_assert(std::size(kKernelShapes) == 3);
    switch (t.kernel) {
    case 0: return Run<K, kKernelShapes[0]>(t, cursor, end);
    case 1: return Run<K, kKernelShapes[1]>(t, cursor, end);
    case 2: return Run<K, kKernelShapes[2]>(t, cursor, end);
    default: return Run<K, kEveryShape>(t, cursor, end);
    }
}

}  // namespace vector_kernel
