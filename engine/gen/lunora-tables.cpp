// Writes the tables of each conversion whose tables are generated, from its
// letter rule, as engine/tables/<name>.inc in DIR, and shows the rows that
// changed; a file that would not change is left as it is.
//   lunora-tables DIR
// The `tables` target runs it on the source tree.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "TableBuilder.h"
#include "TableSource.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: lunora-tables DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const GeneratedConversion& c : GeneratedConversions()) {
        const ConversionTables tables = BuildTables(c.rule, c.lookAhead);
        if (!tables.vector.usable) {
            std::fprintf(stderr, "lunora-tables: %s: the vector kernels cannot say this rule: it runs on the scalar path\n",
                         c.name.c_str());
        }
        const std::string text = TableSource(c.name, tables);
        const std::string path = dir + "/" + c.name + ".inc";
        std::ifstream in(path, std::ios::binary);
        const std::string was((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        if (was == text) {
            std::printf("%s: unchanged\n", path.c_str());
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "lunora-tables: %s: cannot write\n", path.c_str());
            return 1;
        }
        std::printf("%s: written; its rows that changed:\n%s", path.c_str(), TableDifference(was, text).c_str());
    }
    return 0;
}
