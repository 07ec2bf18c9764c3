// The quick table's probing, and the conversions whose tables are generated
// (the vector tables' probing and assembly are in Vector.cpp).
#include "TableBuilder.h"

#include "Cyr2Lat.h"
#include "Cyr2Tra.h"
#include "Lat2Cyr.h"

ProbeFrame Probe(const ProbeRule& rule, char16_t before, char16_t c, char16_t after) {
    ProbeFrame f(before, c, after);
    rule(f);
    f.Finish();
    return f;
}

QuickTable BuildQuick(const ProbeRule& rule, bool lookAhead) {
    constexpr uint32_t kSpan = alphabet::kIndexSpan;
    constexpr uint32_t kNone = 0x10000;
    constexpr char16_t kOther = u'\uFFFF';
    QuickTable quick{};
    quick.exceptions[0] = {{kNone, kNone}, {0, 0}, {0, 0}};
    size_t rows = 1;
    for (uint32_t c = 1; c < kSpan; ++c) {  // NUL ends the walk: it has no entry
        const ProbeFrame plain = Probe(rule, kOther, static_cast<char16_t>(c), kOther);
        if (!plain.OneUnit() || plain.taken) continue;
        if (!plain.readAfter) {
            quick.to[c] = plain.units[0];
            continue;
        }
        if (!lookAhead) continue;
        QuickTable::Exception row{{kNone, kNone}, {0, 0}, {0, 0}};
        int found = 0;
        for (uint32_t a = 0; a < kSpan && found <= 2; ++a) {
            const ProbeFrame f = Probe(rule, kOther, static_cast<char16_t>(c), static_cast<char16_t>(a));
            if (!f.OneUnit()) {
                found = 3;
            } else if (f.units[0] != plain.units[0] || f.taken) {
                if (found < 2) {
                    row.after[found] = a;
                    row.to[found] = f.units[0];
                    row.takesAfter[found] = f.taken;
                }
                ++found;
            }
        }
        if (found > 2 || rows == QuickTable::kRows) continue;
        quick.to[c] = plain.units[0];
        quick.row[c] = static_cast<uint8_t>(rows);
        quick.exceptions[rows++] = row;
    }
    return quick;
}

ConversionTables BuildTables(const ProbeRule& rule, bool lookAhead) {
    return {lookAhead, BuildQuick(rule, lookAhead), BuildVectorTable(rule)};
}

std::vector<GeneratedConversion> GeneratedConversions() {
    return {
        // Look-ahead rows: з с н ц before a soft sign are common.
        {"Cyr2Lat", true, [tc = TextConverter()](ProbeFrame& f) mutable { tc.Cyr2LatLetter(f); }},
        // Look-ahead rows: only c before h has one, and it costs more than it saves.
        {"Lat2Cyr", false, [tc = TextConverter()](ProbeFrame& f) mutable { tc.Lat2CyrLetter(f); }},
        // Look-ahead rows: it has none.
        {"Cyr2Tra", false, [tc = TextConverter()](ProbeFrame& f) mutable { tc.Cyr2TraLetter(f); }},
    };
}
