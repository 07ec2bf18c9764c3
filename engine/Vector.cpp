// The vector tables' assembly from what probing found: codes, sets as bits,
// outcomes and the encoding of output units (the probing is in Vector.h).
#include "Vector.h"

#include <algorithm>

namespace vector_build {

bool Contains(const Units& set, char16_t u) { return std::find(set.begin(), set.end(), u) != set.end(); }

namespace {

using Map = std::vector<std::pair<char16_t, char16_t>>;

bool Agrees(const Map& table, const Map& more) {
    for (const auto& [from, to] : more) {
        for (const auto& [f, t] : table) {
            if (f == from && t != to) return false;
        }
    }
    return true;
}

// Output units as bytes: ASCII and Latin Extended-A, or the Cyrillic block.
struct Encoding {
    uint16_t loAdd, hiAdd;
    bool Fits(char16_t u) const {
        if (loAdd == 0) return u < 0x80 || (u >= 0x100 && u < 0x180);
        return u >= loAdd && u < loAdd + 0x80;
    }
    uint8_t Encode(char16_t u) const {
        return static_cast<uint8_t>(loAdd == 0 ? (u < 0x80 ? u : u - hiAdd) : u - loAdd);
    }
};

struct Outcome {
    Units part;
    bool pass = false;
    bool iotated = false;
    bool undecided = false;
    uint8_t lastClass = VectorTable::kUnknownClass;
    bool taker = false;
    int group = 0;  // of an iotated outcome
};

}  // namespace

void Assemble(VectorTable& t, std::vector<Letter>& letters, const std::vector<uint8_t>& classOf,
              const std::vector<Units>& prefixOfGroup, const Units& windowUnits) {
    // Letters whose merged outputs agree wherever their taken units meet
    // share a merged table.
    std::vector<Map> kinds;
    for (Letter& l : letters) {
        if (l.kind != Letter::Plain || l.merged.empty()) continue;
        size_t k = 0;
        while (k < kinds.size() && !Agrees(kinds[k], l.merged)) ++k;
        if (k == 3) {
            l.kind = Letter::Undecided;
            continue;
        }
        if (k == kinds.size()) kinds.emplace_back();
        kinds[k].insert(kinds[k].end(), l.merged.begin(), l.merged.end());
        l.mergeKind = static_cast<int>(k + 1);
    }
    for (Letter& l : letters) {
        if (l.kind == Letter::Plain) continue;
        if (l.kind != Letter::Iotated) l.variantSet.clear();
        l.takeSet.clear();
        l.undecidedSet.clear();
        l.mergeKind = 0;
    }

    // Sets as bits of `after`.
    std::vector<Units> sets;
    bool tooMany = false;
    auto bit = [&](const Units& s) -> uint8_t {
        if (s.empty()) return 0;
        size_t k = 0;
        while (k < sets.size() && sets[k] != s) ++k;
        if (k == sets.size()) sets.push_back(s);
        if (k >= 8) tooMany = true;
        return tooMany ? 0 : static_cast<uint8_t>(1u << k);
    };
    std::vector<int> letterOf(0x10000, -1);
    std::vector<bool> takeable(0x10000, false);
    for (size_t i = 0; i < letters.size(); ++i) {
        letterOf[letters[i].unit] = static_cast<int>(i);
        bit(letters[i].variantSet);
        bit(letters[i].takeSet);
        bit(letters[i].undecidedSet);
        for (char16_t a : letters[i].takeSet) takeable[a] = true;
    }
    if (tooMany) return;
    // A taker that can be taken would need the step before it.
    for (const Letter& l : letters) {
        if (!l.takeSet.empty() && takeable[l.unit]) return;
    }

    // Codes: letters with a variant below kVariantCodes (their variant
    // outcome is the code plus kVariant), then every other unit that matters.
    const uint8_t ordinary = classOf[kOther];
    std::vector<char16_t> coded;
    for (char16_t u : windowUnits) {
        bool need = letterOf[u] >= 0 || classOf[u] != ordinary;
        for (const Units& s : sets) need = need || Contains(s, u);
        if (need) coded.push_back(u);
    }
    bool used[128] = {true};
    uint8_t codeOf[256] = {};  // by window index
    auto windowIndex = [&](char16_t u) { return u < 0x80 ? u : 0x80 + (u - t.window); };
    uint8_t next = 1;
    for (char16_t u : coded) {
        if (letterOf[u] < 0 || letters[letterOf[u]].variantSet.empty()) continue;
        if (next >= VectorTable::kVariantCodes) return;
        used[next] = used[next | VectorTable::kVariant] = true;
        codeOf[windowIndex(u)] = next++;
    }
    // Then letters of two units, and the units a letter takes, so that the
    // tables of first units and of merged units have few rows: the kernels
    // look up each row a table has.
    const auto rank = [&](char16_t u) {
        if (letterOf[u] >= 0 && letters[letterOf[u]].kind == Letter::Plain && letters[letterOf[u]].base.size() == 2) {
            return 0;
        }
        return takeable[u] ? 1 : 2;
    };
    for (const int pass : {0, 1, 2}) {
        for (char16_t u : coded) {
            if (letterOf[u] >= 0 && !letters[letterOf[u]].variantSet.empty()) continue;
            if (rank(u) != pass) continue;
            uint8_t c = 1;
            while (c < VectorTable::kVariant && used[c]) ++c;
            if (c == VectorTable::kVariant) return;
            used[c] = true;
            codeOf[windowIndex(u)] = c;
        }
    }

    Outcome outcomes[128];
    outcomes[0].pass = true;
    outcomes[0].part = {kOther};
    outcomes[0].lastClass = ordinary;
    auto settle = [&](Outcome& o, const Units& part, char16_t self, bool isTakeable) {
        o.part = part;
        o.pass = part.size() == 1 && part[0] == self;
        o.undecided = part.size() > 2;
        o.lastClass = isTakeable || part.empty() ? VectorTable::kUnknownClass : classOf[part.back()];
    };
    for (char16_t u : coded) {
        const uint8_t r = codeOf[windowIndex(u)];
        uint8_t in = 0;
        for (size_t k = 0; k < sets.size(); ++k) {
            if (Contains(sets[k], u)) in |= static_cast<uint8_t>(1u << k);
        }
        t.after[r] = in;
        Outcome& o = outcomes[r];
        if (letterOf[u] < 0) {
            settle(o, {u}, u, takeable[u]);
            continue;
        }
        const Letter& l = letters[letterOf[u]];
        switch (l.kind) {
        case Letter::Undecided: o.undecided = true; break;
        case Letter::Iotated: {
            const auto reads = [&](Outcome& io, const Units& vowel, bool exact) {
                io.iotated = true;
                io.group = l.group;
                io.part = vowel;
                io.lastClass = takeable[u] || !exact ? VectorTable::kUnknownClass : classOf[vowel.back()];
            };
            reads(o, l.base, l.exact[0]);
            if (!l.variantSet.empty()) reads(outcomes[r | VectorTable::kVariant], l.variant, l.exact[1]);
            t.variantSet[r] = bit(l.variantSet);
            break;
        }
        case Letter::Plain:
            settle(o, l.base, u, takeable[u]);
            if (!l.variantSet.empty()) settle(outcomes[r | VectorTable::kVariant], l.variant, u, takeable[u]);
            t.variantSet[r] = bit(l.variantSet);
            t.takeSet[r] = bit(l.takeSet);
            if (!l.takeSet.empty()) {
                outcomes[r].taker = true;
                // A code without a variant has no variant outcome: r | kVariant
                // would be another code's.
                if (!l.variantSet.empty()) outcomes[r | VectorTable::kVariant].taker = true;
            }
            t.undecidedSet[r] = bit(l.undecidedSet);
            t.mergeKind[r] = static_cast<uint8_t>(l.mergeKind);
            break;
        }
    }

    // The encoding every output unit fits, or the one most fit, the others
    // left to the rule.
    const Encoding encodings[2] = {{0, 0x80}, {0x400, 0}};
    size_t misfits[2] = {0, 0};
    auto count = [&](char16_t u) {
        for (int e = 0; e < 2; ++e) misfits[e] += !encodings[e].Fits(u);
    };
    for (const Outcome& o : outcomes) {
        if (!o.pass && !o.undecided) {
            for (char16_t u : o.part) count(u);
        }
    }
    for (const Map& m : kinds) {
        for (const auto& [from, to] : m) count(to);
    }
    for (const Units& g : prefixOfGroup) {
        for (char16_t p : g) {
            if (p && p != kStop) count(p);
        }
    }
    const Encoding enc = encodings[misfits[1] < misfits[0] ? 1 : 0];
    t.loAdd = enc.loAdd;
    t.hiAdd = enc.hiAdd;
    t.shape.encoding = enc.loAdd == 0 ? VectorTable::kLatinBytes : VectorTable::kCyrillicBytes;

    for (int r = 0; r < 128; ++r) {
        Outcome& o = outcomes[r];
        for (char16_t u : o.part) o.undecided = o.undecided || (!o.pass && !enc.Fits(u));
        uint8_t e = 0;
        if (o.undecided) {
            e = VectorTable::kUndecided;
        } else if (o.iotated) {
            e = VectorTable::kIotated;
            t.second[r] = enc.Encode(o.part.back());
            t.first[r] = static_cast<uint8_t>(o.group * VectorTable::kClasses);
        } else {
            e = o.pass ? VectorTable::kPassLen : static_cast<uint8_t>(o.part.size());
            if (!o.pass && !o.part.empty()) t.second[r] = enc.Encode(o.part.back());
            if (o.part.size() == 2) t.first[r] = enc.Encode(o.part[0]);
        }
        const uint8_t lastClass = o.undecided ? VectorTable::kUnknownClass : o.lastClass;
        t.emit[r] = static_cast<uint8_t>(e | lastClass << VectorTable::kClassShift | (o.taker ? VectorTable::kTaker : 0));
    }
    for (size_t k = 0; k < kinds.size(); ++k) {
        for (const auto& [from, to] : kinds[k]) {
            if (!enc.Fits(to)) return;
            t.merged[k][codeOf[windowIndex(from)]] = enc.Encode(to);
        }
    }
    static_assert(VectorTable::kPrefixGroups * VectorTable::kClasses == std::size(VectorTable{}.prefix));
    for (size_t g = 0; g < prefixOfGroup.size(); ++g) {
        for (size_t c = 0; c < VectorTable::kClasses; ++c) {
            const char16_t p = prefixOfGroup[g][c];
            const size_t at = g * VectorTable::kClasses + c;
            if (p == kStop) continue;  // prefixLen 0: the rule decides
            if (p && !enc.Fits(p)) return;
            t.prefix[at] = p ? enc.Encode(p) : 0;
            t.prefixLen[at] = p ? 2 : 1;
        }
    }

    for (const Letter& l : letters) {
        if (l.kind == Letter::Iotated) t.shape.features |= VectorTable::kReadsBefore;
        if (!l.takeSet.empty()) {
            const uint8_t take = bit(l.takeSet);
            if (t.takeMask != 0 && t.takeMask != take) t.shape.features |= VectorTable::kTakeSets;
            t.takeMask = take;
            t.shape.features |= VectorTable::kTakes;
        }
        if (l.mergeKind) t.shape.features |= VectorTable::kMerges;
        if (!l.undecidedSet.empty()) t.shape.features |= VectorTable::kUndecidedSets;
    }
    // The units a direct copy must not meet: letters and taken units.
    for (char16_t u : coded) {
        if (letterOf[u] < 0 && !takeable[u]) continue;
        const int w = u < 0x80 ? 0 : 1;
        if (t.ruleLo[w] > t.ruleHi[w]) {
            t.ruleLo[w] = t.ruleHi[w] = u;
        } else {
            t.ruleLo[w] = std::min(t.ruleLo[w], u);
            t.ruleHi[w] = std::max(t.ruleHi[w], u);
        }
    }
    // Where the sets are not packed, the one set every taker takes becomes
    // bit 7, the sign bit, as kTaker is of an emit byte.
    if ((t.shape.features & (VectorTable::kTakes | VectorTable::kTakeSets)) == VectorTable::kTakes &&
        sets.size() > 4 && sets.size() < 8) {
        const uint8_t from = t.takeMask;
        for (uint8_t* table : {t.after, t.variantSet, t.takeSet, t.undecidedSet}) {
            for (int r = 0; r < 128; ++r) {
                if (table[r] & from) table[r] = static_cast<uint8_t>((table[r] & ~from) | 0x80);
            }
        }
        t.takeMask = 0x80;
        t.shape.features |= VectorTable::kTakeSign;
    }
    if (sets.size() <= 4) {
        t.shape.features |= VectorTable::kPackedSets;
        for (int r = 0; r < 128; ++r) t.afterVariant[r] = static_cast<uint8_t>(t.after[r] | t.variantSet[r] << 4);
    }
    // Units the tables do not tell apart share a code, the first of them.
    // Fewer codes are fewer rows for the kernels to look up. The codes by
    // unit are written here, once they are final.
    uint8_t codes = 0;  // how many there are, 0 among them
    {
        uint8_t* const byCode[] = {t.after, t.variantSet, t.afterVariant, t.takeSet, t.undecidedSet, t.mergeKind,
                                   t.emit, t.first, t.second, t.merged[0], t.merged[1], t.merged[2]};
        const auto same = [&](int a, int b) {
            for (const uint8_t* table : byCode) {
                if (table[a] != table[b]) return false;
            }
            return true;
        };
        bool isCode[VectorTable::kVariant] = {true};
        for (const char16_t u : coded) isCode[codeOf[windowIndex(u)]] = true;
        uint8_t renumber[VectorTable::kVariant] = {};
        for (int r = 0; r < VectorTable::kVariant; ++r) {
            if (!isCode[r]) continue;
            int match = -1;  // a letter with a variant keeps its code
            for (int a = 0; r >= next && a < r && match < 0; ++a) {
                if (isCode[a] && (a == 0 || a >= next) && same(a, r)) match = a;
            }
            renumber[r] = match >= 0 ? renumber[match] : codes++;
        }
        // Then codes that every table but the output ones puts alike go
        // together, sixteen to a row where there are that many: such a row
        // holds one value in those tables, which a kernel need not look up.
        // Letters of two units and the units a letter takes stay first.
        {
            std::vector<int> oldOf(codes);
            for (int r = VectorTable::kVariant - 1; r >= 0; --r) {
                if (isCode[r]) oldOf[renumber[r]] = r;
            }
            const auto alike = [&](int a, int b) {
                for (const uint8_t* table : {t.after, t.variantSet, t.afterVariant, t.takeSet, t.undecidedSet,
                                             t.mergeKind, t.emit}) {
                    if (table[oldOf[a]] != table[oldOf[b]]) return false;
                }
                return true;
            };
            std::vector<int> order(next), rest;
            for (int c = 0; c < next; ++c) order[c] = c;
            std::vector<std::vector<int>> groups;
            for (int c = next; c < codes; ++c) {
                const int r = oldOf[c];
                if (t.first[r] || t.merged[0][r] || t.merged[1][r] || t.merged[2][r]) {
                    order.push_back(c);
                    continue;
                }
                size_t g = 0;
                while (g < groups.size() && !alike(groups[g].front(), c)) ++g;
                if (g == groups.size()) groups.emplace_back();
                groups[g].push_back(c);
            }
            std::vector<int> rows;  // whole rows of alike codes
            for (const std::vector<int>& g : groups) {
                const size_t whole = g.size() / 16 * 16;
                rows.insert(rows.end(), g.begin(), g.begin() + static_cast<std::ptrdiff_t>(whole));
                rest.insert(rest.end(), g.begin() + static_cast<std::ptrdiff_t>(whole), g.end());
            }
            // The rest fills the row the first codes leave open, so that the
            // whole rows start on one; short of it, whole rows give way.
            const size_t open = (16 - order.size() % 16) % 16;
            while (rest.size() < open && !rows.empty()) {
                rest.insert(rest.end(), rows.end() - 16, rows.end());
                rows.resize(rows.size() - 16);
            }
            std::sort(rest.begin(), rest.end());
            const size_t head = std::min(open, rest.size());
            order.insert(order.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(head));
            order.insert(order.end(), rows.begin(), rows.end());
            order.insert(order.end(), rest.begin() + static_cast<std::ptrdiff_t>(head), rest.end());
            std::vector<uint8_t> at(codes);
            for (int k = 0; k < codes; ++k) at[order[k]] = static_cast<uint8_t>(k);
            for (int r = 0; r < VectorTable::kVariant; ++r) {
                if (isCode[r]) renumber[r] = at[renumber[r]];
            }
        }
        for (uint8_t* table : byCode) {
            uint8_t moved[VectorTable::kVariant] = {};
            for (int r = 0; r < VectorTable::kVariant; ++r) {
                if (isCode[r]) moved[renumber[r]] = table[r];
            }
            std::copy(moved, moved + VectorTable::kVariant, table);
        }
        for (uint8_t& c : codeOf) c = renumber[c];
        for (const char16_t u : coded) {
            const uint8_t r = codeOf[windowIndex(u)];
            (u < 0x80 ? t.code[0][u] : t.code[1][u - t.window]) = r;
            t.codeOfUnit[u] = r;
        }
    }
    for (size_t u = 0; u < std::size(t.afterOfUnit); ++u) t.afterOfUnit[u] = t.after[t.codeOfUnit[u]];
    const int highest = codes - 1;
    const uint8_t upTo = static_cast<uint8_t>((2u << (highest >> 4)) - 1);
    const auto rowsOf = [](const uint8_t* table, uint8_t mask, int size = 128) {
        uint8_t rows = 0;
        for (int i = 0; i < size; ++i) {
            if (table[i]) rows |= static_cast<uint8_t>(1u << (i >> 4));
        }
        return static_cast<uint8_t>(rows & mask);
    };
    VectorShape& s = t.shape;
    s.codeRows = upTo;
    s.code[0] = rowsOf(t.code[0], 0xFF);
    s.code[1] = rowsOf(t.code[1], 0xFF);
    s.after = rowsOf(t.after, upTo);
    s.variantSet = rowsOf(t.variantSet, upTo);
    s.afterVariant = rowsOf(t.afterVariant, upTo);
    s.takeSet = rowsOf(t.takeSet, upTo);
    s.undecidedSet = rowsOf(t.undecidedSet, upTo);
    s.mergeKind = rowsOf(t.mergeKind, upTo);
    // Of the tables by outcome, the rows a code's own outcome reads: the
    // variant outcomes have a lookup of their own.
    const auto ownRowsOf = [&](const uint8_t* table) {
        uint8_t rows = table[0] ? 1 : 0;  // code 0: every unit without one
        for (const char16_t u : coded) {
            const uint8_t r = codeOf[windowIndex(u)];
            if (table[r]) rows |= static_cast<uint8_t>(1u << (r >> 4));
        }
        return rows;
    };
    s.emit = ownRowsOf(t.emit);
    s.first = ownRowsOf(t.first);
    s.second = ownRowsOf(t.second);
    for (int k = 0; k < 3; ++k) s.merged[k] = rowsOf(t.merged[k], upTo);
    // The variant outcomes, as the codes with a variant read them.
    const uint8_t variants = next > 1 ? static_cast<uint8_t>((2u << ((next - 1) >> 4)) - 1) : 0;
    constexpr int kV = VectorTable::kVariant;
    s.emitVariant = rowsOf(t.emit + kV, variants, 128 - kV);
    s.firstVariant = rowsOf(t.first + kV, variants, 128 - kV);
    s.secondVariant = rowsOf(t.second + kV, variants, 128 - kV);
    const uint8_t* const uniformOf[] = {t.after, t.afterVariant, t.emit};
    for (int u = 0; u < 3; ++u) {
        for (int k = 0; 16 * k < codes; ++k) {
            const uint8_t* const row = uniformOf[u] + 16 * k;
            if (!std::all_of(row, row + std::min(16, codes - 16 * k), [&](uint8_t v) { return v == row[0]; })) continue;
            s.uniform[u] |= static_cast<uint8_t>(1u << k);
            std::fill_n(t.uniform[u] + VectorTable::kUniformBytes * k, VectorTable::kUniformBytes, row[0]);
        }
    }
    if (s.encoding == VectorTable::kLatinBytes) {
        const auto ascii = [](const uint8_t* bytes, size_t n) {
            return std::all_of(bytes, bytes + n, [](uint8_t b) { return b < 0x80; });
        };
        if (ascii(t.first, 128) && ascii(t.prefix, 16)) s.ascii |= 1;
        if (ascii(t.second, 128) && ascii(&t.merged[0][0], 3 * 128)) s.ascii |= 2;
    }
    t.kernel = KernelFor(t.shape);
    t.usable = true;
}

}  // namespace vector_build
