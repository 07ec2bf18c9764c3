// A conversion's vector table from its letter rule: the rule probed on
// every unit and neighbour that matter, then codes, sets as bits, outcomes
// and the encoding of output units, a stage at a time (VectorBuilder).
#include <algorithm>
#include <array>
#include <iterator>

#include "TableBuilder.h"

namespace {

using Units = std::vector<char16_t>;
using Map = std::vector<std::pair<char16_t, char16_t>>;  // taken unit, what it becomes

constexpr uint32_t kSpan = alphabet::kIndexSpan;
constexpr char16_t kOther = 0xFFFF;  // stands for every unit outside the windows
constexpr char16_t kStop = 0xFFFF;   // a prefix the rule decides, not the kernel
constexpr int kV = VectorTable::kVariant;

// What one letter does, as the kernels can say it.
struct Letter {
    char16_t unit = 0;
    enum Kind { Plain, Iotated, Undecided } kind = Plain;
    Units base;     // output with an ordinary unit after it
    Units variant;  // output with a unit of `variantSet` after it
    Units variantSet, takeSet, undecidedSet;
    Map merged;
    int mergeKind = 0;
    int group = 0;  // an Iotated letter's prefix group
    // An Iotated letter's base and variant vowel are its output's last
    // unit whatever the character before: else its class as the character
    // before the next is not known.
    bool exact[2] = {true, true};
};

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

bool Contains(const Units& set, char16_t u) { return std::find(set.begin(), set.end(), u) != set.end(); }

Units Made(const ProbeFrame& f) { return Units(f.units, f.units + f.n); }

// The same output and the same taking: a unit outside the windows must be
// as kOther to every rule.
bool Same(const ProbeFrame& a, const ProbeFrame& b) {
    return a.n == b.n && std::equal(a.units, a.units + a.n, b.units) && a.taken == b.taken &&
           a.complex == b.complex;
}

bool Agrees(const Map& table, const Map& more) {
    for (const auto& [from, to] : more) {
        for (const auto& [f, t] : table) {
            if (f == from && t != to) return false;
        }
    }
    return true;
}

// The stages, in order, each deciding one thing of the table. A stage that
// finds the rule beyond what the kernels can say returns false, and the
// table is not usable; a letter beyond them is left to the rule (Undecided).
class VectorBuilder {
public:
    explicit VectorBuilder(const ProbeRule& rule) : rule_(rule) {}

    VectorTable Build() {
        FindLetters();
        if (!ChooseWindows()) return {};
        ProbeReaders();
        GroupReaders();
        if (!ClassesBefore() || !ProbeTakers()) return {};
        MergeKinds();
        if (!SetBits() || !AssignCodes()) return {};
        Outcomes();
        ChooseEncoding();
        if (!EncodeOutcomes()) return {};
        Features();
        RuleRanges();
        MergeAlikeCodes();
        RowsOfAlikeCodes();
        MoveCodes();
        ShapeRows();
        t_.usable = true;
        return t_;
    }

private:
    ProbeFrame Probe(char16_t before, char16_t c, char16_t after) const { return ::Probe(rule_, before, c, after); }
    int WindowIndex(char16_t u) const { return u < 0x80 ? u : 0x80 + (u - t_.window); }
    uint8_t BitOf(const Units& set) const;
    // The tables by code, as the stages fill them.
    std::array<uint8_t*, 12> ByCode() {
        return {t_.after, t_.variantSet, t_.afterVariant, t_.takeSet,   t_.undecidedSet, t_.mergeKind,
                t_.emit,  t_.first,      t_.second,       t_.merged[0], t_.merged[1],    t_.merged[2]};
    }
    void Undecide(Letter& l);

    void FindLetters();
    bool ChooseWindows();
    void ProbeReaders();
    void GroupReaders();
    bool ClassesBefore();
    bool ProbeTakers();
    void MergeKinds();
    bool SetBits();
    bool AssignCodes();
    void Outcomes();
    void ChooseEncoding();
    bool EncodeOutcomes();
    void Features();
    void RuleRanges();
    void MergeAlikeCodes();
    void RowsOfAlikeCodes();
    void MoveCodes();
    void ShapeRows();

    const ProbeRule& rule_;
    VectorTable t_;
    std::vector<Letter> letters_;
    Units windowUnits_;          // the units of both windows
    Units afters_;               // those and kOther: the units after a letter it may tell apart
    std::vector<bool> outside_;  // by unit below kSpan: outside the windows
    // Letters that read the character before, and each one's prefix by
    // the character before: index b for unit b below kSpan, kSpan for every
    // other unit; kStop where its output is not that prefix and vowel.
    std::vector<size_t> readers_;
    std::vector<Units> prefixOf_;
    std::vector<Units> groupPrefix_;    // by group, by character before as above
    std::vector<Units> prefixOfGroup_;  // by group, by class
    std::vector<uint8_t> classOf_;      // by unit: its class as the character before
    std::vector<Map> kinds_;            // the merged tables
    std::vector<Units> sets_;           // bit k of `after` is set k
    std::vector<int> letterOf_;         // by unit: its letter, or -1
    std::vector<bool> takeable_;        // by unit: some letter takes it
    Units coded_;                       // the units with a code of their own
    uint8_t codeOf_[256] = {};          // by window index
    uint8_t variantCodes_ = 1;          // codes below this have a variant
    Outcome outcomes_[128];
    Encoding enc_{0, 0};
    bool isCode_[kV] = {true};
    uint8_t renumber_[kV] = {};
    uint8_t codes_ = 0;  // how many there are once renumbered, 0 among them
};

uint8_t VectorBuilder::BitOf(const Units& set) const {
    if (set.empty()) return 0;
    return static_cast<uint8_t>(1u << (std::find(sets_.begin(), sets_.end(), set) - sets_.begin()));
}

void VectorBuilder::Undecide(Letter& l) {
    const char16_t unit = l.unit;
    l = Letter();
    l.unit = unit;
    l.kind = Letter::Undecided;
}

// The letters: the units below kSpan whose rule, between ordinary
// neighbours, does anything but put them out as they are.
void VectorBuilder::FindLetters() {
    for (uint32_t u = 1; u < kSpan; ++u) {
        const ProbeFrame f = Probe(kOther, static_cast<char16_t>(u), kOther);
        if (f.readBefore || f.readAfter || f.complex || f.taken || f.n != 1 || f.units[0] != u) {
            Letter l;
            l.unit = static_cast<char16_t>(u);
            l.base = Made(f);
            letters_.push_back(l);
        }
    }
}

// The second window: the 128 units from the first letter at or above 0x80.
// Every letter must lie in one of the two; both lie below kSpan, as
// codeOfUnit needs.
bool VectorBuilder::ChooseWindows() {
    static_assert(kSpan % 0x80 == 0);
    for (const Letter& l : letters_) {
        if (l.unit >= 0x80) {
            t_.window = static_cast<char16_t>(l.unit & ~0x7F);
            break;
        }
    }
    for (uint32_t u = 0; u < 0x80; ++u) windowUnits_.push_back(static_cast<char16_t>(u));
    if (t_.window != 0) {
        for (uint32_t u = t_.window; u < t_.window + 0x80u; ++u) windowUnits_.push_back(static_cast<char16_t>(u));
    }
    for (const Letter& l : letters_) {
        if (l.unit >= 0x80 && (t_.window == 0 || l.unit - t_.window >= 0x80)) return false;
    }
    afters_ = windowUnits_;
    afters_.push_back(kOther);
    // The units below kSpan outside the windows have code 0, as every unit
    // beyond: the rule must not tell them from kOther (beyond kSpan the
    // quick table assumes as much).
    outside_.assign(kSpan, true);
    for (char16_t u : windowUnits_) outside_[u] = false;
    return true;
}

// Which letters that read the character before (and maybe the one after)
// the kernels decide: a prefix by the character before, then a vowel by
// the one after (Iotated). The others are left to the rule.
void VectorBuilder::ProbeReaders() {
    for (size_t i = 0; i < letters_.size(); ++i) {
        Letter& l = letters_[i];
        const ProbeFrame plain = Probe(kOther, l.unit, kOther);
        if (plain.complex) {
            l.kind = Letter::Undecided;
            continue;
        }
        if (!plain.readBefore) continue;
        l.kind = Letter::Undecided;  // until it is shown to fit
        if (plain.n == 0 || plain.n > 2 || plain.taken) continue;
        const char16_t vowel = plain.units[plain.n - 1];
        // The vowel by the unit after, an ordinary character before.
        Units variantSet;
        char16_t variant = 0;
        bool fits = true;
        if (plain.readAfter) {
            for (char16_t a : afters_) {
                const ProbeFrame f = Probe(kOther, l.unit, a);
                if (f.taken || f.complex || f.n != plain.n || !std::equal(f.units, f.units + f.n - 1, plain.units)) {
                    fits = false;
                    break;
                }
                const char16_t v = f.units[f.n - 1];
                if (v == vowel) continue;
                if (variant != 0 && v != variant) {
                    fits = false;
                    break;
                }
                variant = v;
                variantSet.push_back(a);
            }
            for (uint32_t a = 0; fits && a < kSpan; ++a) {
                if (outside_[a] && !Same(Probe(kOther, l.unit, static_cast<char16_t>(a)), plain)) fits = false;
            }
        }
        if (!fits || Contains(variantSet, kOther)) continue;
        Units mine(kSpan + 1, kStop);
        bool exact[2] = {true, true};
        for (uint32_t b = 0; b <= kSpan; ++b) {
            const char16_t before = b == kSpan ? kOther : static_cast<char16_t>(b);
            const ProbeFrame f = Probe(before, l.unit, kOther);
            if (f.taken || f.complex || f.n == 0 || f.n > 2 || f.units[f.n - 1] != vowel) {
                exact[0] = false;
                continue;
            }
            char16_t pre = f.n == 2 ? f.units[0] : 0;
            // The same prefix, and the variant, before every unit of the
            // variant set (units outside the windows are as kOther).
            for (size_t k = 0; (b == kSpan || !outside_[b]) && k < variantSet.size(); ++k) {
                const ProbeFrame g = Probe(before, l.unit, variantSet[k]);
                if (g.taken || g.complex || g.n == 0 || g.units[g.n - 1] != variant) exact[1] = false;
                if (g.taken || g.complex || g.n != f.n || (f.n == 2 && g.units[0] != f.units[0]) ||
                    g.units[g.n - 1] != variant) {
                    pre = kStop;
                }
            }
            mine[b] = pre;
        }
        if (mine[kSpan] == kStop) continue;
        l.kind = Letter::Iotated;
        l.base = {vowel};
        l.exact[0] = exact[0];
        l.exact[1] = exact[1];
        if (variant != 0) {
            l.variant = {variant};
            l.variantSet = variantSet;
        }
        readers_.push_back(i);
        prefixOf_.push_back(std::move(mine));
    }
}

// The prefix groups: readers that put the same prefix after an ordinary
// character share a group and its prefixes; where they differ, the rule
// decides. Readers without a variant name the groups first: group 0 is a
// `first` of 0, and their codes may lie in any row of that table.
void VectorBuilder::GroupReaders() {
    std::vector<size_t> byVariant;
    for (const bool plainFirst : {true, false}) {
        for (size_t r = 0; r < readers_.size(); ++r) {
            if (letters_[readers_[r]].variantSet.empty() == plainFirst) byVariant.push_back(r);
        }
    }
    for (const size_t r : byVariant) {
        size_t g = 0;
        while (g < groupPrefix_.size() && groupPrefix_[g][kSpan] != prefixOf_[r][kSpan]) ++g;
        if (g == VectorTable::kPrefixGroups) {
            Undecide(letters_[readers_[r]]);
            continue;
        }
        if (g == groupPrefix_.size()) {
            groupPrefix_.push_back(prefixOf_[r]);
        } else {
            for (uint32_t b = 0; b <= kSpan; ++b) {
                if (groupPrefix_[g][b] != prefixOf_[r][b]) groupPrefix_[g][b] = kStop;
            }
        }
        letters_[readers_[r]].group = static_cast<int>(g);
    }
}

// The classes of the characters before: what the groups put after each,
// numbered from that of an ordinary character. Too many, and the readers
// are left to the rule; every character outside the windows must be an
// ordinary one.
bool VectorBuilder::ClassesBefore() {
    std::vector<uint8_t> spanClass(kSpan + 1, 0);
    std::vector<Units> classes;  // each class's prefix by group
    const auto tupleOf = [&](uint32_t b) {
        Units k;
        for (const Units& g : groupPrefix_) k.push_back(g[b]);
        return k;
    };
    classes.push_back(tupleOf(kSpan));
    for (uint32_t b = 0; b <= kSpan; ++b) {
        const Units k = tupleOf(b);
        size_t c = 0;
        while (c < classes.size() && classes[c] != k) ++c;
        if (c == classes.size()) classes.push_back(k);
        spanClass[b] = static_cast<uint8_t>(c);
    }
    if (classes.size() > VectorTable::kUnknownClass) {
        for (const size_t r : readers_) Undecide(letters_[r]);
        std::fill(spanClass.begin(), spanClass.end(), 0);
        classes.resize(1);
        groupPrefix_.clear();
    }
    prefixOfGroup_.assign(groupPrefix_.size(), Units(VectorTable::kClasses, kStop));
    for (size_t g = 0; g < groupPrefix_.size(); ++g) {
        for (size_t c = 0; c < classes.size(); ++c) prefixOfGroup_[g][c] = classes[c][g];
    }
    for (uint32_t b = 0; b < kSpan; ++b) {
        if (outside_[b] && spanClass[b] != spanClass[kSpan]) return false;
    }
    // Every character outside the span is an ordinary one, as BuildQuick assumes.
    classOf_.assign(0x10000, spanClass[kSpan]);
    std::copy(spanClass.begin(), spanClass.end() - 1, classOf_.begin());
    return true;
}

// What the plain letters that read the unit after do with it: the units
// they take (erase or overwrite), what a taken unit becomes (merged), and
// the sets after them that choose their variant or leave them to the rule.
bool VectorBuilder::ProbeTakers() {
    for (Letter& l : letters_) {
        if (l.kind != Letter::Plain) continue;
        const ProbeFrame plain = Probe(kOther, l.unit, kOther);
        if (!plain.readAfter) continue;
        std::vector<ProbeFrame> by;
        by.reserve(afters_.size());
        for (char16_t a : afters_) by.push_back(Probe(kOther, l.unit, a));
        for (uint32_t a = 0; a < kSpan; ++a) {
            if (outside_[a] && !Same(Probe(kOther, l.unit, static_cast<char16_t>(a)), by.back())) return false;
        }
        // What it takes: the same output for each, or the same but for the
        // last unit, which is then the taken unit's (merged) output.
        Units taken;
        const ProbeFrame* one = nullptr;
        bool same = true;
        bool sameButLast = true;
        for (size_t i = 0; i < afters_.size(); ++i) {
            const ProbeFrame& f = by[i];
            if (f.complex) l.kind = Letter::Undecided;
            if (!f.taken) continue;
            taken.push_back(afters_[i]);
            if (!one) {
                one = &f;
                continue;
            }
            same = same && std::equal(f.units, f.units + f.n, one->units, one->units + one->n);
            sameButLast = sameButLast && f.n == one->n && f.n >= 1 && std::equal(f.units, f.units + f.n - 1, one->units);
        }
        if (l.kind == Letter::Undecided || Contains(taken, kOther)) {
            l.kind = Letter::Undecided;
            continue;
        }
        Units takerPart;
        if (one && same) {
            takerPart = Made(*one);
        } else if (one && sameButLast) {
            takerPart = Units(one->units, one->units + one->n - 1);
            for (size_t i = 0; i < afters_.size(); ++i) {
                if (by[i].taken) l.merged.push_back({afters_[i], by[i].units[by[i].n - 1]});
            }
        } else if (one) {
            l.kind = Letter::Undecided;
            continue;
        }
        l.takeSet = taken;
        // The outputs other than the ordinary one: the first is the variant
        // (the one with the taken units, if any), a second one is left to
        // the rule, a third makes the letter the rule's alone.
        std::vector<Units> parts;
        std::vector<Units> sets;
        for (size_t i = 0; i < afters_.size(); ++i) {
            const ProbeFrame& f = by[i];
            if (f.taken ? takerPart == l.base : std::equal(f.units, f.units + f.n, l.base.begin(), l.base.end())) continue;
            const Units part = f.taken ? takerPart : Made(f);
            size_t k = 0;
            while (k < parts.size() && parts[k] != part) ++k;
            if (k == parts.size()) {
                parts.push_back(part);
                sets.emplace_back();
            }
            sets[k].push_back(afters_[i]);
        }
        if (parts.size() > 2) {
            l.kind = Letter::Undecided;
            continue;
        }
        if (parts.size() == 2) {
            // Keep decided whatever holds a taken unit, else the larger set.
            const bool swap = taken.empty() ? sets[1].size() > sets[0].size() : Contains(sets[1], taken.front());
            if (swap) {
                std::swap(parts[0], parts[1]);
                std::swap(sets[0], sets[1]);
            }
            for (char16_t a : taken) {
                if (Contains(sets[1], a)) l.kind = Letter::Undecided;
            }
            l.undecidedSet = sets[1];
        }
        if (!parts.empty()) {
            l.variant = parts[0];
            l.variantSet = sets[0];
        }
    }
    return true;
}

// The merged tables: letters whose merged outputs agree wherever their
// taken units meet share one, of three. Letters left to the rule keep no
// sets, and a reader only its variant set.
void VectorBuilder::MergeKinds() {
    for (Letter& l : letters_) {
        if (l.kind != Letter::Plain || l.merged.empty()) continue;
        size_t k = 0;
        while (k < kinds_.size() && !Agrees(kinds_[k], l.merged)) ++k;
        if (k == 3) {
            l.kind = Letter::Undecided;
            continue;
        }
        if (k == kinds_.size()) kinds_.emplace_back();
        kinds_[k].insert(kinds_[k].end(), l.merged.begin(), l.merged.end());
        l.mergeKind = static_cast<int>(k + 1);
    }
    for (Letter& l : letters_) {
        if (l.kind == Letter::Plain) continue;
        if (l.kind != Letter::Iotated) l.variantSet.clear();
        l.takeSet.clear();
        l.undecidedSet.clear();
        l.mergeKind = 0;
    }
}

// The sets as bits of `after`: each distinct variant, take and undecided
// set one bit, at most eight. A letter that takes and can be taken would
// need the step before it.
bool VectorBuilder::SetBits() {
    letterOf_.assign(0x10000, -1);
    takeable_.assign(0x10000, false);
    for (size_t i = 0; i < letters_.size(); ++i) {
        const Letter& l = letters_[i];
        letterOf_[l.unit] = static_cast<int>(i);
        for (const Units* s : {&l.variantSet, &l.takeSet, &l.undecidedSet}) {
            if (!s->empty() && std::find(sets_.begin(), sets_.end(), *s) == sets_.end()) sets_.push_back(*s);
        }
        for (char16_t a : l.takeSet) takeable_[a] = true;
    }
    if (sets_.size() > 8) return false;
    for (const Letter& l : letters_) {
        if (!l.takeSet.empty() && takeable_[l.unit]) return false;
    }
    return true;
}

// The codes: the letters with a variant first, below kVariantCodes (their
// variant outcome is the code plus kVariant), then every other unit that
// a table tells apart: letters of two units, then the units a letter
// takes, then the rest, so that the tables of first units and of merged
// units have few rows (the kernels look up each row a table has).
bool VectorBuilder::AssignCodes() {
    const uint8_t ordinary = classOf_[kOther];
    for (char16_t u : windowUnits_) {
        bool need = letterOf_[u] >= 0 || classOf_[u] != ordinary;
        for (const Units& s : sets_) need = need || Contains(s, u);
        if (need) coded_.push_back(u);
    }
    bool used[128] = {true};
    const auto hasVariant = [&](char16_t u) { return letterOf_[u] >= 0 && !letters_[letterOf_[u]].variantSet.empty(); };
    for (char16_t u : coded_) {
        if (!hasVariant(u)) continue;
        if (variantCodes_ >= VectorTable::kVariantCodes) return false;
        used[variantCodes_] = used[variantCodes_ | kV] = true;
        codeOf_[WindowIndex(u)] = variantCodes_++;
    }
    const auto rank = [&](char16_t u) {
        const int i = letterOf_[u];
        if (i >= 0 && letters_[i].kind == Letter::Plain && letters_[i].base.size() == 2) return 0;
        return takeable_[u] ? 1 : 2;
    };
    for (const int pass : {0, 1, 2}) {
        for (char16_t u : coded_) {
            if (hasVariant(u) || rank(u) != pass) continue;
            uint8_t c = 1;
            while (c < kV && used[c]) ++c;
            if (c == kV) return false;
            used[c] = true;
            codeOf_[WindowIndex(u)] = c;
        }
    }
    return true;
}

// Each code's outcomes, its own and its variant's: what it puts out, and
// whether it passes, reads the character before, takes the unit after or
// is left to the rule; and the sets of its code.
void VectorBuilder::Outcomes() {
    outcomes_[0].pass = true;
    outcomes_[0].part = {kOther};
    outcomes_[0].lastClass = classOf_[kOther];
    const auto settle = [&](Outcome& o, const Units& part, char16_t self) {
        o.part = part;
        o.pass = part.size() == 1 && part[0] == self;
        o.undecided = part.size() > 2;
        o.lastClass = takeable_[self] || part.empty() ? VectorTable::kUnknownClass : classOf_[part.back()];
    };
    for (char16_t u : coded_) {
        const uint8_t r = codeOf_[WindowIndex(u)];
        uint8_t in = 0;
        for (size_t k = 0; k < sets_.size(); ++k) {
            if (Contains(sets_[k], u)) in |= static_cast<uint8_t>(1u << k);
        }
        t_.after[r] = in;
        Outcome& o = outcomes_[r];
        if (letterOf_[u] < 0) {
            settle(o, {u}, u);
            continue;
        }
        const Letter& l = letters_[letterOf_[u]];
        switch (l.kind) {
        case Letter::Undecided: o.undecided = true; break;
        case Letter::Iotated: {
            const auto reads = [&](Outcome& io, const Units& vowel, bool exact) {
                io.iotated = true;
                io.group = l.group;
                io.part = vowel;
                io.lastClass = takeable_[u] || !exact ? VectorTable::kUnknownClass : classOf_[vowel.back()];
            };
            reads(o, l.base, l.exact[0]);
            if (!l.variantSet.empty()) reads(outcomes_[r | kV], l.variant, l.exact[1]);
            t_.variantSet[r] = BitOf(l.variantSet);
            break;
        }
        case Letter::Plain:
            settle(o, l.base, u);
            if (!l.variantSet.empty()) settle(outcomes_[r | kV], l.variant, u);
            t_.variantSet[r] = BitOf(l.variantSet);
            t_.takeSet[r] = BitOf(l.takeSet);
            if (!l.takeSet.empty()) {
                outcomes_[r].taker = true;
                // A code without a variant has no variant outcome: r | kVariant
                // would be another code's.
                if (!l.variantSet.empty()) outcomes_[r | kV].taker = true;
            }
            t_.undecidedSet[r] = BitOf(l.undecidedSet);
            t_.mergeKind[r] = static_cast<uint8_t>(l.mergeKind);
            break;
        }
    }
}

// The encoding of output units as bytes: the one every output unit fits,
// or the one most fit, the others left to the rule.
void VectorBuilder::ChooseEncoding() {
    const Encoding encodings[2] = {{0, 0x80}, {0x400, 0}};
    size_t misfits[2] = {0, 0};
    const auto count = [&](char16_t u) {
        for (int e = 0; e < 2; ++e) misfits[e] += !encodings[e].Fits(u);
    };
    for (const Outcome& o : outcomes_) {
        if (!o.pass && !o.undecided) {
            for (char16_t u : o.part) count(u);
        }
    }
    for (const Map& m : kinds_) {
        for (const auto& [from, to] : m) count(to);
    }
    for (const Units& g : prefixOfGroup_) {
        for (char16_t p : g) {
            if (p && p != kStop) count(p);
        }
    }
    enc_ = encodings[misfits[1] < misfits[0] ? 1 : 0];
    t_.loAdd = enc_.loAdd;
    t_.hiAdd = enc_.hiAdd;
    t_.shape.encoding = enc_.loAdd == 0 ? VectorTable::kLatinBytes : VectorTable::kCyrillicBytes;
}

// The tables of output bytes: each outcome's emit byte and units, the
// merged units and the prefixes. An outcome with a unit the encoding does
// not fit is left to the rule; a merged unit or prefix that does not fit
// makes the table unusable.
bool VectorBuilder::EncodeOutcomes() {
    for (int r = 0; r < 128; ++r) {
        Outcome& o = outcomes_[r];
        for (char16_t u : o.part) o.undecided = o.undecided || (!o.pass && !enc_.Fits(u));
        uint8_t e = 0;
        if (o.undecided) {
            e = VectorTable::kUndecided;
        } else if (o.iotated) {
            e = VectorTable::kIotated;
            t_.second[r] = enc_.Encode(o.part.back());
            t_.first[r] = static_cast<uint8_t>(o.group * VectorTable::kClasses);
        } else {
            e = o.pass ? VectorTable::kPassLen : static_cast<uint8_t>(o.part.size());
            if (!o.pass && !o.part.empty()) t_.second[r] = enc_.Encode(o.part.back());
            if (o.part.size() == 2) t_.first[r] = enc_.Encode(o.part[0]);
        }
        const uint8_t lastClass = o.undecided ? VectorTable::kUnknownClass : o.lastClass;
        t_.emit[r] =
            static_cast<uint8_t>(e | lastClass << VectorTable::kClassShift | (o.taker ? VectorTable::kTaker : 0));
    }
    for (size_t k = 0; k < kinds_.size(); ++k) {
        for (const auto& [from, to] : kinds_[k]) {
            if (!enc_.Fits(to)) return false;
            t_.merged[k][codeOf_[WindowIndex(from)]] = enc_.Encode(to);
        }
    }
    static_assert(VectorTable::kPrefixGroups * VectorTable::kClasses == std::size(VectorTable{}.prefix));
    for (size_t g = 0; g < prefixOfGroup_.size(); ++g) {
        for (size_t c = 0; c < VectorTable::kClasses; ++c) {
            const char16_t p = prefixOfGroup_[g][c];
            const size_t at = g * VectorTable::kClasses + c;
            if (p == kStop) continue;  // prefixLen 0: the rule decides
            if (p && !enc_.Fits(p)) return false;
            t_.prefix[at] = p ? enc_.Encode(p) : 0;
            t_.prefixLen[at] = p ? 2 : 1;
        }
    }
    return true;
}

// The features the table needs, and how the kernels find a taker's set:
// by code (kTakeSets), else `takeMask`, moved to bit 7 where the sets are
// not packed (kTakeSign), as kTaker is of an emit byte. At most four sets
// are packed with `after` (kPackedSets).
void VectorBuilder::Features() {
    VectorShape& s = t_.shape;
    for (const Letter& l : letters_) {
        if (l.kind == Letter::Iotated) s.features |= VectorTable::kReadsBefore;
        if (!l.takeSet.empty()) {
            const uint8_t take = BitOf(l.takeSet);
            if (t_.takeMask != 0 && t_.takeMask != take) s.features |= VectorTable::kTakeSets;
            t_.takeMask = take;
            s.features |= VectorTable::kTakes;
        }
        if (l.mergeKind) s.features |= VectorTable::kMerges;
        if (!l.undecidedSet.empty()) s.features |= VectorTable::kUndecidedSets;
    }
    if ((s.features & (VectorTable::kTakes | VectorTable::kTakeSets)) == VectorTable::kTakes && sets_.size() > 4 &&
        sets_.size() < 8) {
        const uint8_t from = t_.takeMask;
        for (uint8_t* table : {t_.after, t_.variantSet, t_.takeSet, t_.undecidedSet}) {
            for (int r = 0; r < 128; ++r) {
                if (table[r] & from) table[r] = static_cast<uint8_t>((table[r] & ~from) | 0x80);
            }
        }
        t_.takeMask = 0x80;
        s.features |= VectorTable::kTakeSign;
    }
    if (sets_.size() <= 4) {
        s.features |= VectorTable::kPackedSets;
        for (int r = 0; r < 128; ++r) t_.afterVariant[r] = static_cast<uint8_t>(t_.after[r] | t_.variantSet[r] << 4);
    }
}

// The units a direct copy must not meet, letters and taken units, as a
// range in each window.
void VectorBuilder::RuleRanges() {
    for (char16_t u : coded_) {
        if (letterOf_[u] < 0 && !takeable_[u]) continue;
        const int w = u < 0x80 ? 0 : 1;
        if (t_.ruleLo[w] > t_.ruleHi[w]) {
            t_.ruleLo[w] = t_.ruleHi[w] = u;
        } else {
            t_.ruleLo[w] = std::min(t_.ruleLo[w], u);
            t_.ruleHi[w] = std::max(t_.ruleHi[w], u);
        }
    }
}

// Units the tables do not tell apart share a code, the first of them:
// fewer codes are fewer rows for the kernels to look up. A letter with a
// variant keeps its code.
void VectorBuilder::MergeAlikeCodes() {
    const auto same = [&](int a, int b) {
        for (const uint8_t* table : ByCode()) {
            if (table[a] != table[b]) return false;
        }
        return true;
    };
    for (const char16_t u : coded_) isCode_[codeOf_[WindowIndex(u)]] = true;
    for (int r = 0; r < kV; ++r) {
        if (!isCode_[r]) continue;
        int match = -1;
        for (int a = 0; r >= variantCodes_ && a < r && match < 0; ++a) {
            if (isCode_[a] && (a == 0 || a >= variantCodes_) && same(a, r)) match = a;
        }
        renumber_[r] = match >= 0 ? renumber_[match] : codes_++;
    }
}

// The order of the codes: codes that every table but the output ones puts
// alike go together, sixteen to a row where there are that many, so that
// such a row holds one value in those tables, which a kernel need not look
// up. Letters with a variant, letters of two units and the units a letter
// takes stay first.
void VectorBuilder::RowsOfAlikeCodes() {
    std::vector<int> oldOf(codes_);
    for (int r = kV - 1; r >= 0; --r) {
        if (isCode_[r]) oldOf[renumber_[r]] = r;
    }
    const auto alike = [&](int a, int b) {
        for (const uint8_t* table : {t_.after, t_.variantSet, t_.afterVariant, t_.takeSet, t_.undecidedSet,
                                     t_.mergeKind, t_.emit}) {
            if (table[oldOf[a]] != table[oldOf[b]]) return false;
        }
        return true;
    };
    std::vector<int> order(variantCodes_), rest;
    for (int c = 0; c < variantCodes_; ++c) order[c] = c;
    std::vector<std::vector<int>> groups;
    for (int c = variantCodes_; c < codes_; ++c) {
        const int r = oldOf[c];
        if (t_.first[r] || t_.merged[0][r] || t_.merged[1][r] || t_.merged[2][r]) {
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
    // The rest fills the row the first codes leave open, so that the whole
    // rows start on one; short of it, whole rows give way.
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
    std::vector<uint8_t> at(codes_);
    for (int k = 0; k < codes_; ++k) at[order[k]] = static_cast<uint8_t>(k);
    for (int r = 0; r < kV; ++r) {
        if (isCode_[r]) renumber_[r] = at[renumber_[r]];
    }
}

// The tables by code moved to the final codes, and the codes by unit
// written, now that they are final.
void VectorBuilder::MoveCodes() {
    for (uint8_t* table : ByCode()) {
        uint8_t moved[kV] = {};
        for (int r = 0; r < kV; ++r) {
            if (isCode_[r]) moved[renumber_[r]] = table[r];
        }
        std::copy(moved, moved + kV, table);
    }
    for (uint8_t& c : codeOf_) c = renumber_[c];
    for (const char16_t u : coded_) (u < 0x80 ? t_.code[0][u] : t_.code[1][u - t_.window]) = codeOf_[WindowIndex(u)];
}

// The table's shape: the rows of each table that hold anything, those that
// hold one value, whether its output bytes are ASCII (and so its kernel).
void VectorBuilder::ShapeRows() {
    const int highest = codes_ - 1;
    const uint8_t upTo = static_cast<uint8_t>((2u << (highest >> 4)) - 1);
    const auto rowsOf = [](const uint8_t* table, uint8_t mask, int size = 128) {
        uint8_t rows = 0;
        for (int i = 0; i < size; ++i) {
            if (table[i]) rows |= static_cast<uint8_t>(1u << (i >> 4));
        }
        return static_cast<uint8_t>(rows & mask);
    };
    VectorShape& s = t_.shape;
    s.codeRows = upTo;
    s.code[0] = rowsOf(t_.code[0], 0xFF);
    s.code[1] = rowsOf(t_.code[1], 0xFF);
    s.after = rowsOf(t_.after, upTo);
    s.variantSet = rowsOf(t_.variantSet, upTo);
    s.afterVariant = rowsOf(t_.afterVariant, upTo);
    s.takeSet = rowsOf(t_.takeSet, upTo);
    s.undecidedSet = rowsOf(t_.undecidedSet, upTo);
    s.mergeKind = rowsOf(t_.mergeKind, upTo);
    // Of the tables by outcome, the rows a code's own outcome reads: the
    // variant outcomes have a lookup of their own.
    const auto ownRowsOf = [&](const uint8_t* table) {
        uint8_t rows = table[0] ? 1 : 0;  // code 0: every unit without one
        for (const char16_t u : coded_) {
            const uint8_t r = codeOf_[WindowIndex(u)];
            if (table[r]) rows |= static_cast<uint8_t>(1u << (r >> 4));
        }
        return rows;
    };
    s.emit = ownRowsOf(t_.emit);
    s.first = ownRowsOf(t_.first);
    s.second = ownRowsOf(t_.second);
    for (int k = 0; k < 3; ++k) s.merged[k] = rowsOf(t_.merged[k], upTo);
    // The variant outcomes, as the codes with a variant read them.
    const uint8_t variants = variantCodes_ > 1 ? static_cast<uint8_t>((2u << ((variantCodes_ - 1) >> 4)) - 1) : 0;
    s.emitVariant = rowsOf(t_.emit + kV, variants, 128 - kV);
    s.firstVariant = rowsOf(t_.first + kV, variants, 128 - kV);
    s.secondVariant = rowsOf(t_.second + kV, variants, 128 - kV);
    const uint8_t* const uniformOf[] = {t_.after, t_.afterVariant, t_.emit};  // by VectorTable::Uniform
    for (int u = 0; u < 3; ++u) {
        for (int k = 0; 16 * k < codes_; ++k) {
            const uint8_t* const row = uniformOf[u] + 16 * k;
            const int n = std::min(16, codes_ - 16 * k);
            if (std::all_of(row, row + n, [&](uint8_t v) { return v == row[0]; })) s.uniform[u] |= 1u << k;
        }
    }
    if (s.encoding == VectorTable::kLatinBytes) {
        const auto ascii = [](const uint8_t* bytes, size_t n) {
            return std::all_of(bytes, bytes + n, [](uint8_t b) { return b < 0x80; });
        };
        if (ascii(t_.first, 128) && ascii(t_.prefix, 16)) s.ascii |= 1;
        if (ascii(t_.second, 128) && ascii(&t_.merged[0][0], 3 * 128)) s.ascii |= 2;
    }
}

}  // namespace

VectorTable BuildVectorTable(const ProbeRule& rule) { return Completed(VectorBuilder(rule).Build()); }
