// A conversion's tables derived from its letter rule by probing the rule:
// what lunora-tables (engine/gen/) writes into engine/tables/, and what the
// tests hold the committed tables to. The engine itself builds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Frame.h"
#include "Vector.h"

// A rule run on one character with a given character before and after it,
// noting what it made and what it read: both tables are derived from these
// records. The frame's semantics: inserted units go out in order before the
// current one; an overwrite puts out the current one.
class ProbeFrame {
public:
    ProbeFrame(char16_t before, char16_t c, char16_t after) : before_(before), cur_(c), after_(after) {}

    char16_t Before() {
        readBefore = true;
        if (n != 0 || taken) complex = true;  // the frame would show what was put out
        return before_;
    }
    char16_t Current() const { return cur_; }
    char16_t After() {
        readAfter = true;
        if (taken) complex = true;  // it would see past the taken character
        return after_;
    }
    void Write(char16_t c) { cur_ = c; }
    void Insert(char16_t c) { Put(c); }
    void EraseAfter() { Take(); }
    void OverwriteAfter(char16_t c) {
        Take();
        Put(cur_);
        cur_ = c;
    }
    void Finish() { Put(cur_); }

    // After Finish: one unit made from the character alone, the one after
    // maybe read, as a quick table's entry says it.
    bool OneUnit() const { return !readBefore && !complex && n == 1; }

    char16_t units[4] = {};
    uint8_t n = 0;
    bool taken = false;
    bool readBefore = false;
    bool readAfter = false;
    bool complex = false;

private:
    void Put(char16_t c) {
        if (n == 4) {
            complex = true;
            return;
        }
        units[n++] = c;
    }
    void Take() {
        if (taken) complex = true;
        taken = true;
    }
    char16_t before_;
    char16_t cur_;
    char16_t after_;
};

// A letter rule as the probes run it.
using ProbeRule = std::function<void(ProbeFrame&)>;

// The rule run once on a fresh frame, finished.
ProbeFrame Probe(const ProbeRule& rule, char16_t before, char16_t c, char16_t after);

// Probes the rule on every unit below kIndexSpan; a rule that reads the
// character after is probed on every value of it. Units at or above
// kIndexSpan have no rule and look alike to every rule, so 0xFFFF stands
// for them, and for "all the others". With `lookAhead` false, letters that
// read the character after always run their rule.
QuickTable BuildQuick(const ProbeRule& rule, bool lookAhead);

// Probes the rule on every unit below kIndexSpan; letters that read the
// unit after on every unit of the windows (and one for all others), letters
// that read the character before on every character before (Vector.cpp).
// Not usable when the rule does more than the kernels can say.
VectorTable BuildVectorTable(const ProbeRule& rule);

ConversionTables BuildTables(const ProbeRule& rule, bool lookAhead);

// The engine's conversions whose tables are generated: the file each is
// written to (engine/tables/<name>.inc, kNameTables), whether its walk reads
// look-ahead rows, and its letter rule.
struct GeneratedConversion {
    std::string name;
    bool lookAhead;
    ProbeRule rule;
};
std::vector<GeneratedConversion> GeneratedConversions();
