// lunora: converts Belarusian text between Cyrillic, lacinka and an ASCII
// transliteration, from files or standard input to standard output.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Convert.h"
#include "Utf8.h"

#ifndef LUNORA_VERSION
#define LUNORA_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "Usage: lunora CONVERSION [FILE...]\n"
    "Convert Belarusian text in each FILE (or standard input) and write it to\n"
    "standard output. With no FILE, or when FILE is -, read standard input.\n"
    "Input and output are UTF-8; each input converts as one whole text.\n"
    "\n"
    "Conversions (any case):\n"
    "  cyr2lat   Cyrillic (kirylica) to lacinka\n"
    "  lat2cyr   lacinka to Cyrillic\n"
    "  cyr2tra   Cyrillic to ASCII transliteration\n"
    "  lat2tra   lacinka to ASCII transliteration (through Cyrillic)\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 if an input could not be read or was not\n"
    "valid UTF-8, 2 on a usage error.\n";

int UsageError(const char* fmt, const char* what) {
    std::fprintf(stderr, "lunora: ");
    std::fprintf(stderr, fmt, what);
    std::fprintf(stderr, "\n%s", kUsage);
    return 2;
}

// Reads the whole stream; false with errno set on a read error.
bool ReadAll(std::FILE* in, std::string& bytes) {
    bytes.clear();
    size_t chunk = size_t{1} << 16;
    struct stat st;
    if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        chunk = static_cast<size_t>(st.st_size) + 1;  // one read, and one more to see the end
    }
    for (;;) {
        const size_t old = bytes.size();
        bytes.resize(old + chunk);
        const size_t got = std::fread(&bytes[old], 1, chunk, in);
        bytes.resize(old + got);
        if (got < chunk) return !std::ferror(in);
        chunk = std::max(chunk, size_t{1} << 16);
    }
}

// Converts one input; returns false when it could not be read or decoded,
// after saying why. Nothing of a bad input reaches standard output.
bool ConvertInput(const std::string& path, Direction direction, TextConverter& tc, bool& writeFailed) {
    const bool isStdin = path == "-";
    const char* name = isStdin ? "standard input" : path.c_str();
    std::FILE* in = isStdin ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "lunora: %s: %s\n", name, std::strerror(errno));
        return false;
    }
    std::string bytes;
    errno = 0;
    const bool read = ReadAll(in, bytes);
    const int readErrno = errno;
    if (!isStdin) std::fclose(in);
    if (!read) {
        std::fprintf(stderr, "lunora: %s: %s\n", name, std::strerror(readErrno ? readErrno : EIO));
        return false;
    }

    std::u16string text;
    size_t bad = 0;
    if (!DecodeUtf8(bytes, text, bad)) {
        std::fprintf(stderr, "lunora: %s: invalid UTF-8 at byte %zu\n", name, bad);
        return false;
    }
    const bool mayHaveNul = std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    std::string().swap(bytes);  // the raw bytes are no longer needed
    if (text.size() > MaxRunLength()) {
        std::fprintf(stderr, "lunora: %s: too large: more than %zu characters\n", name, MaxRunLength());
        return false;
    }

    if (!ConvertText(
            tc, direction, text,
            [](const char16_t* units, size_t count) { return WriteUtf8(units, count, stdout); },
            mayHaveNul)) {
        writeFailed = true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareStdio();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (const std::string& a : args) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnded && a == "--version") {
            std::printf("lunora %s\n", LUNORA_VERSION);
            return 0;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '%s'", a.c_str());
        } else {
            operands.push_back(a);
        }
    }
    if (operands.empty()) return UsageError("%s", "missing CONVERSION");

    Direction direction;
    if (!ParseDirection(operands[0], direction)) {
        return UsageError("unknown conversion '%s'", operands[0].c_str());
    }
    std::vector<std::string> inputs(operands.begin() + 1, operands.end());
    if (inputs.empty()) inputs.push_back("-");

    TextConverter tc;
    bool ok = true;
    bool writeFailed = false;
    for (const std::string& path : inputs) {
        ok = ConvertInput(path, direction, tc, writeFailed) && ok;
        if (writeFailed) break;
    }
    if (std::fflush(stdout) != 0 || writeFailed) {
        std::fprintf(stderr, "lunora: write error: %s\n", std::strerror(errno ? errno : EIO));
        return 1;
    }
    return ok ? 0 : 1;
}
