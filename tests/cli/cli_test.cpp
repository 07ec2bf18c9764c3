// The lunora command run as a real process: arguments, streams, exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lunora-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs lunora with `args` (already shell-quoted) and `input` on stdin.
    Result Run(const std::string& args, const std::string& input = "") {
        const std::string in = File("stdin", input);
        const std::string out = dir_ + "/stdout";
        const std::string err = dir_ + "/stderr";
        const std::string cmd = std::string(LUNORA_EXE) + " " + args + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }

    static std::string Slurp(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::string dir_;
};

TEST_F(Cli, ConvertsStandardInputInEveryDirectionAndSpelling) {
    struct Case {
        const char* args;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"cyr2lat", "беларуская мова\n", "biełaruskaja mova\n"},
        {"Cyr2Lat", "Я і ты\n", "Ja i ty\n"},
        {"CYR2LAT -", "Беларусь", "Biełaruś"},
        {"lat2cyr", "Biełaruś\n", "Беларусь\n"},
        {"Lat2Cyr", "Ćma ĆMA", "Цьма ЦЬМА"},
        {"cyr2tra", "Я ведаю\n", "Ja viedaju\n"},
        {"Cyr2Tra", "Шчасце", "Scascie"},
        {"lat2tra", "Biełaruś\n", "Bielarus'\n"},
        {"Lat2Tra", "ćma", "c'ma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, c.in);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Cli, WholeTextRulesSeeLineStartsAndTheEnd) {
    // CR LF then я is a line start; л at the very end of the text is hard.
    EXPECT_EQ(Run("cyr2lat", "мал\r\nяма").out, "mal\r\njama");
    EXPECT_EQ(Run("cyr2lat", "мал").out, "mał");
}

TEST_F(Cli, EachRunBetweenNulsConvertsOnItsOwnAndTheNulsStay) {
    const std::string in("мал\0я\0\0Я", 13);
    const Result r = Run("cyr2lat", in);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("mał\0ja\0\0JA", 11));
}

TEST_F(Cli, FilesConvertInTurnAndDashIsStandardInput) {
    const std::string a = File("a.txt", "Я");
    const std::string b = File("b.txt", "мал");
    const Result r = Run("cyr2lat '" + a + "' - '" + b + "'", "хата\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "JAchata\nmał") << "each file is a whole text of its own";
}

TEST_F(Cli, InvalidUtf8IsAnErrorAndNothingOfThatInputIsWritten) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"ab\xff", "lunora: standard input: invalid UTF-8 at byte 2\n"},
        {"\xd0", "lunora: standard input: invalid UTF-8 at byte 0\n"},                 // cut short
        {"я\xed\xa0\x80", "lunora: standard input: invalid UTF-8 at byte 2\n"},        // a surrogate
        {"\xc0\xaf", "lunora: standard input: invalid UTF-8 at byte 0\n"},             // overlong
        {"мова\xf4\x90\x80\x80", "lunora: standard input: invalid UTF-8 at byte 8\n"}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        const Result r = Run("cyr2lat", c.bytes);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(Cli, ABadFileIsReportedAndTheOthersStillConvert) {
    const std::string good = File("good.txt", "Я");
    const std::string bad = File("bad.txt", "мова\x80");
    const Result r = Run("cyr2lat '" + bad + "' '" + dir_ + "/missing.txt' '" + good + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "JA");
    EXPECT_EQ(r.err, "lunora: " + bad + ": invalid UTF-8 at byte 8\nlunora: " + dir_ +
                         "/missing.txt: No such file or directory\n");
}

TEST_F(Cli, ADirectoryIsAnUnreadableFile) {
    const Result r = Run("cyr2lat '" + dir_ + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + dir_ + ": Is a directory\n");
}

TEST_F(Cli, UsageErrorsPrintTheUsageAndExitTwo) {
    for (const char* args : {"", "rot13", "--frobnicate cyr2lat", "-x cyr2lat"}) {
        SCOPED_TRACE(args);
        const Result r = Run(args, "я");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: lunora CONVERSION [FILE...]"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("lat2tra"), std::string::npos) << "the usage lists the conversions";
    }
}

TEST_F(Cli, HelpAndVersion) {
    const Result help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("cyr2tra"), std::string::npos);
    const Result version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("lunora ", 0), 0u) << version.out;
}

TEST_F(Cli, OptionsEndAtDoubleDash) {
    const std::string f = File("-n", "Я");
    const Result r = Run("cyr2lat -- '" + f + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "JA");
}

TEST_F(Cli, ALargeTextConvertsWhole) {
    // 8 MB of Cyrillic: one whole text, its start and end rules intact.
    std::string big;
    big.reserve(8 << 20);
    while (big.size() < (8u << 20)) big += "Беларуская мова\r\n";
    big += "мал";
    const Result r = Run("cyr2lat", big);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Biełaruskaja mova\r\n", 0), 0u);
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "mał");
}

}  // namespace
