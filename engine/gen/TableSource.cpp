// The tables written as designated initialisers, sixteen entries to a line
// with the line's first index in front, so that a rule change shows in a
// diff as the rows it changed.
#include "TableSource.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Writes conversion tables out as C++ source text and compares two such texts row by row.
// TableSource passes one Writer through Quick and Vector, which add their nested initialisers to
// it; the Writer gathers the text and the brace depth, so every Open needs its Close.
// TableDifference splits both texts into lines, has RowNames name each line after the field it
// lies in, and lists the removed and added lines under those names. RowNames reads the layout the
// Writer produces, so a change to the braces, designators or label comments has to be made on both
// sides.
std::string Hex(uint32_t v, int digits) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%0*X", digits, static_cast<unsigned>(v));
    return s;
}

// A unit as a character literal where it is a visible letter or sign of
// the blocks the rules know, else in hex; NUL as 0.
std::string Unit(char16_t u) {
    // The quote and the backslash would need escaping inside a literal, so they go to hex, as do
    // the signs 0xD7 and 0xF7 among the Latin letters.
    const bool visible = (u > 0x20 && u < 0x7F && u != u'\'' && u != u'\\') ||
                         (u >= 0xC0 && u < 0x180 && u != 0xD7 && u != 0xF7) || (u >= 0x400 && u < 0x460);
    if (u == 0) return "0";
    if (!visible) return Hex(u, 4);
    std::string s = "u'";
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else {  // two bytes of UTF-8
        // The top bits go in the lead byte and the low six in the second: 0x416 gives 0xD0 0x96.
        // Two bytes reach up to 0x7FF, well past the last unit counted as visible.
        s += static_cast<char>(0xC0 | u >> 6);
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s + "'";
}

// Columns as shown: a character of two UTF-8 bytes takes one.
size_t Width(const std::string& s) {
    // Skips UTF-8 continuation bytes (10xxxxxx): a quoted Cyrillic letter with its u prefix is
    // five bytes but four columns.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The min keeps the unsigned subtraction from wrapping when the text is already wider than the
// column; it then gets no padding.
std::string Padded(const std::string& s, size_t width) { return std::string(width - std::min(width, Width(s)), ' ') + s; }

class Writer {
public:
    void Line(const std::string& s) { out_ << std::string(4 * depth_, ' ') << s << '\n'; }
    void Open(const std::string& s) {
        // The heading is written before the depth grows and the closing brace after it shrinks, so
        // the two line up.
        Line(s);
        ++depth_;
    }
    void Close(const std::string& s = "},") {
        --depth_;
        Line(s);
    }
    // `n` entries, sixteen to a line, each line headed by `label(first index)`.
    template <class Entry, class Label>
    void Rows(const std::string& field, size_t n, Entry entry, size_t width, Label label) {
        if (!field.empty()) Open(field + " = {");
        for (size_t i = 0; i < n; i += 16) {
            std::string line = "/* " + label(i) + " */";
            // The min ends the last line early when n is not a multiple of 16.
            for (size_t k = i; k < std::min(n, i + 16); ++k) line += " " + Padded(entry(k), width) + ",";
            Line(line);
        }
        if (!field.empty()) Close();
    }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
    int depth_ = 0;
};

std::string Features(uint8_t f) {
    // Position k names bit k, so the order here must match the flag values in VectorTable: 0x05 is
    // written as kReadsBefore | kMerges.
    static const char* const kNames[] = {"kReadsBefore",  "kTakes",      "kMerges",  "kUndecidedSets",
                                         "kTakeSets",     "kPackedSets", "kTakeSign"};
    std::string s;
    for (size_t k = 0; k < std::size(kNames); ++k) {
        if (f & (1u << k)) s += (s.empty() ? "" : " | ") + std::string("VectorTable::") + kNames[k];
    }
    return s.empty() ? "0" : s;
}

std::string Encoding(uint8_t e) {
    switch (e) {
    case VectorTable::kLatinBytes: return "VectorTable::kLatinBytes";
    case VectorTable::kCyrillicBytes: return "VectorTable::kCyrillicBytes";
    case VectorTable::kAnyEncoding: return "VectorTable::kAnyEncoding";
    // A value without a name still shows, as its number.
    default: return Hex(e, 2);
    }
}

// Taking the array by reference lets N follow the field's declared size, so a resized field needs
// no change here.
template <size_t N>
std::string Bytes(const uint8_t (&b)[N]) {
    std::string s;
    for (size_t k = 0; k < N; ++k) s += (k ? ", " : "") + Hex(b[k], 2);
    return "{" + s + "}";
}

// Designated initialisers must follow the order in which the members are declared, so a field
// moved in QuickTable has to move here too. The same holds for Shape and Vector.
void Quick(Writer& w, const QuickTable& q) {
    const auto unitLabel = [](size_t i) { return Hex(static_cast<uint32_t>(i), 4); };
    w.Open(".quick = {");
    w.Rows(".to", std::size(q.to), [&](size_t k) { return Unit(q.to[k]); }, 6, unitLabel);
    w.Rows(".row", std::size(q.row), [&](size_t k) { return std::to_string(q.row[k]); }, 2, unitLabel);
    w.Open(".exceptions = {");
    // 0x10000 is one past the largest unit, so no unit can equal it. Cast to char16_t it would
    // turn into 0 and be written as NUL, hence the five-digit hex.
    const auto after = [](uint32_t a) { return a == 0x10000 ? Hex(a, 5) : Unit(static_cast<char16_t>(a)); };
    // Row 0 is written even if no unit refers to another. Beyond it the rows run to the highest
    // one in use: if that is 5, six are written, and the initialiser leaves the rest to their
    // defaults.
    size_t rows = 1;
    for (uint8_t r : q.row) rows = std::max<size_t>(rows, r + size_t{1});
    for (size_t r = 0; r < rows; ++r) {
        const QuickTable::Exception& x = q.exceptions[r];
        // q.row is indexed by unit, so the position found is the letter itself. If several letters
        // share a row, the comment names the first of them.
        const auto* letter = std::find(std::begin(q.row), std::end(q.row), r);
        const std::string of = r == 0 || letter == std::end(q.row) ? "" : " " + Unit(static_cast<char16_t>(letter - q.row));
        w.Line("/* " + std::to_string(r) + of + " */ {.after = {" + after(x.after[0]) + ", " + after(x.after[1]) +
               "}, .to = {" + Unit(x.to[0]) + ", " + Unit(x.to[1]) + "}, .takesAfter = {" +
               std::to_string(x.takesAfter[0]) + ", " + std::to_string(x.takesAfter[1]) + "}},");
    }
    w.Close();
    w.Close();
}

void Shape(Writer& w, const VectorShape& s) {
    const auto row = [&](const char* name, uint8_t v) { w.Line(std::string(".") + name + " = " + Hex(v, 2) + ","); };
    w.Open(".shape = {");
    w.Line(".features = " + Features(s.features) + ",");
    w.Line(".code = " + Bytes(s.code) + ",");
    row("after", s.after);
    row("variantSet", s.variantSet);
    row("afterVariant", s.afterVariant);
    row("takeSet", s.takeSet);
    row("undecidedSet", s.undecidedSet);
    row("mergeKind", s.mergeKind);
    row("emit", s.emit);
    row("first", s.first);
    row("second", s.second);
    w.Line(".merged = " + Bytes(s.merged) + ",");
    row("emitVariant", s.emitVariant);
    row("firstVariant", s.firstVariant);
    row("secondVariant", s.secondVariant);
    w.Line(".encoding = " + Encoding(s.encoding) + ",");
    row("codeRows", s.codeRows);
    w.Line(".uniform = " + Bytes(s.uniform) + ",");
    row("ascii", s.ascii);
    w.Close();
}

void Vector(Writer& w, const VectorTable& t) {
    // The parameter type accepts arrays of exactly 128 bytes, so a table of another size fails to
    // compile instead of being read past its end.
    const auto byCode = [&](const char* name, const uint8_t (&table)[128]) {
        w.Rows(std::string(".") + name, 128, [&](size_t k) { return Hex(table[k], 2); }, 4,
               [](size_t i) { return Hex(static_cast<uint32_t>(i), 2); });
    };
    // Opens a call as well as a brace, which is why the last Close of this function writes the
    // parenthesis too.
    w.Open(".vector = Completed({");
    w.Line(std::string(".usable = ") + (t.usable ? "true" : "false") + ",");
    Shape(w, t.shape);
    w.Line(".window = " + Hex(t.window, 4) + ",");
    w.Open(".code = {");
    for (int k = 0; k < 2; ++k) {
        // The labels give the unit, not the index: the first half starts at 0 and the second at
        // the window. With a window of 0x0400, the second line of the second half is headed [1]
        // 0x0410.
        const uint32_t from = k == 0 ? 0 : t.window;
        w.Open("{");
        w.Rows("", 128, [&](size_t i) { return Hex(t.code[k][i], 2); }, 4, [&](size_t i) {
            return "[" + std::to_string(k) + "] " + Hex(from + static_cast<uint32_t>(i), 4);
        });
        w.Close();
    }
    w.Close();
    byCode("after", t.after);
    byCode("variantSet", t.variantSet);
    byCode("afterVariant", t.afterVariant);
    byCode("takeSet", t.takeSet);
    w.Line(".takeMask = " + Hex(t.takeMask, 2) + ",");
    byCode("undecidedSet", t.undecidedSet);
    byCode("mergeKind", t.mergeKind);
    byCode("emit", t.emit);
    byCode("first", t.first);
    byCode("second", t.second);
    w.Open(".merged = {");
    for (int k = 0; k < 3; ++k) {
        w.Open("{");
        w.Rows("", 128, [&](size_t i) { return Hex(t.merged[k][i], 2); }, 4, [&](size_t i) {
            return "[" + std::to_string(k) + "] " + Hex(static_cast<uint32_t>(i), 2);
        });
        w.Close();
    }
    w.Close();
    // These tables are flat, with entry g * kClasses + c for class c of group g, so groups times
    // classes must not exceed 16.
    const auto groups = [&](const char* name, const uint8_t (&table)[16]) {
        w.Open(std::string(".") + name + " = {");
        for (int g = 0; g < VectorTable::kPrefixGroups; ++g) {
            std::string line = "/* group " + std::to_string(g) + " */";
            for (int c = 0; c < VectorTable::kClasses; ++c) line += " " + Hex(table[g * VectorTable::kClasses + c], 2) + ",";
            w.Line(line);
        }
        w.Close();
    };
    groups("prefix", t.prefix);
    groups("prefixLen", t.prefixLen);
    w.Line(".loAdd = " + Hex(t.loAdd, 4) + ",");
    w.Line(".hiAdd = " + Hex(t.hiAdd, 4) + ",");
    w.Line(".ruleLo = {" + Hex(t.ruleLo[0], 4) + ", " + Hex(t.ruleLo[1], 4) + "},");
    w.Line(".ruleHi = {" + Hex(t.ruleHi[0], 4) + ", " + Hex(t.ruleHi[1], 4) + "},");
    w.Close("}),");
}

// The newline that ends the text does not produce an extra empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each line's row: the fields it lies in and its own, from the braces
// and designators TableSource writes.
std::vector<std::string> RowNames(const std::vector<std::string>& lines) {
    // names gets one entry a line, so both share an index. path holds one entry for each open
    // brace, empty where the brace has no field name, so that closing braces pop the right one.
    std::vector<std::string> names, path;
    const auto joined = [&] {
        std::string s;
        for (const std::string& p : path) {
            if (!p.empty()) s += (s.empty() ? "" : ".") + p;
        }
        return s;
    };
    for (const std::string& raw : lines) {
        // On a blank line the search gives npos, and the min turns that into an empty string where
        // substr would throw.
        const std::string line = raw.substr(std::min(raw.size(), raw.find_first_not_of(' ')));
        const size_t equals = line.find(" = ");
        std::string name;
        if (line.rfind("/* ", 0) == 0) {
            // The label starts after the three characters of the comment opener. Inside .quick and
            // .to, a line headed 0x0400 is named "quick.to 0x0400".
            name = joined() + " " + line.substr(3, line.find(" */") - 3);
        } else if (line.rfind('.', 0) == 0 && equals != std::string::npos) {
            const std::string in = joined();
            name = in + (in.empty() ? "" : ".") + line.substr(1, equals - 1);
        }
        // The name is stored before path changes, so an opening line is named as the field itself
        // and not as something within it.
        names.push_back(name);
        if (!line.empty() && line.back() == '{') {
            // An opening brace without a designator, such as the constant's own, pushes an empty
            // name that joined leaves out.
            path.push_back(line.rfind('.', 0) == 0 && equals != std::string::npos ? line.substr(1, equals - 1) : "");
        } else if (!line.empty() && line[0] == '}' && !path.empty()) {
            path.pop_back();
        }
    }
    return names;
}

}  // namespace

std::string TableSource(const std::string& name, const ConversionTables& t) {
    Writer w;
    // These lines have neither a label nor a designator, so RowNames leaves them unnamed and a
    // difference in them is listed under "(the comments)".
    w.Line("// " + name + "'s tables, as its letter rule makes them: written by lunora-tables");
    w.Line("// (engine/gen/), which probes the rule (engine/TableBuilder.h). Not edited");
    w.Line("// by hand: after a rule change, cmake --build --preset host --target tables");
    w.Line("// writes them again. The fields are those of ConversionTables and");
    w.Line("// QuickTable (Frame.h) and of VectorTable (Vector.h).");
    w.Open("inline constexpr ConversionTables k" + name + "Tables = {");
    w.Line(std::string(".lookAhead = ") + (t.lookAhead ? "true" : "false") + ",");
    Quick(w, t.quick);
    Vector(w, t.vector);
    w.Close("};");
    return w.Text();
}

// Returns an empty string when the two texts have the same lines.
std::string TableDifference(const std::string& was, const std::string& now) {
    const std::vector<std::string> a = Lines(was), b = Lines(now);
    const std::vector<std::string> aName = RowNames(a), bName = RowNames(b);
    // The longest common subsequence of lines, past the common ends.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail stops where the head ended, so no line is counted twice: for A A against A the head
    // takes one line, the tail none, and one removed line is left. Trimming also keeps the table
    // below small, since it grows with n times m.
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    const size_t n = a.size() - head - tail, m = b.size() - head - tail;
    // common[i][j] is the length of the longest common subsequence of the old lines from i on and
    // the new lines from j on. The extra row and column stay 0 for an empty rest, and filling from
    // the end has each cell's neighbours ready.
    std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            common[i][j] = a[head + i] == b[head + j] ? common[i + 1][j + 1] + 1
                                                       : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::string out;
    // No name can contain a newline, since the lines were split at them, so the first change is
    // sure to print its heading.
    std::string lastName = "\n";
    const auto put = [&](char sign, const std::string& line, const std::string& name) {
        const std::string shown = name.empty() ? "(the comments)" : name;
        if (shown != lastName) out += shown + ":\n";
        lastName = shown;
        out += "  ";
        out += sign;
        out += line + "\n";
    };
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[head + i] == b[head + j]) {
            ++i, ++j;
            // An unchanged line ends the run, so the next change repeats its heading even if it
            // lies in the same row.
            lastName = "\n";
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            put('-', a[head + i], aName[head + i]);
            ++i;
        } else {
            put('+', b[head + j], bName[head + j]);
            ++j;
        }
    }
    return out;
}
