// lunora: converts Belarusian text between Cyrillic, lacinka and an ASCII
// transliteration, from files or standard input, as a filter or in place.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Codec.h"
#include "Convert.h"
#include "Pipeline.h"
#include "System.h"

#ifndef LUNORA_VERSION
// Used when the build passes no version of its own. A build that does must define a string
// literal, because --version joins the name with + between string pieces.
#define LUNORA_VERSION "unknown"
#endif

namespace {

// This text is also a snprintf format: its single %s takes the note about encodings, so a literal
// percent sign added here must be written as %%. It is an array and not a pointer, because the
// help buffers are sized with sizeof kHelp.
const char kHelp[] =
    "Usage: lunora [OPTION]... CONVERSION [FILE]...\n"
    "Convert Belarusian text in each FILE (or standard input) and write it to\n"
    "standard output. With no FILE, or when FILE is -, read standard input.\n"
    "Input is converted as it arrives, line by line; a regular file is checked\n"
    "whole first, so a bad file writes nothing.\n"
    "\n"
    "Conversions (any case):\n"
    "  cyr2lat   Cyrillic (kirylica) to lacinka\n"
    "  lat2cyr   lacinka to Cyrillic\n"
    "  cyr2tra   Cyrillic to ASCII transliteration\n"
    "  lat2tra   lacinka to ASCII transliteration (through Cyrillic)\n"
    "\n"
    "Options:\n"
    "  -f, --from=ENC, --from-code=ENC\n"
    "                    read input in ENC (default UTF-8, or UTF-16 or UTF-32\n"
    "                    by its BOM)\n"
    "  -t, --to=ENC, --to-code=ENC\n"
    "                    write output in ENC (default UTF-8)\n"
    "  -c, --replace-invalid\n"
    "                    write U+FFFD for input that is not valid ENC, and the\n"
    "                    encoding's substitute for a character it lacks, and\n"
    "                    say how many on standard error (else: an error)\n"
    "  -o, --output=FILE write to FILE; it is replaced only when every input\n"
    "                    converted\n"
    "  -i, --in-place    convert each FILE in place (replaced only when its\n"
    "                    whole conversion succeeded; its mode is kept)\n"
    "  -j, --jobs=N      convert on N threads (default: one per 512 KiB of a file,\n"
    "                    up to every CPU available, at most 64)\n"
    "      --standard    standard lacinka rules for cyr2lat, lat2cyr, lat2tra\n"
    "      --no-softness with cyr2lat: no mark of transit softness (implies\n"
    "                    --standard)\n"
    "      --classical   with lat2cyr or lat2tra: classical Cyrillic (implies\n"
    "                    --standard)\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "%s\n"
    "\n"
    "Examples:\n"
    "  lunora cyr2lat <<< 'беларуская мова'          biełaruskaja mova\n"
    "  lunora cyr2lat --standard <<< 'Я люблю сваю краіну'\n"
    "                                                Ja lublu svaju krainu\n"
    "  lunora cyr2lat --standard --no-softness <<< 'снег'   snieh\n"
    "  lunora lat2cyr --standard --classical <<< 'śnieh'    сьнег\n"
    "  lunora -f cp1251 cyr2lat old.txt > new.txt    a Windows-1251 file\n"
    "  lunora -i lat2cyr *.txt                       files converted in place\n"
    "  tail -f log | lunora cyr2lat                  each line as it comes\n"
    "\n"
    "Exit status: 0 on success, 1 if an input could not be read or converted\n"
    "or the output could not be written, 2 on a usage error.\n";

// A name as messages show it: quoted when empty or holding control characters.
std::string Quote(const std::string& name) {
    // Bytes of 0x80 and above count as plain, so a UTF-8 name in Cyrillic passes through
    // unchanged. A quote or backslash alone does not trigger quoting either: it's stays it's.
    bool plain = !name.empty();
    for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7F;
    if (plain) return name;
    std::string q = "'";
    for (unsigned char c : name) {
        // The longest escape is a backslash, x and two hex digits, five bytes with the terminator.
        // Looping over unsigned char keeps bytes from 0x80 up out of the control range and hands
        // %02X a value of at most two digits.
        char esc[8];
        if (c == '\n') q += "\\n";
        else if (c == '\t') q += "\\t";
        else if (c == '\r') q += "\\r";
        else if (c == '\'' || c == '\\') (q += '\\') += static_cast<char>(c);
        else if (c < 0x20 || c == 0x7F) std::snprintf(esc, sizeof esc, "\\x%02X", c), q += esc;
        else q += static_cast<char>(c);
    }
    return q + "'";
}

// An argument in a message: always in quotes, escaped as names are.
std::string Arg(const std::string& s) {
    // Quote returns its input untouched when the name is plain, and otherwise something at least
    // two characters longer, so equality shows that the quotes still have to be added. The word
    // abc becomes 'abc', while an empty one is already '' and is not wrapped twice.
    const std::string q = Quote(s);
    return q == s ? "'" + s + "'" : q;
}

// Returns the usage exit status, so callers can report and leave in one statement: return
// UsageError(...).
int UsageError(const std::string& what) {
    std::fprintf(stderr, "lunora: %s\nTry 'lunora --help' for more information.\n", what.c_str());
    return 2;
}

// --help and --version: a full or closed output is an error.
int Print(const std::string& text) {
    // Cleared first so that an old value is not reported as the cause. If the stream fails without
    // setting errno, the message falls back to EIO.
    errno = 0;
    std::fputs(text.c_str(), stdout);
    // stdout may be buffered, so a full disk or closed pipe can first show at the flush. That is
    // why the result is judged here and not from fputs.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "lunora: write error: %s\n", std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

// What the command line said, filled by Parse and then checked and completed by Check. The
// conversion name is operands[0] until Check removes it; after that operands holds just the files.
struct Args {
    Settings settings;
    // An empty from means no encoding was named, and settings.fromGiven tells that apart from an
    // empty name given on purpose. to starts with its real default, so Check looks it up the same
    // way in either case.
    std::string from = "", to = "UTF-8", output;
    bool haveOutput = false, inPlace = false, standard = false, noSoftness = false, classical = false;
    std::vector<std::string> operands;
};

// GNU-style options, anywhere before "--": -fENC, -f ENC, --from=ENC, --from ENC, -ci.
int Parse(int argc, char** argv, Args& a, bool& exitNow) {
    exitNow = false;
    bool ended = false;
    // 0 means no -j was given; setJobs refuses 0, so the two cannot be confused.
    unsigned jobs = 0;
    auto setJobs = [&](const std::string& v) {
        char* end = nullptr;
        errno = 0;
        const unsigned long n = std::strtoul(v.c_str(), &end, 10);
        // strtoul accepts signs and stops at the first non-digit, so both are refused here: 8
        // passes, while 8x, +8, 0 and 1025 fail. errno catches numbers too large for unsigned
        // long. jobs is assigned after the checks, so a bad value leaves it alone.
        if (v.empty() || *end != '\0' || errno != 0 || n < 1 || n > 1024 || v[0] == '-' || v[0] == '+') return false;
        jobs = static_cast<unsigned>(n);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone - is an operand, meaning standard input, and so is an empty word. After --
        // everything is an operand, even a name such as -x.txt. Operands are collected wherever
        // they stand, so options may follow file names.
        if (ended || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            a.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            ended = true;
            continue;
        }
        if (arg[1] == '-') {
            const size_t eq = arg.find('=');
            // For --from=cp1251 the = is at index 6, so the name is the 4 characters from index 2,
            // and the value starts at index 7. Without = the name runs to the end of the word.
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            std::string value;
            const bool hasValue = eq != std::string::npos;
            if (hasValue) value = arg.substr(eq + 1);
            // Takes the value after =, even an empty one, or else consumes the next word by
            // advancing the outer i. That word is taken whatever it looks like: in --to
            // --standard, the encoding name is --standard.
            auto need = [&](std::string& into) {
                if (!hasValue) {
                    if (i + 1 >= argc) return false;
                    value = argv[++i];
                }
                into = value;
                return true;
            };
            // Options that take no value are listed here so that --standard=yes is refused instead
            // of having its value ignored. A new option without a value must be added both here
            // and to the chain below.
            const bool flag = name == "replace-invalid" || name == "in-place" || name == "standard" ||
                              name == "no-softness" || name == "classical" || name == "help" || name == "version";
            if (flag && hasValue) return UsageError("option '--" + name + "' takes no value");
            std::string v;
            if (name == "from" || name == "from-code") {
                if (!need(a.from)) return UsageError("option '--" + name + "' needs an encoding");
                a.settings.fromGiven = true;
            } else if (name == "to" || name == "to-code") {
                if (!need(a.to)) return UsageError("option '--" + name + "' needs an encoding");
            } else if (name == "output") {
                if (!need(a.output)) return UsageError("option '--output' needs a file name");
                a.haveOutput = true;
            } else if (name == "jobs") {
                if (!need(v)) return UsageError("option '--jobs' needs a number");
                if (!setJobs(v)) return UsageError("invalid number of jobs " + Arg(v) + " (1 to 1024)");
            } else if (name == "replace-invalid") a.settings.replace = true;
            else if (name == "in-place") a.inPlace = true;
            else if (name == "standard") a.standard = true;
            else if (name == "no-softness") a.noSoftness = true;
            else if (name == "classical") a.classical = true;
            else if (name == "help") {
                // The extra 512 bytes are room for the encodings note; snprintf would cut off a
                // longer note and not run past the buffer.
                char help[sizeof kHelp + 512];
                std::snprintf(help, sizeof help, kHelp, EncodingsNote());
                exitNow = true;
                return Print(help);
            } else if (name == "version") {
                // Set before printing, so Main leaves with whatever Print returns, including 1 if
                // the output could not be written.
                exitNow = true;
                return Print(std::string("lunora ") + LUNORA_VERSION + "\n");
            } else return UsageError("unknown option " + Arg(arg));
            continue;
        }
        // Walks a group of short options. A letter without a value continues to the next one, and
        // a letter with a value uses up the rest: -cfcp1251 sets replace, then reads from cp1251.
        for (size_t k = 1; k < arg.size(); ++k) {
            const char c = arg[k];
            const std::string rest = arg.substr(k + 1);
            auto need = [&](std::string& into) {
                // The rest of the word comes first, then the next argument: -fcp1251 and -f cp1251
                // give the same result. An = is not special here, so -f=cp1251 names the encoding
                // =cp1251.
                if (!rest.empty()) into = rest;
                else if (i + 1 < argc) into = argv[++i];
                else return false;
                return true;
            };
            std::string v;
            switch (c) {
            // This continue belongs to the loop over the letters, not to the switch, so it skips
            // the break below the switch that ends the word.
            case 'c': a.settings.replace = true; continue;
            case 'i': a.inPlace = true; continue;
            case 'h': {
                char help[sizeof kHelp + 512];
                std::snprintf(help, sizeof help, kHelp, EncodingsNote());
                exitNow = true;
                return Print(help);
            }
            case 'V': exitNow = true; return Print(std::string("lunora ") + LUNORA_VERSION + "\n");
            case 'f':
                if (!need(a.from)) return UsageError("option '-f' needs an encoding");
                a.settings.fromGiven = true;
                break;
            case 't':
                if (!need(a.to)) return UsageError("option '-t' needs an encoding");
                break;
            case 'o':
                if (!need(a.output)) return UsageError("option '-o' needs a file name");
                a.haveOutput = true;
                break;
            case 'j':
                if (!need(v)) return UsageError("option '-j' needs a number");
                if (!setJobs(v)) return UsageError("invalid number of jobs " + Arg(v) + " (1 to 1024)");
                break;
            // A byte outside printable ASCII is shown as ?, since one byte of a multi-byte
            // character would garble the message.
            default: return UsageError(std::string("unknown option '-") + (c >= 0x20 && c < 0x7F ? std::string(1, c) : "?") + "'");
            }
            break;  // the option took the rest of the word
        }
    }
    // The cap of 64 applies to the automatic choice; an explicit -j may go up to 1024. jobsBySize
    // records that the number was not asked for, so it can be treated as an upper limit.
    a.settings.jobs = jobs != 0 ? jobs : std::min(AvailableCpus(), 64u);
    a.settings.jobsBySize = jobs == 0;
    return 0;
}

// Checks the parsed options against each other.
int Check(Args& a) {
    Settings& s = a.settings;
    if (a.operands.empty()) return UsageError("missing CONVERSION");
    if (!ParseConversion(a.operands[0], s.conversion)) {
        return UsageError("unknown conversion " + Arg(a.operands[0]) + " (cyr2lat, lat2cyr, cyr2tra, lat2tra)");
    }
    // From here on operands are files, which the -i checks below rely on.
    a.operands.erase(a.operands.begin());
    // An explicit empty name, as in --from=, would otherwise be taken for the default by the next
    // line.
    if (a.from.empty() && s.fromGiven) return UsageError("unknown encoding ''");
    // UTF-8 is looked up when no encoding was named, but fromGiven stays false, so the default can
    // still be told from an explicit -f UTF-8.
    if (!FindEncoding(a.from.empty() ? "UTF-8" : a.from, s.from)) return UsageError("unknown encoding " + Arg(a.from));
    if (!FindEncoding(a.to, s.to)) return UsageError("unknown encoding " + Arg(a.to));
    if (a.inPlace && a.haveOutput) return UsageError("-i and -o cannot be used together");
    if (a.inPlace && a.operands.empty()) return UsageError("-i needs FILE names");
    for (const std::string& f : a.operands) {
        if (a.inPlace && f == "-") return UsageError("-i cannot convert standard input in place");
    }
    // The finer rules imply the standard ones; each names the conversion it changes.
    if (a.noSoftness && s.conversion != Conversion::Cyr2Lat) return UsageError("--no-softness applies to cyr2lat only");
    if (a.classical && s.conversion != Conversion::Lat2Cyr && s.conversion != Conversion::Lat2Tra) {
        return UsageError("--classical applies to lat2cyr and lat2tra only");
    }
    if (a.standard && s.conversion == Conversion::Cyr2Tra) {
        return UsageError("--standard applies to cyr2lat, lat2cyr and lat2tra only");
    }
    // Set after the checks above, which look at what the user typed: --classical turns on standard
    // here without having been tested as --standard. --no-softness and --classical cannot both get
    // this far, as no conversion accepts the two.
    s.rules.standard = a.standard || a.noSoftness || a.classical;
    s.rules.softness = !a.noSoftness;
    s.rules.classical = a.classical;
    return 0;
}

// Says what one input's conversion came to; false when it failed.
bool Report(const std::string& name, const Outcome& o) {
    // No space follows the second colon, so the error text has to bring its own, or a position to
    // attach to the name.
    if (!o.ok) std::fprintf(stderr, "lunora: %s:%s\n", name.c_str(), o.error.c_str());
    // Replacements are reported for failed inputs too, and by themselves they do not make the
    // result false.
    if (o.replacedIn > 0) {
        std::fprintf(stderr, "lunora: %s: %llu invalid sequence%s written as U+FFFD\n", name.c_str(),
                     static_cast<unsigned long long>(o.replacedIn), o.replacedIn == 1 ? "" : "s");
    }
    if (o.replacedOut > 0) {
        std::fprintf(stderr, "lunora: %s: %llu character%s the output encoding lacks written as its substitute\n",
                     name.c_str(), static_cast<unsigned long long>(o.replacedOut), o.replacedOut == 1 ? "" : "s");
    }
    return o.ok;
}

int Main(int argc, char** argv) {
    // Comes before anything is read or printed, so that even the help and usage messages use the
    // prepared streams.
    PrepareStdio();
    Args a;
    bool exitNow = false;
    const int parsed = Parse(argc, argv, a, exitNow);
    if (parsed != 0 || exitNow) return parsed;
    if (const int checked = Check(a)) return checked;
    // Added after Check, which has to see the empty list to refuse -i without files.
    if (a.operands.empty()) a.operands.push_back("-");

    // One pipeline serves all the inputs in turn, with the same settings.
    Pipeline pipeline(a.settings);
    bool ok = true;

    if (a.inPlace) {
        for (const std::string& path : a.operands) {
            // Built before the file is opened, so that no other work comes between a failed open
            // and the reading of errno.
            const std::string name = Quote(path);
            const int fd = OpenToReplace(path);
            if (fd < 0) {
                std::fprintf(stderr, "lunora: %s: %s\n", name.c_str(), std::strerror(errno));
                ok = false;
                continue;
            }
            // Asks about the open descriptor and not the path, so the answer concerns the very
            // file that will be read.
            const FileId id = IdOf(fd);
            // Declared inside the loop, so each file has its own and an uncommitted one ends with
            // its round. One file's failure is recorded in ok and the next is still tried.
            TempFile temp;
            if (!id.regular) {
                std::fprintf(stderr, "lunora: %s: not a regular file; not converted in place\n", name.c_str());
                ok = false;
            } else if (!temp.Create(ResolvedPath(path), fd)) {
                std::fprintf(stderr, "lunora: %s: cannot create a temporary file beside it: %s\n", name.c_str(),
                             std::strerror(errno));
                ok = false;
            } else {
                // The temporary file is dropped if the conversion fails: no need to check first.
                const Outcome o = pipeline.Run(fd, true, temp.fd(), true);
                // Tested before Report, so that a failed write is described by its system error.
                // Commit comes last, once the conversion and its writes have succeeded; until then
                // the original is untouched.
                if (o.writeFailed) {
                    std::fprintf(stderr, "lunora: %s: %s; left as it was\n", name.c_str(), std::strerror(o.writeErrno));
                    ok = false;
                } else if (!Report(name, o)) {
                    std::fprintf(stderr, "lunora: %s: left as it was\n", name.c_str());
                    ok = false;
                } else if (!temp.Commit()) {
                    std::fprintf(stderr, "lunora: %s: %s; left as it was\n", name.c_str(), std::strerror(errno));
                    ok = false;
                }
            }
            CloseFile(fd);
        }
        return ok ? 0 : 1;
    }

    // The output: standard output, or -o FILE through a temporary file (a
    // device or pipe is written directly).
    int out = 1;
    // Standard output is identified too, so that a shell redirection onto one of the inputs is
    // caught below.
    FileId outId = IdOf(1);
    TempFile temp;
    int direct = -1;
    const std::string outName = Quote(a.output);
    if (a.haveOutput) {
        // The code relies on two values: 0 when nothing exists at the path, and 2 for a target
        // that is written directly. Anything else goes through the temporary file.
        const int kind = PathKind(a.output);
        const bool exists = kind != 0;
        if (kind == 2) {
            direct = OpenForWriting(a.output);
            if (direct < 0) {
                std::fprintf(stderr, "lunora: %s: %s\n", outName.c_str(), std::strerror(errno));
                return 1;
            }
            out = direct;
            outId = IdOf(direct);
        } else {
            // An existing output is opened just to identify it and to give Create a model; -1
            // stands for none. Its identity is taken now because the inputs are compared with it
            // later.
            const int existing = exists ? OpenForReading(a.output) : -1;
            outId = existing >= 0 ? IdOf(existing) : FileId{};
            const bool created = temp.Create(ResolvedPath(a.output), existing);
            // Saved at once, because closing the existing file may change errno before the message
            // is printed.
            const int e = errno;
            if (existing >= 0) CloseFile(existing);
            if (!created) {
                std::fprintf(stderr, "lunora: %s: %s\n", outName.c_str(), std::strerror(e));
                return 1;
            }
            out = temp.fd();
        }
    }

    bool writeFailed = false;
    int writeErrno = 0;
    for (const std::string& path : a.operands) {
        const bool isStdin = path == "-";
        const std::string name = isStdin ? "standard input" : Quote(path);
        const int fd = isStdin ? 0 : OpenForReading(path);
        if (fd < 0) {
            std::fprintf(stderr, "lunora: %s: %s\n", name.c_str(), std::strerror(errno));
            ok = false;
            continue;
        }
        const FileId id = IdOf(fd);
        // The comparison is limited to regular files, since a terminal may rightly be both input
        // and output. For a regular file, reading what is being written could feed the output back
        // into the input.
        if (outId.regular && SameFile(id, outId)) {
            std::fprintf(stderr, "lunora: %s: input file is also the output\n", name.c_str());
            ok = false;
        } else {
            // The last argument is true when the output is a temporary file that can be dropped,
            // as with -i. For standard output or a device it is false, since what has been written
            // there cannot be taken back.
            const Outcome o = pipeline.Run(fd, id.regular, out, a.haveOutput && direct < 0);
            // Report stands on the left so that it runs even after an earlier input has failed.
            ok = Report(name, o) && ok;
            if (o.writeFailed) {
                writeFailed = true;
                writeErrno = o.writeErrno;
            }
        }
        if (!isStdin) CloseFile(fd);
        // A bad input is skipped, but a failed write ends the loop, because the remaining inputs
        // share the same output. The break follows the close, so the current input is still
        // released.
        if (writeFailed) break;
    }
    if (writeFailed) {
        if (a.haveOutput) {
            std::fprintf(stderr, "lunora: %s: %s\n", outName.c_str(), std::strerror(writeErrno));
        } else {
            std::fprintf(stderr, "lunora: write error: %s\n", std::strerror(writeErrno ? writeErrno : EIO));
        }
        return 1;
    }
    // The result of closing matters here, as some systems report a delayed write error at that
    // point.
    if (direct >= 0 && !CloseFile(direct)) {
        std::fprintf(stderr, "lunora: %s: %s\n", outName.c_str(), std::strerror(errno));
        return 1;
    }
    // All or nothing: with two good inputs and one bad, the existing FILE stays as it was. On
    // standard output or a device, the text of the good inputs remains and the exit status alone
    // tells of the failure.
    if (a.haveOutput && direct < 0) {
        if (!ok) {
            std::fprintf(stderr, "lunora: %s: not written, as an input failed\n", outName.c_str());
            return 1;
        }
        if (!temp.Commit()) {
            std::fprintf(stderr, "lunora: %s: %s\n", outName.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return ok ? 0 : 1;
}

}  // namespace

// Catching here makes the stack unwind, so the destructors of objects in Main, such as the
// temporary file, run before exit. bad_alloc must come before its base class exception, and its
// message is a fixed string that needs no allocation by this code.
int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("lunora: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lunora: %s\n", e.what());
    }
    return 1;
}
