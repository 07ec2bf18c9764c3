// The committed tables (engine/tables/) against the tables the rules make
// now, by the probes: a rule changed without the tables written again fails
// here, naming the rows that changed; and the compiled tables against both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Cyr2Lat.h"
#include "EngineTestSupport.h"
#include "TableBuilder.h"
#include "TableSource.h"
#include "Tables.h"

namespace {

const std::map<std::string, const ConversionTables*> kCompiled = {
    {"Cyr2Lat", &kCyr2LatTables},
    {"Lat2Cyr", &kLat2CyrTables},
    {"Cyr2Tra", &kCyr2TraTables},
};

std::string CommittedPath(const std::string& name) { return std::string(LUNORA_TABLES_DIR) + "/" + name + ".inc"; }

std::string Committed(const std::string& name) {
    std::ifstream in(CommittedPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Built once for all the tests: the probes take a while under the sanitizers.
const ConversionTables& Built(const std::string& name) {
    static std::map<std::string, ConversionTables> built;
    if (!built.count(name)) {
        for (const GeneratedConversion& c : GeneratedConversions()) {
            if (c.name == name) built.emplace(name, BuildTables(c.rule, c.lookAhead));
        }
    }
    return built.at(name);
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const GeneratedConversion& c : GeneratedConversions()) names.push_back(c.name);
    return names;
}

// The rows a difference names: its lines that are not a line of the source.
std::set<std::string> NamedRows(const std::string& difference) {
    std::set<std::string> rows;
    std::istringstream in(difference);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ' ') rows.insert(line.substr(0, line.size() - 1));  // less its colon
    }
    return rows;
}

class CommittedTables : public testing::TestWithParam<std::string> {};

TEST_P(CommittedTables, AreWhatTheRulesMakeNow) {
    const std::string& name = GetParam();
    const std::string committed = Committed(name);
    ASSERT_FALSE(committed.empty()) << CommittedPath(name) << " is missing";
    const std::string difference = TableDifference(committed, TableSource(name, Built(name)));
    EXPECT_TRUE(difference.empty()) << CommittedPath(name) << " is not what the rules make now; write it again with\n"
                                    << "  cmake --build --preset host --target tables\n"
                                    << "Its rows that differ (-: committed, +: from the rules):\n"
                                    << difference;
}

// Field by field, not through TableSource: a field it left out would be
// missing from both sides of its text.
template <class T, size_t N>
bool Same(const T (&a)[N], const T (&b)[N]) {
    return std::memcmp(a, b, sizeof a) == 0;
}
std::vector<std::string> Differing(const ConversionTables& x, const ConversionTables& y) {
    std::vector<std::string> fields;
    const auto check = [&](bool same, const char* field) {
        if (!same) fields.push_back(field);
    };
    check(x.lookAhead == y.lookAhead, "lookAhead");
    const QuickTable &p = x.quick, &q = y.quick;
    check(Same(p.to, q.to), "quick.to");
    check(Same(p.row, q.row), "quick.row");
    for (size_t r = 0; r < QuickTable::kRows; ++r) {
        const QuickTable::Exception &e = p.exceptions[r], &f = q.exceptions[r];
        check(Same(e.after, f.after) && Same(e.to, f.to) && Same(e.takesAfter, f.takesAfter), "quick.exceptions");
    }
    const VectorTable &a = x.vector, &b = y.vector;
    check(a.usable == b.usable, "usable");
    check(a.kernel == b.kernel, "kernel");
    const VectorShape &s = a.shape, &t = b.shape;
    check(s.features == t.features && Same(s.code, t.code) && s.after == t.after && s.variantSet == t.variantSet &&
              s.afterVariant == t.afterVariant && s.takeSet == t.takeSet && s.undecidedSet == t.undecidedSet &&
              s.mergeKind == t.mergeKind && s.emit == t.emit && s.first == t.first && s.second == t.second &&
              Same(s.merged, t.merged) && s.emitVariant == t.emitVariant && s.firstVariant == t.firstVariant &&
              s.secondVariant == t.secondVariant && s.encoding == t.encoding && s.codeRows == t.codeRows &&
              Same(s.uniform, t.uniform) && s.ascii == t.ascii,
          "shape");
    check(a.window == b.window, "window");
    check(Same(a.code, b.code), "code");
    check(Same(a.after, b.after), "after");
    check(Same(a.variantSet, b.variantSet), "variantSet");
    check(Same(a.afterVariant, b.afterVariant), "afterVariant");
    check(Same(a.takeSet, b.takeSet), "takeSet");
    check(a.takeMask == b.takeMask, "takeMask");
    check(Same(a.undecidedSet, b.undecidedSet), "undecidedSet");
    check(Same(a.mergeKind, b.mergeKind), "mergeKind");
    check(Same(a.emit, b.emit), "emit");
    check(Same(a.first, b.first), "first");
    check(Same(a.second, b.second), "second");
    check(Same(a.merged, b.merged), "merged");
    check(Same(a.prefix, b.prefix), "prefix");
    check(Same(a.prefixLen, b.prefixLen), "prefixLen");
    check(Same(a.uniform, b.uniform), "uniform");
    check(a.loAdd == b.loAdd && a.hiAdd == b.hiAdd, "loAdd, hiAdd");
    check(Same(a.ruleLo, b.ruleLo) && Same(a.ruleHi, b.ruleHi), "ruleLo, ruleHi");
    check(Same(a.codeOfUnit, b.codeOfUnit), "codeOfUnit");
    check(Same(a.afterOfUnit, b.afterOfUnit), "afterOfUnit");
    return fields;
}

TEST_P(CommittedTables, CompileToTheTablesTheRulesMake) {
    // Every field the kernels and the walk read, the lookups the compiler
    // fills in from the rest too.
    const std::string& name = GetParam();
    ASSERT_TRUE(kCompiled.count(name)) << name << " has no compiled tables here";
    const ConversionTables& compiled = *kCompiled.at(name);
    const ConversionTables& built = Built(name);
    EXPECT_EQ(Differing(compiled, built), std::vector<std::string>{})
        << TableDifference(TableSource(name, compiled), TableSource(name, built));
}

INSTANTIATE_TEST_SUITE_P(Conversions, CommittedTables, testing::ValuesIn(Names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(TableDifference, NamesTheRowsAChangedRuleChanges) {
    // Cyr2Lat with б made q, which no other letter makes: its quick entry
    // and its output byte change, and its code stays its own.
    TextConverter tc;
    const ProbeRule changed = [&tc](ProbeFrame& f) {
        const char16_t c = f.Current();
        tc.Cyr2LatLetter(f);
        if (c == u'б') f.Write(u'q');
    };
    const std::string difference =
        TableDifference(Committed("Cyr2Lat"), TableSource("Cyr2Lat", BuildTables(changed, true)));
    const VectorTable& t = kCyr2LatTables.vector;
    const int code = t.code[1][u'б' - t.window];
    char second[32];
    std::snprintf(second, sizeof second, "vector.second 0x%02X", code & 0xF0);
    EXPECT_EQ(NamedRows(difference), (std::set<std::string>{"quick.to 0x0430", second})) << difference;
    EXPECT_NE(difference.find("u'q'"), std::string::npos) << difference;
}

TEST(TableDifference, NamesAFieldAndTheRowsALongerListAdds) {
    // A row more in the quick table's exceptions, and a shape field.
    ConversionTables more = kCyr2LatTables;
    more.vector.shape.after = 0xFF;
    more.quick.row[u'x'] = 9;
    more.quick.exceptions[9] = {{u'y', 0x10000}, {u'z', 0}, {1, 0}};
    const std::string difference =
        TableDifference(TableSource("Cyr2Lat", kCyr2LatTables), TableSource("Cyr2Lat", more));
    EXPECT_EQ(NamedRows(difference), (std::set<std::string>{"quick.row 0x0070", "quick.exceptions 9 u'x'",
                                                            "vector.shape.after"}))
        << difference;
}

}  // namespace
