// The lunora command run as a real process: arguments, streams, exit status.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the built lunora program through the shell and checks its output bytes, its messages and
// its exit status. A fresh folder for each test holds the input, output and error text of a run as
// plain files; a helper joins them into one shell command, waits for it and hands back the
// results. Input comes as a regular file or through a pipe, since lunora checks a file whole
// before writing but converts a stream as it goes. The tests of signals and of line-by-line output
// fork and exec lunora themselves, because they must act while it is still running.
struct Result {
    // The exit code the shell passes on, or -1 when the shell itself was ended by a signal. The
    // tests expect 1 for an input or output that failed and 2 for a usage error.
    int status;
    // Stays empty when How::stdoutTo is set: output sent elsewhere is not read back, even if it
    // went to an ordinary file.
    std::string out;
    std::string err;
};

// How a run departs from the plain case. Tests fill it by position, as in {false, "/dev/full",
// ""}, so a field added between these or a change of their order would shift the values in those
// calls.
struct How {
    bool pipe = false;     // standard input from a pipe, not a file
    std::string stdoutTo;  // standard output to this path instead ("&-": closed)
    // Put directly before `cat` or lunora with nothing in between, so it must end in its own space
    // or `&&`, as "timeout 20 " does. With `pipe` set it stands before `cat`, not before lunora.
    std::string prefix;    // shell commands before lunora's (ulimit)
};

// Holds one temporary folder per test, so tests run side by side do not overwrite each other's
// stdin, stdout and stderr files. Paths are put between single quotes in shell commands, so a file
// name holding a single quote would break them.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/lunora-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // Runs after a failed SetUp too; dir_ is then still empty and `rm -rf ''` removes nothing.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Writes `bytes` unchanged, NULs included, over any earlier file of that name and returns the
    // full path. The temporary stream is destroyed at the end of its statement, which flushes and
    // closes the file before a command can read it.
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs lunora in the test's folder with `args` (already shell-quoted)
    // and `input` on standard input.
    Result Run(const std::string& args, const std::string& input = "", const How& how = {}) {
        // A second Run in the same test overwrites this file, and stdout and stderr as well, so a
        // test that needs an earlier result must keep the Result and not the files.
        const std::string in = File("stdin", input);
        const std::string out = how.stdoutTo.empty() ? dir_ + "/stdout" : how.stdoutTo;
        const std::string err = dir_ + "/stderr";
        const std::string lunora = std::string(LUNORA_EXE) + " " + args;
        // "&-" has to stay outside the quotes to close descriptor 1; inside them it would name a
        // file called &-.
        const std::string toOut = how.stdoutTo == "&-" ? " >&-" : " >'" + out + "'";
        // The `cd` lets tests use names relative to the folder. With a pipe, lunora is the last
        // command of the pipeline, so the status is still its own and not that of `cat`.
        const std::string cmd = "cd '" + dir_ + "' && " + how.prefix +
                                (how.pipe ? "cat '" + in + "' | " + lunora : lunora + " <'" + in + "'") + toOut +
                                " 2>'" + err + "'";
        // system() returns a wait status, not an exit code: an exit with 2 has to be taken out
        // with WEXITSTATUS, which means something only when WIFEXITED holds.
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, how.stdoutTo.empty() ? Slurp(out) : "", Slurp(err)};
    }

    Result RunPiped(const std::string& args, const std::string& input) { return Run(args, input, {true, "", ""}); }

    // Gives "" for a file that cannot be opened as well as for an empty one, so a test expecting
    // empty text does not prove that the file exists.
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
    // The name of a conversion is matched without regard to case, and a lone "-" reads the same
    // input as no name at all. The rows without a line feed show that none is added at the end.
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
    // The length is given because the literal holds NULs: 6 bytes of мал, a NUL, 2 of я, two NULs
    // and 2 of Я make 13. The result has 11, as ł takes two bytes. мал before a NUL ends in ł,
    // just as it does at the end of a text.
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
    // JA is a.txt, "chata" and its line feed are standard input, and mał is b.txt: the output
    // follows the order of the arguments with nothing put between them.
    EXPECT_EQ(r.out, "JAchata\nmał") << "each file is a whole text of its own";
}

// A file on standard input is converted from where the reader before left
// it (here `head`), as `cat` would; both of its readings start there.
TEST_F(Cli, StandardInputFromAFileStartsWhereItsLastReaderLeftIt) {
    struct Case {
        std::string bytes;
        std::string args;
        std::string out, err;
    };
    const Case cases[] = {
        {"першы\nдругі\n", "cyr2lat", "druhi\n", ""},
        {"першы\nдругі\n", "cyr2lat - -", "druhi\n", ""},  // the second reading finds the end
        {"першы\nя\n\xff\n", "cyr2lat", "", "lunora: standard input:2: invalid UTF-8 at byte 3\n"},
    };
    for (const Case& c : cases) {
        const std::string in = File("in.txt", c.bytes);
        // The braces give `head` and lunora one shared open file, and so one shared offset. `head`
        // may read past the first line, but on a file it can seek in it moves the offset back to
        // the line's end; a pipe would not allow that.
        const std::string cmd = "cd '" + dir_ + "' && { head -n1 >/dev/null; " + LUNORA_EXE + " " + c.args +
                                "; } <'" + in + "' >out 2>err";
        const int raw = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.err.empty() ? 0 : 1) << c.args;
        EXPECT_EQ(Slurp(dir_ + "/out"), c.out) << c.args;
        EXPECT_EQ(Slurp(dir_ + "/err"), c.err) << c.args;
    }
}

TEST_F(Cli, InvalidUtf8IsAnErrorAndNothingOfThatInputIsWritten) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    // Lines are counted from 1 and bytes from 0, over the whole input and not within the line. я
    // and its line feed take bytes 0 to 2, so a sequence that starts the second line is reported
    // at byte 3; мова takes 8 bytes, so what follows it is at byte 8.
    const Case cases[] = {
        {"ab\xff", "lunora: standard input:1: invalid UTF-8 at byte 2\n"},
        {"\xd0\xb0\xd0", "lunora: standard input:1: invalid UTF-8 at byte 2\n"},    // cut short
        {"я\n\xed\xa0\x80", "lunora: standard input:2: invalid UTF-8 at byte 3\n"},   // a surrogate
        {"\xc0\xaf", "lunora: standard input:1: invalid UTF-8 at byte 0\n"},           // overlong
        {"мова\xf4\x90\x80\x80", "lunora: standard input:1: invalid UTF-8 at byte 8\n"}, // past U+10FFFF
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
    // One failed input is enough for exit status 1, though the last file converted. The messages
    // come in the order of the arguments, each with the path as it was given.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "JA");
    EXPECT_EQ(r.err, "lunora: " + bad + ":1: invalid UTF-8 at byte 8\nlunora: " + dir_ +
                         "/missing.txt: No such file or directory\n");
}

TEST_F(Cli, ADirectoryIsAnUnreadableFile) {
    const Result r = Run("cyr2lat '" + dir_ + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + dir_ + ": Is a directory\n");
}

TEST_F(Cli, UsageErrorsSayWhatAndPointToHelp) {
    struct Case {
        const char* args;
        const char* what;
    };
    // The row "-i -o out cyr2lat f" names a file that does not exist and still expects the usage
    // error: the options are judged before a file is opened. Options may also follow the
    // conversion, as "cyr2lat -f" shows.
    const Case cases[] = {
        {"", "missing CONVERSION"},
        {"rot13", "unknown conversion 'rot13' (cyr2lat, lat2cyr, cyr2tra, lat2tra)"},
        {"--frobnicate cyr2lat", "unknown option '--frobnicate'"},
        {"-x cyr2lat", "unknown option '-x'"},
        {"-f klingon cyr2lat", "unknown encoding 'klingon'"},
        {"--to= cyr2lat", "unknown encoding ''"},
        {"cyr2lat -f", "option '-f' needs an encoding"},
        {"-j 0 cyr2lat", "invalid number of jobs '0' (1 to 1024)"},
        {"--jobs=many cyr2lat", "invalid number of jobs 'many' (1 to 1024)"},
        {"--standard=yes cyr2lat", "option '--standard' takes no value"},
        {"-i cyr2lat", "-i needs FILE names"},
        {"-i cyr2lat -", "-i cannot convert standard input in place"},
        {"-i -o out cyr2lat f", "-i and -o cannot be used together"},
        {"--standard cyr2tra", "--standard applies to cyr2lat, lat2cyr and lat2tra only"},
        {"--no-softness lat2cyr", "--no-softness applies to cyr2lat only"},
        {"--classical cyr2lat", "--classical applies to lat2cyr and lat2tra only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, "я");
        // Status 2 keeps a wrong command line apart from status 1, an input or output that failed.
        // The input я is on offer in each row, and none of it may be converted.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("lunora: ") + c.what + "\nTry 'lunora --help' for more information.\n");
    }
}

TEST_F(Cli, HelpAndVersion) {
    for (const char* args : {"--help", "-h"}) {
        const Result help = Run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("cyr2tra"), std::string::npos);
        EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    }
    for (const char* args : {"--version", "-V"}) {
        const Result version = Run(args);
        EXPECT_EQ(version.status, 0);
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with "lunora ".
        EXPECT_EQ(version.out.rfind("lunora ", 0), 0u) << version.out;
    }
}

TEST_F(Cli, HelpAndVersionToAFullOrClosedOutputFail) {
    for (const char* args : {"--help", "--version"}) {
        SCOPED_TRACE(args);
        // Each write to /dev/full fails with "No space left on device", while a closed descriptor
        // 1 gives "Bad file descriptor". Both must turn into status 1, or a script saving the help
        // to a full disk would take it for a success.
        const Result full = Run(args, "", {false, "/dev/full", ""});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "lunora: write error: No space left on device\n");
        const Result closed = Run(args, "", {false, "&-", ""});
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.err, "lunora: write error: Bad file descriptor\n");
    }
}

TEST_F(Cli, NamesAreQuotedWhenEmptyOrHoldingControlCharacters) {
    const Result empty = Run("cyr2lat ''");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "lunora: '': No such file or directory\n");
    // The shell's printf turns \n into a real line feed, and the quotes around $( ) keep it inside
    // one argument. The message shows it as a backslash and an n, so an odd name cannot split a
    // message over two lines.
    const Result control = Run("cyr2lat \"$(printf 'a\\nb')\"");
    EXPECT_EQ(control.err, "lunora: 'a\\nb': No such file or directory\n");
}

TEST_F(Cli, OptionsEndAtDoubleDash) {
    // Run changes into the test's folder, so the bare name -n finds this file. A full path would
    // not begin with a dash and would test nothing here.
    File("-n", "Я");
    EXPECT_EQ(Run("cyr2lat -n").status, 2) << "without --, -n is an option";
    const Result r = Run("cyr2lat -- -n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "JA");
}

TEST_F(Cli, AWriteErrorIsReportedWithExitOne) {
    const Result r = Run("cyr2lat", "Беларусь\n", {false, "/dev/full", ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: write error: No space left on device\n");
}

TEST_F(Cli, StandardInputFromAPipeIsReadToItsEnd) {
    // More than a pipe holds at once: the reads must go on to the end.
    std::string in;
    std::string want;
    while (in.size() < 300000) {
        in += "Я ведаю\n";
        want += "Ja viedaju\n";
    }
    // The closing мал has no line feed, so the end of the pipe must also bring out a line that was
    // never finished.
    const Result r = Run("cyr2tra", in + "мал", {true, "", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want + "mal");
}

TEST_F(Cli, ALargeTextConvertsWhole) {
    // 8 MB of Cyrillic: one whole text, its start and end rules intact.
    std::string big;
    big.reserve(8 << 20);
    while (big.size() < (8u << 20)) big += "Беларуская мова\r\n";
    big += "мал";
    const Result r = Run("cyr2lat", big);
    // Has to be an ASSERT: on empty output, size() - 4 below would wrap to a huge position and
    // substr would throw.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Biełaruskaja mova\r\n", 0), 0u);
    // mał is 4 bytes, as ł takes two. The hard ł proves that the end of the text was seen only at
    // the real end and not at a cut between pieces.
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "mał");
}


// Many lines of Belarusian text in both alphabets, with lines far longer
// than a piece, runs of NULs and CR LF, and its one-core conversion.
std::string Mixed(size_t bytes) {
    const char* const lines[] = {"Беларуская мова мал\n", "Я і ты, Ёлка\r\n", "Biełaruś l ćma\n", "мал", "\n",
                                 "\0\0я\0", "Шчасце ЛЁД\n"};
    std::string text;
    for (uint32_t seed = 1; text.size() < bytes; ++seed) {
        // Unsigned arithmetic wraps modulo 2^32, so the seeds and therefore the text are the same
        // in each run, and a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The higher bits pick the line, because the low bits of such a generator repeat after a
        // short cycle: the lowest one would merely alternate.
        const char* line = lines[(seed >> 16) % 7];
        // lines[5] begins with a NUL, so strlen would give 0 for it. Its length is set by hand to
        // 4: two NULs and the two bytes of я.
        text.append(line, line == lines[5] ? 4 : std::strlen(line));
        // About one draw in a thousand adds this stretch, which has spaces but no line feed, so a
        // text cut into pieces has to be cut inside a line. The result may run well past `bytes`,
        // since the size is only checked between draws.
        if ((seed >> 8) % 1000 == 0) {
            for (int k = 0; k < 40000; ++k) text += "мал Я лес ";  // 400 KB on one line
        }
    }
    return text;
}

TEST_F(Cli, EveryNumberOfJobsWritesWhatOneCoreWrites) {
    const std::string in = Mixed(6 << 20);
    const std::string file = File("mixed.txt", in);
    for (const char* conversion : {"cyr2lat", "lat2cyr", "cyr2tra", "lat2tra"}) {
        SCOPED_TRACE(conversion);
        // The output with one job is the measure for the other counts. This test shows that they
        // agree, not that the conversion is right; the tests with fixed texts do that.
        const Result one = Run(std::string("-j 1 ") + conversion + " '" + file + "'");
        ASSERT_EQ(one.status, 0) << one.err;
        for (const char* jobs : {"-j 2", "-j 7", "--jobs=15"}) {
            SCOPED_TRACE(jobs);
            // Compared inside EXPECT_TRUE, as EXPECT_EQ would print megabytes of both texts on a
            // failure.
            EXPECT_TRUE(Run(std::string(jobs) + " " + conversion + " '" + file + "'").out == one.out);
            EXPECT_TRUE(RunPiped(std::string(jobs) + " " + conversion, in).out == one.out) << "from a pipe";
        }
    }
}

// A stateful output encoding's bytes for a character depend on those before
// it: the pieces are encoded in order as one text, whatever the jobs or
// however a pipe delivers them.
TEST_F(Cli, StatefulOutputEncodingsGiveTheSameBytesForEveryJobCount) {
    const std::string in = Mixed(2 << 20);
    const std::string file = File("mixed.txt", in);
    for (const char* to : {"scsu", "utf-7", "bocu-1"}) {
        SCOPED_TRACE(to);
        const Result one = Run(std::string("-j 1 -t ") + to + " cyr2lat '" + file + "'");
        ASSERT_EQ(one.status, 0) << one.err;
        // Equal bytes from different job counts could still be equally wrong. Decoding them again
        // and comparing with the plain UTF-8 result shows that they stand for the right text.
        const std::string encoded = File("encoded", one.out);
        // Read back through cyr2lat again, which the lacinka passes through.
        EXPECT_TRUE(Run(std::string("-f ") + to + " cyr2lat '" + encoded + "'").out == Run("cyr2lat '" + file + "'").out)
            << "it reads back as what was written";
        for (const char* jobs : {"-j 2", "-j 7"}) {
            SCOPED_TRACE(jobs);
            EXPECT_TRUE(Run(std::string(jobs) + " -t " + to + " cyr2lat '" + file + "'").out == one.out);
            EXPECT_TRUE(RunPiped(std::string(jobs) + " -t " + to + " cyr2lat", in).out == one.out) << "from a pipe";
        }
    }
}

TEST_F(Cli, AStatefulEncodingOfAFileStartsInItsInitialState) {
    // The file is checked before it is converted: the check's encoding must
    // not leave the output's encoder shifted.
    const std::string file = File("shift.txt", "Biełaruś");
    for (const char* to : {"iso-2022-jp", "hz"}) {
        SCOPED_TRACE(to);
        const Result fromFile = Run(std::string("-t ") + to + " lat2cyr '" + file + "'");
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        // The pipe serves as the measure, because a stream is converted as it arrives, without a
        // check of the whole beforehand that could leave the encoder in another state.
        EXPECT_TRUE(fromFile.out == RunPiped(std::string("-t ") + to + " lat2cyr", "Biełaruś").out);
    }
}

TEST_F(Cli, AStreamEndsAfterTheLastWholeLineBeforeABadByte) {
    // Far past the first read, so lines before it were written already.
    std::string good;
    std::string want;
    while (good.size() < (3u << 20)) {
        good += "Я ведаю\n";
        want += "Ja viedaju\n";
    }
    // "Ja viedaju" with its line feed is 11 bytes. The loop stops at 224695 lines, since an input
    // line takes 14 bytes and 224695 x 14 = 3145730 is the first multiple to reach 3 MiB.
    const size_t lines = want.size() / 11;
    const std::string in = good + "ведаю \xff ведаю\nЯ\n";
    const std::string message = "lunora: standard input:" + std::to_string(lines + 1) + ": invalid UTF-8 at byte " +
                                std::to_string(good.size() + 11) + "\n";
    const Result piped = RunPiped("cyr2tra", in);
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(piped.out == want) << piped.out.size() << " bytes, want " << want.size();
    EXPECT_EQ(piped.err, message);
    const Result file = Run("cyr2tra", in);
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.out, "") << "a regular file is checked before anything of it is written";
    EXPECT_EQ(file.err, message);
}

TEST_F(Cli, ReplaceInvalidWritesUFFFDAndCounts) {
    struct Case {
        const char* args;
        std::string in, out, err;
    };
    // The count is of sequences, not of bytes. E2 82 is the start of a valid character cut short
    // and becomes one U+FFFD, but ED cannot be followed by A0, so the three bytes of the surrogate
    // become three. A character the output encoding lacks is counted in a message of its own.
    const Case cases[] = {
        {"-c cyr2lat", "мал\xff\n\xe2\x82 я\xc0", "mal\xef\xbf\xbd\n\xef\xbf\xbd ja\xef\xbf\xbd",
         "lunora: standard input: 3 invalid sequences written as U+FFFD\n"},
        {"--replace-invalid cyr2lat", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
         "lunora: standard input: 3 invalid sequences written as U+FFFD\n"},
        {"-c -t cp1251 lat2cyr", "ü", "?", "lunora: standard input: 1 character the output encoding lacks written as its substitute\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        for (bool pipe : {false, true}) {
            const Result r = Run(c.args, c.in, {pipe, "", ""});
            // With -c a replaced sequence is reported but is no failure, so the status stays 0.
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
        }
    }
}

TEST_F(Cli, EncodingsBothWaysAndByteOrderMarks) {
    struct Case {
        const char* args;
        std::string in, out;
        const char* why;
    };
    // Rows with NULs give their length, as a plain literal would end at the first one. 2F 04 is Я,
    // U+042F, with its low byte first. A byte-order mark is taken off on input and written again
    // in the form of the output encoding: EF BB BF for UTF-8, FF FE for UTF-16LE, and nothing for
    // the ASCII transliteration.
    const Case cases[] = {
        {"-f cp1251 cyr2lat", "\xdf \xb3 \xf2\xfb\n", "Ja i ty\n", "Windows-1251 in"},
        {"--from=windows-1251 cyr2tra", "\xa1\xa2", "U\x75", "Ў ў in Windows-1251"},
        {"-t cp1251 lat2cyr", "Ja i ty\n", "\xdf \xb3 \xf2\xfb\n", "Windows-1251 out"},
        {"-f koi8-r -t utf-8 cyr2lat", "\xcb\xcf\xd4", "kot", "KOI8-R in"},
        {"-f utf-16le cyr2lat", std::string("\x2f\x04\n\0", 4), "JA\n", "UTF-16LE in"},
        {"-f utf-16be cyr2lat", std::string("\x04\x2f\0\n", 4), "JA\n", "UTF-16BE in"},
        {"-t utf-16le lat2cyr", "Ja\n", std::string("\x2f\x04\n\0", 4), "UTF-16LE out"},
        {"--to-code=utf-16 lat2cyr", "Ja", std::string("\xfe\xff\x04\x2f", 4), "UTF-16 out has a BOM"},
        {"cyr2lat", std::string("\xff\xfe\x2f\x04", 4), "\xef\xbb\xbfJA", "a UTF-16LE BOM is read, and kept"},
        {"-f utf-16 cyr2lat", std::string("\xfe\xff\x04\x2f", 4), "\xef\xbb\xbfJA", "UTF-16 by its BOM"},
        // FF FE 00 00 starts UTF-16LE's BOM too; read as that, it gave NULs and success.
        {"cyr2lat", std::string("\xff\xfe\0\0\x2f\x04\0\0", 8), "\xef\xbb\xbfJA", "a UTF-32LE BOM is read"},
        {"cyr2lat", std::string("\0\0\xfe\xff\0\0\x04\x2f", 8), "\xef\xbb\xbfJA", "and a UTF-32BE one"},
        {"-f utf-32 -t utf-16le cyr2lat", std::string("\xff\xfe\0\0\x2f\x04\0\0", 8),
         std::string("\xff\xfe\x4a\0\x41\0", 6), "UTF-32 by its BOM, and the BOM kept"},
        {"cyr2lat", "\xef\xbb\xbfЯ", "\xef\xbb\xbfJA", "a UTF-8 BOM is kept for lacinka"},
        {"cyr2tra", "\xef\xbb\xbfЯ", "JA", "no BOM in ASCII transliteration"},
        {"lat2tra", std::string("\xff\xfe\x4a\0\x61\0", 6), "JA", "nor from UTF-16"},
        {"-t utf-16le cyr2lat", "\xef\xbb\xbfЯ", std::string("\xff\xfe\x4a\0\x41\0", 6), "the BOM in the output's form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both ways matter: the mark has to be recognised from the first bytes of a stream, which
        // cannot be read twice, as well as from a file.
        for (bool pipe : {false, true}) {
            const Result r = Run(c.args, c.in, {pipe, "", ""});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, c.out);
        }
    }
}

TEST_F(Cli, WrongEncodingsGetAHintAndUnmappableCharactersAnError) {
    struct Case {
        const char* args;
        std::string in, out, err;
    };
    // The 8-bit rows all fail at byte 0, so it is the rest of the bytes that decides which
    // encoding the hint names; the first row uses the very bytes that convert under -f cp1251. In
    // the row with ü two lines can be written and the third cannot, so the pipe gives two lines
    // and the file none.
    const Case cases[] = {
        {"cyr2lat", "\xdf \xb3 \xf2\xfb\n", "", "lunora: standard input:1: invalid UTF-8 at byte 0 (try -f cp1251)\n"},
        {"cyr2lat", "\xcd\xcf\xd7\xc1 \xf1 \xd4\xd9\n", "",
         "lunora: standard input:1: invalid UTF-8 at byte 0 (try -f koi8-r)\n"},
        {"cyr2lat", "\xdc\xde\xd2\xd0 \xcf \xe2\xeb\n", "",
         "lunora: standard input:1: invalid UTF-8 at byte 0 (try -f iso-8859-5)\n"},
        // « and » are no UTF-8: only then are the zero bytes UTF-16's.
        {"cyr2lat", std::string("\xab\0\x2f\x04 \0\x32\x04\xbb\0\n\0", 12), "",
         "lunora: standard input: looks like UTF-16LE without a byte-order mark (try -f utf-16le)\n"},
        {"cyr2lat", std::string("\0\xab\x04\x2f\0 \x04\x32\0\xbb\0\n", 12), "",
         "lunora: standard input: looks like UTF-16BE without a byte-order mark (try -f utf-16be)\n"},
        {"-t cp1251 lat2cyr", "ja\nmova\nü\n", "\xff\n\xec\xee\xe2\xe0\n",
         "lunora: standard input:3: U+00FC cannot be written in windows-1251\n"},
        {"-f us-ascii cyr2lat", "a\n\x80", "a\n", "lunora: standard input:2: invalid US-ASCII at byte 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Result piped = RunPiped(c.args, c.in);
        EXPECT_EQ(piped.status, 1);
        EXPECT_EQ(piped.out, c.out) << "a stream ends after the last whole line";
        EXPECT_EQ(piped.err, c.err);
        const Result file = Run(c.args, c.in);
        EXPECT_EQ(file.status, 1);
        EXPECT_EQ(file.out, "") << "a file writes nothing";
        EXPECT_EQ(file.err, c.err);
    }
    // All four bytes are valid UTF-8, though they look like UTF-16LE. Naming the encoding settles
    // it, and no guess may turn the input down.
    EXPECT_EQ(Run("-f utf-8 cyr2lat", std::string("\x2f\x04 \0", 4)).status, 0) << "UTF-8 when it is named";
    // Valid UTF-8 with NULs is UTF-8, however its zero bytes fall.
    for (const std::string& in : {std::string("a\0b\0", 4), std::string("\x2f\x04 \0\x32\x04\n\0", 8)}) {
        const Result piped = RunPiped("lat2cyr", in);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, Run("-f utf-8 lat2cyr", in).out);
    }
    // The loop above only compares two runs with each other; this pins the bytes themselves: two
    // for а, a NUL, two for б, a NUL.
    EXPECT_EQ(RunPiped("lat2cyr", std::string("a\0b\0", 4)).out, std::string("\xd0\xb0\0\xd0\xb1\0", 6));
}

TEST_F(Cli, OutputFileIsWrittenOnlyWhenEverythingConverted) {
    const std::string good = File("good.txt", "Я\n");
    const std::string out = File("out.txt", "old");
    Result r = Run("cyr2lat -o '" + out + "' '" + good + "' -", "Я");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(out), "JA\nJA");
    const std::string bad = File("bad.txt", "\xff");
    // The good file comes first and converts, so its text is ready when the bad one fails. The old
    // contents of out.txt show that it was held back and not written to the file at once.
    r = Run("cyr2lat '" + good + "' '" + bad + "' --output '" + out + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Slurp(out), "JA\nJA") << "left as it was";
    EXPECT_NE(r.err.find("out.txt: not written, as an input failed"), std::string::npos) << r.err;
    // A failed -o names its path in the message, unlike a failed standard output, which is called
    // a "write error".
    r = Run("cyr2lat -o /dev/full '" + good + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: /dev/full: No space left on device\n");
    r = Run("cyr2lat -o '" + dir_ + "/new.txt' '" + good + "'");
    EXPECT_EQ(Slurp(dir_ + "/new.txt"), "JA\n");
}

TEST_F(Cli, AnInputThatIsAlsoTheOutputIsRefused) {
    const std::string f = File("f.txt", "Я\n");
    Result r = Run("cyr2lat -o '" + f + "' '" + f + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + f + ": input file is also the output\nlunora: " + f +
                         ": not written, as an input failed\n");
    EXPECT_EQ(Slurp(f), "Я\n");
    // Here the shell opens the file as standard output, and empties it, before lunora starts.
    // lunora is not told that name, so it has to see that its input and its output are the same
    // file; the contents are lost by then and are not checked.
    r = Run("cyr2lat '" + f + "'", "", {false, f, ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + f + ": input file is also the output\n");
    r = Run("cyr2lat -o '" + dir_ + "/link' '" + f + "'", "", {false, "", ""});
    // The link has another path but leads to the same file, so comparing names would miss it.
    ASSERT_EQ(symlink(f.c_str(), (dir_ + "/link2").c_str()), 0);
    r = Run("cyr2lat -o '" + dir_ + "/link2' '" + f + "'");
    EXPECT_EQ(r.status, 1) << "through a symbolic link too";
}

TEST_F(Cli, InPlaceConvertsEachFileAndKeepsItsMode) {
    const std::string a = File("a.txt", "Я ведаю\n");
    const std::string b = File("b.txt", "мал");
    ASSERT_EQ(chmod(a.c_str(), 0640), 0);
    ASSERT_EQ(symlink(b.c_str(), (dir_ + "/b-link").c_str()), 0);
    const Result r = Run("-i cyr2lat '" + a + "' '" + dir_ + "/b-link'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(a), "Ja viedaju\n");
    EXPECT_EQ(Slurp(b), "mał") << "the link's file is converted";
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report the regular file
    // behind it.
    ASSERT_EQ(lstat((dir_ + "/b-link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "and the link stays";
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Run("-i cyr2lat '" + a + "'").status, 0);
    // The six are a.txt, b.txt, b-link and the stdin, stdout and stderr files that Run makes. A
    // file added to this test changes the number.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 6").c_str()), 0) << "no temporary file is left";
}

// Only a regular file is replaced; a FIFO is refused at once, not waited on
// for a writer, and the files after it still convert.
// What -i keeps of the file it replaces: a name as long as the folder
// allows, the owner (where we may set it) and an access ACL.
TEST_F(Cli, InPlaceKeepsLongNamesOwnersAndAcls) {
    // With the usual limit of 255 bytes the first name is 254 bytes long, so a temporary name made
    // by adding a prefix to it would be too long to create. The second is 125 n's and three
    // two-byte letters, 131 bytes.
    const std::string longest(pathconf(dir_.c_str(), _PC_NAME_MAX) - 1, 'n');
    for (const std::string& name : {longest, std::string(longest.size() / 2 - 2, 'n') + "ўўў"}) {
        SCOPED_TRACE(name.size());
        const std::string f = File(name, "мала\n");
        const Result r = Run("-i cyr2lat '" + f + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Slurp(f), "mała\n");
        // As long as `name` itself. For the second name the cut of 3 bytes falls inside a ў, so
        // the output name is not valid UTF-8 and has to be passed through as plain bytes.
        const std::string out = dir_ + "/" + name.substr(0, name.size() - 3) + "out";
        EXPECT_EQ(Run("-o '" + out + "' cyr2lat '" + f + "'").status, 0);
        EXPECT_EQ(Slurp(out), "mała\n");
        unlink(f.c_str());
        unlink(out.c_str());
    }
    const std::string f = File("acl.txt", "мала\n");
    // user::rw- user:12345:r-- group::r-- mask::r-- other::---, as the kernel stores it.
    auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        // An entry is 8 bytes: tag at 0, permissions at 2 and id at 4, each in the machine's own
        // byte order.
        std::string e(8, '\0');
        std::memcpy(&e[0], &tag, 2);
        std::memcpy(&e[2], &perm, 2);
        std::memcpy(&e[4], &id, 4);
        return e;
    };
    // Stands in the id field of the entries that name no particular user; the one for user 12345
    // carries a real id.
    const uint32_t kNone = 0xFFFFFFFF;
    // A 4-byte header and five entries of 8 bytes, 44 in all. The entries go by rising tag, as the
    // kernel refuses an ACL whose entries are out of order.
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(1, 6, kNone) + entry(2, 4, 12345) + entry(4, 4, kNone) +
                            entry(0x10, 4, kNone) + entry(0x20, 0, kNone);
    // Some file systems keep no ACLs. The checks of long names above have already run by then;
    // only the rest is skipped.
    if (setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    const bool root = geteuid() == 0;
    // Giving a file to another user takes root, so the owner is checked only in that case.
    if (root) ASSERT_EQ(chown(f.c_str(), 12345, 23456), 0);
    const Result r = Run("-i cyr2lat '" + f + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(f), "mała\n");
    char got[256];
    const ssize_t n = getxattr(f.c_str(), "system.posix_acl_access", got, sizeof got);
    EXPECT_EQ(n > 0 ? std::string(got, static_cast<size_t>(n)) : "", acl) << "the ACL is kept";
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // With an ACL the group bits of the mode show its mask: rw- for the owner, r-- for the mask
    // and --- for others give 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (root) EXPECT_TRUE(st.st_uid == 12345 && st.st_gid == 23456) << "the owner is kept";
    // grep fails when it finds no match, so a status other than 0 means that no name holding
    // "lunora-" is left. `ls` prints names without the folder, whose own name would match.
    EXPECT_NE(std::system(("ls -A '" + dir_ + "' | grep -q lunora-").c_str()), 0) << "no temporary file is left";
}

TEST_F(Cli, InPlaceRefusesWhatIsNotARegularFileAndGoesOn) {
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = File("good.txt", "Я");
    How bounded;
    // Opening a FIFO to read normally waits for a writer, and none comes here. Were lunora to
    // wait, timeout would end it after 20 seconds with status 124, and the test would fail, not
    // hang.
    bounded.prefix = "timeout 20 ";
    const Result r = Run("-i cyr2lat '" + fifo + "' /dev/null '" + dir_ + "' '" + good + "'", "", bounded);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + fifo + ": not a regular file; not converted in place\n" +
                         "lunora: /dev/null: not a regular file; not converted in place\n" + "lunora: " + dir_ +
                         ": not a regular file; not converted in place\n");
    EXPECT_EQ(Slurp(good), "JA");
}

TEST_F(Cli, InPlaceLeavesAFileUntouchedWhenItsConversionFails) {
    const std::string bad = File("bad.txt", "мова\n\xff");
    const std::string good = File("good.txt", "Я");
    Result r = Run("-i cyr2lat '" + bad + "' '" + good + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + bad + ":2: invalid UTF-8 at byte 9\nlunora: " + bad + ": left as it was\n");
    EXPECT_EQ(Slurp(bad), "мова\n\xff");
    EXPECT_EQ(Slurp(good), "JA") << "the other files still convert";
    // ць becomes ć, which Windows-1251 lacks: this failure comes from the output encoding and not
    // from reading, and the file must be kept just the same.
    const std::string lacking = File("lacking.txt", "ць\n");
    r = Run("-i -t cp1251 cyr2lat '" + lacking + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Slurp(lacking), "ць\n");
}

TEST_F(Cli, InPlaceInAReadOnlyFolderOrOnAFullDiskChangesNothing) {
    if (geteuid() != 0) {
        const std::string f = File("ro.txt", "Я");
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
        const Result r = Run("-i cyr2lat '" + f + "'");
        chmod(dir_.c_str(), 0755);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lunora: " + f + ": cannot create a temporary file beside it: Permission denied\n");
        EXPECT_EQ(Slurp(f), "Я");
        GTEST_SKIP() << "the full disk needs root to mount a small tmpfs";
    }
    const std::string mnt = dir_ + "/small";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // One copy is 11 bytes, so the loop ends at 3637 copies, 40007 bytes. In Cyrillic a copy is 17
    // bytes, 61829 in all. The old file stays while the new one is written beside it, and 64 KiB
    // cannot hold both.
    std::string lacinka;
    while (lacinka.size() < 40000) lacinka += "Biełaruś ";
    std::ofstream(mnt + "/f.txt") << lacinka;  // twice as long in Cyrillic: more than the disk holds
    const Result r = Run("-i lat2cyr '" + mnt + "/f.txt'");
    // The text and the file count have to be taken before the umount, as they vanish with the
    // tmpfs. The umount in turn has to come before TearDown removes the folder.
    const std::string after = Slurp(mnt + "/f.txt");
    const int left = std::system(("test $(ls -A '" + mnt + "' | wc -l) -eq 1").c_str());
    std::system(("umount '" + mnt + "'").c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lunora: " + mnt + "/f.txt: No space left on device; left as it was\n");
    EXPECT_TRUE(after == lacinka);
    EXPECT_EQ(left, 0) << "the temporary file is removed";
}

// A signal that ends lunora while it writes an output file removes the
// temporary file beside it, and the signal still ends it. Here it waits on
// a pipe that stays open: its temporary file is made first.
TEST_F(Cli, ASignalLeavesNoTemporaryFile) {
    // Its old text is checked after each signal: with -o the file must not change until the
    // conversion is done.
    const std::string target = File("out.txt", "as it was");
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        int toChild[2];
        ASSERT_EQ(pipe(toChild), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Under nohup, or as a script's background job, the test may
            // ignore these signals, and lunora keeps what it is given.
            sigset_t none;
            // Blocked and ignored signals both outlast exec, so the mask and the handling are
            // reset here, before lunora takes over.
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) signal(s, SIG_DFL);
            // SIGQUIT's core, were one allowed, would only slow the test.
            const struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            dup2(toChild[0], 0);
            // Left open here, this write end would pass to lunora, and its own input could never
            // end.
            close(toChild[1]);
            execl(LUNORA_EXE, LUNORA_EXE, "-o", target.c_str(), "cyr2lat", static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and stream buffers
            // copied from the test program, and 127 is no end by a signal, so the check below
            // fails.
            _exit(127);
        }
        close(toChild[0]);
        ASSERT_EQ(write(toChild[1], "мова\n", 9), 9);
        const std::string listTemps = "ls -A '" + dir_ + "' | grep -c lunora- >/dev/null";
        bool made = false;
        for (int k = 0; k < 2000 && !made; ++k) {  // a hang, not a speed check
            made = std::system(listTemps.c_str()) == 0;
            if (!made) usleep(10000);
        }
        // Not an ASSERT: the test has to go on, so that the child still gets its signal and is
        // waited for.
        EXPECT_TRUE(made) << "no temporary file appeared";
        kill(pid, sig);
        // Its input ends too: were the signal lost, it would finish, not hang.
        close(toChild[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit with a code of lunora's own would not do: whoever started it must see from the
        // wait status that the signal ended it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
        EXPECT_NE(std::system(listTemps.c_str()), 0) << "signal " << sig << " left a temporary file";
        EXPECT_EQ(Slurp(target), "as it was");
    }
}

TEST_F(Cli, EachLineOfAStreamIsWrittenWhenItIsWhole) {
    // lunora reads a pipe that stays open: each line must come out before the next is sent.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execl(LUNORA_EXE, LUNORA_EXE, "cyr2lat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    // With this copy closed, the read below returns 0 once lunora ends, and the test fails at
    // ASSERT_GT and does not wait for more.
    close(fromChild[1]);
    const char* const lines[][2] = {{"беларуская мова\n", "biełaruskaja mova\n"}, {"Я ведаю\n", "Ja viedaju\n"}, {"хата\n", "chata\n"}};
    for (const auto& line : lines) {
        ASSERT_EQ(write(toChild[1], line[0], std::strlen(line[0])), static_cast<ssize_t>(std::strlen(line[0])));
        std::string got;
        // A pipe may hand over a line in parts, so the loop gathers bytes until the expected
        // length is there. The next line is sent only after that, so output held back for more
        // input would end in the poll's time limit.
        while (got.size() < std::strlen(line[1])) {
            struct pollfd p = {fromChild[0], POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 20000), 1) << "no output for " << line[0];  // a hang, not a speed check
            char buf[64];
            const ssize_t n = read(fromChild[0], buf, sizeof buf);
            ASSERT_GT(n, 0);
            got.append(buf, static_cast<size_t>(n));
        }
        EXPECT_EQ(got, line[1]);
    }
    close(toChild[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fromChild[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

#if defined(__SANITIZE_ADDRESS__)
#define LUNORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested because a compiler without __has_feature could not parse it with its
// argument in the #elif above.
#define LUNORA_UNDER_ASAN 1
#endif
#endif

TEST_F(Cli, MemoryStaysBoundedAndRunningOutIsAnError) {
#ifdef LUNORA_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than ulimit -v allows";
#else
    // 300 MB of text through 256 MB of address space, then one line too long for it.
    // glibc reserves 64 MiB of address space for each thread's arena as
    // threads meet, more under load: two arenas keep the limit about
    // lunora's memory, not about how busy the machine is.
    const std::string limit = "ulimit -v 262144 && export MALLOC_ARENA_MAX=2 && ";
    // An input line is 30 bytes, so 300000000 is exactly ten million whole lines. The last output
    // line is 19 bytes with its line feed, which is what `tail` keeps.
    const std::string big = "yes 'Беларуская мова' | head -c 300000000 | " + std::string(LUNORA_EXE) +
                            " -j 4 cyr2lat | tail -c 19 >'" + dir_ + "/tail'";
    // This status is that of `tail`, the last command of the pipeline. A failure of lunora shows
    // in the text checked next.
    EXPECT_EQ(std::system(("bash -c \"" + limit + big + "\"").c_str()), 0);
    EXPECT_EQ(Slurp(dir_ + "/tail"), "Biełaruskaja mova\n");
    // One line of words as long: cut at its spaces, it goes in small pieces too.
    const std::string words = "yes 'Беларуская мова' | tr '\\\\n' ' ' | head -c 300000000 | " + std::string(LUNORA_EXE) +
                              " -j 4 cyr2lat | tail -c 19 >'" + dir_ + "/tail'";
    EXPECT_EQ(std::system(("bash -c \"" + limit + words + "\"").c_str()), 0);
    EXPECT_EQ(Slurp(dir_ + "/tail"), "Biełaruskaja mova ");
    // The four backslashes are two in the command, and the double quotes around bash's script make
    // them one, so `tr` gets \0. The 400 MB have neither a space nor a line feed to cut at, and
    // exceed the 256 MiB limit.
    const std::string line = "head -c 400000000 /dev/zero | tr '\\\\0' a | " + std::string(LUNORA_EXE) +
                             " cyr2lat >/dev/null 2>'" + dir_ + "/err'";
    // Here lunora is the last command of the pipeline, so the status is its own.
    const int raw = std::system(("bash -c \"" + limit + line + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    EXPECT_EQ(Slurp(dir_ + "/err"), "lunora: out of memory\n");
#endif
}

TEST_F(Cli, StandardRulesOptions) {
    struct Case {
        const char* args;
        const char* in;
        const char* out;
    };
    // снег shows the options at work: --standard writes śnieh, --no-softness makes it snieh with
    // or without --standard. The other way, śnieh gives снег under --standard, and --classical
    // brings back the soft sign as сьнег, again with or without it.
    const Case cases[] = {
        {"cyr2lat --standard", "Я люблю сваю краіну\n", "Ja lublu svaju krainu\n"},
        {"lat2cyr --standard", "Biełaruś, siamja, śnieh\n", "Беларусь, сям'я, снег\n"},
        {"cyr2lat --standard", "снег", "śnieh"},
        {"cyr2lat --standard --no-softness", "снег", "snieh"},
        {"cyr2lat --no-softness", "снег", "snieh"},
        {"lat2cyr --standard --classical", "śnieh", "сьнег"},
        {"lat2cyr --classical", "śnieh", "сьнег"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, c.in);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Cli, TheManualPageNamesEveryOptionOfTheHelp) {
    const std::string help = Run("--help").out;
    std::string man = Slurp(LUNORA_MAN);
    // The manual's source writes a dash as \- and starts bold type with \fB. Both are undone so
    // that an option reads there as it does in the help.
    for (size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
    for (size_t at; (at = man.find("\\fB")) != std::string::npos;) man.erase(at, 3);
    // The option lines: "  -f, --from=ENC, --from-code=ENC   text" and "      --standard   text".
    size_t found = 0;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        // Text that starts deeper than column 6 is the continuation of a description, not the
        // start of an option line.
        if (start == std::string::npos || start > 6 || line[start] != '-') continue;
        // The names end at the first double space. In a line without one, find gives npos, and
        // substr then takes the rest of the line.
        std::string names = line.substr(start, line.find("  ", start) - start);
        // "-f, --from=ENC" becomes words split by spaces: -f, --from and ENC, of which the loop
        // below drops ENC.
        for (char& c : names) {
            if (c == ',' || c == '=') c = ' ';
        }
        std::istringstream words(names);
        for (std::string option; words >> option;) {
            if (option[0] != '-') continue;  // ENC, FILE, N
            ++found;
            EXPECT_NE(man.find(option), std::string::npos) << option << " is in --help, not in lunora.1";
        }
    }
    // Without this, a new layout of the help that matched no line would leave the loop with
    // nothing to check, and the test would pass.
    EXPECT_GT(found, 10u) << "the options were read from --help";
}

TEST_F(Cli, InstallPutsTheProgramManualAndCompletionsInPlace) {
    const std::string prefix = dir_ + "/prefix";
    // The prefix lies in the test's folder, so TearDown removes the installed files with it.
    ASSERT_EQ(std::system((std::string(LUNORA_CMAKE) + " --install '" + LUNORA_BUILD_DIR + "' --prefix '" + prefix +
                           "' >/dev/null")
                              .c_str()),
              0);
    for (const char* path : {"/bin/lunora", "/share/man/man1/lunora.1", "/share/bash-completion/completions/lunora",
                             "/share/zsh/site-functions/_lunora"}) {
        EXPECT_EQ(access((prefix + path).c_str(), R_OK), 0) << path;
    }
    const Result r = Run("'" + prefix + "/bin/lunora' cyr2lat", "Я ведаю\n");
    (void)r;
    // Runs the installed copy and not LUNORA_EXE. The status is that of `grep`, and -x asks for
    // the whole line to match.
    EXPECT_EQ(std::system(("echo 'Я ведаю' | '" + prefix + "/bin/lunora' cyr2tra | grep -qx 'Ja viedaju'").c_str()), 0);
}

}  // namespace
