// Fuzzes the command line's pipeline itself: random bytes in one of the
// encodings it cuts its own way, through pieces of a random size on a
// random number of jobs, from a file or a stream, against the same input
// in one piece on one job. Output, success and the error's place must agree.
//
// Input: byte 0 chooses the conversion (bits 0-1), the standard rules (2),
// the encoding (3-4), a stream instead of a file (5) and substitutes for bad
// input (6); byte 1 the piece size, byte 2 the jobs; the rest is the input.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Codec.h"
#include "FuzzCheck.h"
#include "Pipeline.h"

namespace {

struct Result {
    Outcome outcome;
    std::string out;
};

Result Through(const Settings& settings, const std::string& bytes, bool regular) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    FUZZ_CHECK(in != nullptr && out != nullptr, "no temporary file");
    std::fwrite(bytes.data(), 1, bytes.size(), in);
    std::fflush(in);
    std::rewind(in);
    Result r;
    {
        Pipeline pipeline(settings);
        r.outcome = pipeline.Run(fileno(in), regular, fileno(out));
    }
    r.out.resize(static_cast<size_t>(std::ftell(out)));
    std::rewind(out);
    FUZZ_CHECK(std::fread(&r.out[0], 1, r.out.size(), out) == r.out.size(), "output not read back");
    std::fclose(in);
    std::fclose(out);
    return r;
}

// The hint looks at the bytes of the piece the fault is in, which a piece
// size changes; where the fault is does not change.
std::string Place(const std::string& error) {
    const size_t hint = error.find(" (try ");
    return hint == std::string::npos ? error : error.substr(0, hint);
}

const char* const kEncodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "windows-1251"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Settings s;
    s.conversion = static_cast<Conversion>(data[0] & 3);
    s.rules.standard = (data[0] & 4) != 0;
    const char* encoding = kEncodings[(data[0] >> 3) & 3];
    const bool regular = (data[0] & 32) == 0;
    s.replace = (data[0] & 64) != 0;
    FUZZ_CHECK(FindEncoding(encoding, s.from) && FindEncoding("UTF-8", s.to), encoding);
    s.fromGiven = (data[0] & 128) != 0 || (data[0] >> 3 & 3) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    fuzz::Context() = std::string(encoding) + (regular ? " file" : " stream") + " conversion " +
                      std::to_string(data[0] & 3) + (s.rules.standard ? " standard" : " basic") + " piece " +
                      std::to_string(1 + data[1]) + " jobs " + std::to_string(1 + data[2] % 8);

    const size_t saved = Pipeline::PieceBytes();
    Pipeline::PieceBytes() = size_t{1} << 30;
    s.jobs = 1;
    const Result whole = Through(s, bytes, regular);
    Pipeline::PieceBytes() = 1 + data[1];
    s.jobs = 1 + data[2] % 8;
    const Result pieces = Through(s, bytes, regular);
    Pipeline::PieceBytes() = saved;

    FUZZ_CHECK(pieces.outcome.ok == whole.outcome.ok, "in one piece: " + whole.outcome.error + "; in pieces: " +
                                                          pieces.outcome.error);
    FUZZ_CHECK(Place(pieces.outcome.error) == Place(whole.outcome.error),
               "in pieces \"" + pieces.outcome.error + "\", in one \"" + whole.outcome.error + "\"");
    FUZZ_CHECK(pieces.out == whole.out, "the output in pieces differs from the one piece's");
    FUZZ_CHECK(pieces.outcome.replacedIn == whole.outcome.replacedIn, "substitutes counted differently");
    return 0;
}
