// Engine speed on real Belarusian text, measured beside memcpy of the same
// buffer (the machine's floor) and ICU's Belarusian-Latin/BGN transliterator
// (what a user would otherwise pick), then printed as ratios.
//
// Sizes are those of the UTF-16 input text: 1 MiB is 524,288 characters
// (UTF-16 code units). Items are input characters, bytes are input bytes.
//
//   engine_bench --corpus=FILE [--table=OUT.md] [benchmark flags]
// FILE is UTF-8 Cyrillic text (bench/make-corpus writes one); the variable
// LUNORA_BENCH_CORPUS stands in for --corpus. --table also writes the ratio
// rows, without the header, to OUT.md for bench/run.
#include <benchmark/benchmark.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Paths.h"
#include "TextConverter.h"
#include "Utf8.h"

namespace {

// The name becomes part of a benchmark's name, and RatioTable rebuilds that name to find the
// figure. It also spells out "/1MiB" and "/16MiB" itself, so a renamed size must change in both
// places or its rows silently drop out.
struct Size {
    const char* name;   // in benchmark names
    const char* label;  // in the table
    size_t bytes;
};
// The order matters: main reports entry 0 in microseconds and hangs the extra 1 MiB benchmarks on
// entry 1. A size of 64 KiB gives 65,536 / 2 = 32,768 characters.
constexpr Size kSizes[] = {
    {"64KiB", "64 KiB", size_t{64} << 10},
    {"1MiB", "1 MiB", size_t{1} << 20},
    {"16MiB", "16 MiB", size_t{16} << 20},
};

// One row of the benchmark matrix. The flags choose which of main's three prepared texts is the
// input and which RuleSet the conversion gets.
struct Direction {
    const char* name;
    Conversion convert;
    bool lacinkaInput;
    bool standard = false;  // the standard lacinka rules (and standard lacinka as Lat2Cyr's input)
};
// RatioTable looks up "Cyr2Lat" and "Lat2Cyr" by these spellings when it sets the standard rules
// against the basic ones.
constexpr Direction kDirections[] = {
    {"Cyr2Lat", Conversion::Cyr2Lat, false},
    {"Lat2Cyr", Conversion::Lat2Cyr, true},
    {"Cyr2Tra", Conversion::Cyr2Tra, false},
    {"Cyr2Lat-standard", Conversion::Cyr2Lat, false, true},
    {"Lat2Cyr-standard", Conversion::Lat2Cyr, true, true},
};
constexpr const char* kIcuId = "Belarusian-Latin/BGN";
constexpr const char* kIcuName = "ICU_BGN";
constexpr const char* kMemcpyName = "memcpy";

// Fails on a file that does not open, is empty, is over 1 GiB or is not well-formed UTF-8, so a
// success always gives a text of at least one character.
bool ReadUtf16(const std::string& path, std::u16string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The upper limit keeps the size within the int32_t lengths that ICU takes in the call below.
    if (bytes.empty() || bytes.size() > (size_t{1} << 30)) return false;
    // One unit per byte is always enough: sequences of one to three bytes give one unit and those
    // of four give two. Cyrillic letters take two bytes each, so about half of this is cut off
    // again once the true length is known.
    text.resize(bytes.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return false;
    text.resize(static_cast<size_t>(length));
    return true;
}

// The sample repeated to exactly `units` characters. A surrogate pair cut in
// two at the end becomes a line feed, so ICU and the engine see valid text.
std::u16string Repeat(const std::u16string& sample, size_t units) {
    // The sample must not be empty, or the loop would never reach `units`. With a sample of 5
    // characters and 12 units, it appends 5, 5 and then the first 2.
    std::u16string text;
    text.reserve(units);
    while (text.size() < units) text.append(sample, 0, std::min(sample.size(), units - text.size()));
    // The mask finds a high surrogate: 0xD83D & 0xFC00 is 0xD800, while the letter 0x0430 gives
    // 0x0400. A complete pair ends in a low surrogate and stays. Replacing the unit rather than
    // dropping it keeps the length exact.
    if (!text.empty() && (text.back() & 0xFC00) == 0xD800) text.back() = u'\n';
    return text;
}

std::u16string ToLacinka(const std::u16string& cyrillic, const RuleSet& rules = {}) {
    // The conversion works in place, so the buffer is sized for the result, not the input. The
    // vector starts zeroed, which leaves a NUL after the copied text; Convert is told only the
    // capacity, not the text's length.
    std::vector<char16_t> buffer(Growth(Conversion::Cyr2Lat) * cyrillic.size() + 1);
    std::copy(cyrillic.begin(), cyrillic.end(), buffer.begin());
    TextConverter tc;
    const size_t m = Convert(tc, Conversion::Cyr2Lat, buffer.data(), static_cast<uint32_t>(buffer.size()), rules);
    return std::u16string(buffer.data(), m);
}

// The ASCII transliteration of the text, repeated to `units` characters.
std::u16string ToAscii(const std::u16string& cyrillic, size_t units) {
    // The sample is converted once and the result repeated afterwards, so the returned text has
    // the requested length whatever the conversion did to the sample's own.
    std::vector<char16_t> buffer(Growth(Conversion::Cyr2Tra) * cyrillic.size() + 1);
    std::copy(cyrillic.begin(), cyrillic.end(), buffer.begin());
    TextConverter tc;
    const size_t m = Convert(tc, Conversion::Cyr2Tra, buffer.data(), static_cast<uint32_t>(buffer.size()));
    return Repeat(std::u16string(buffer.data(), m), units);
}

// The library divides these totals by the measured time. The item total becomes the
// "items_per_second" counter that RateReporter collects, so a benchmark that skips this call gets
// no row in the table. One iteration at 1 MiB counts 524,288 items and 1,048,576 bytes.
void SetCounters(benchmark::State& state, size_t units) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * units));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units * sizeof(char16_t)));
}

// The conversion is in place, so each iteration restores the input first,
// outside the timed part. The capacity leaves room for any result.
void BM_Convert(benchmark::State& state, Conversion convert, const std::u16string* input, KernelPath path,
                RuleSet rules) {
    // The choice of path outlives this call, so it is set before the loop and put back to Auto
    // after it.
    ForceKernelPath(path);
    const size_t n = input->size();
    std::vector<char16_t> buffer(Growth(convert) * n + 1);
    TextConverter tc;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input->begin(), input->end(), buffer.begin());
        // The last iteration's result may have run past position n and overwritten the terminator,
        // so copying the input back is not enough.
        buffer[n] = u'\0';
        state.ResumeTiming();
        Convert(tc, convert, buffer.data(), static_cast<uint32_t>(buffer.size()), rules);
        // The result is never read, so these two calls make the compiler treat the buffer as used
        // and its writes as visible. Without them it could drop work that is being timed.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // Later benchmarks run in the same process, and RatioTable asks for the active path's name
    // after the last run. A path left forced here would mislabel those rows.
    ForceKernelPath(KernelPath::Auto);
    SetCounters(state, n);
}

// The command line's UTF-8 codec against ICU's string functions, on the
// corpus (decoding Cyrillic) and on its lacinka (encoding what cyr2lat writes).
std::string ToUtf8(const std::u16string& text) {
    // Three bytes per unit is the worst case: one unit encodes to at most three bytes, and a
    // surrogate pair to four for its two units. A failed encoding returns an empty string, which
    // BM_Decode then reports as an error.
    std::string bytes(3 * text.size(), '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
    bytes.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return bytes;
}

void BM_Decode(benchmark::State& state, const std::string* bytes, bool icu) {
    // One unit per input byte covers any UTF-8, and the slack is the extra room the AVX2 codec is
    // given. The buffer is allocated before the loop, so only decoding is timed.
    std::u16string out(bytes->size() + kUtf8FastSlack, u'\0');
    size_t units = 0;
    for (auto _ : state) {
        if (icu) {
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, bytes->data(),
                          static_cast<int32_t>(bytes->size()), &status);
            units = U_SUCCESS(status) ? static_cast<size_t>(length) : 0;
        } else if (!DecodeUtf8Avx2(bytes->data(), bytes->size(), out.data(), units)) {
            units = 0;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // `units` holds the last iteration's result, and zero stands for failure in both branches. The
    // check waits until after the loop to stay out of the timing.
    if (units == 0) state.SkipWithError("the corpus did not decode");
    SetCounters(state, units);
}

void BM_Encode(benchmark::State& state, const std::u16string* text, bool icu) {
    // Room for the worst case of three bytes per unit, plus the AVX2 codec's slack.
    std::string out(3 * text->size() + kUtf8FastSlack, '\0');
    size_t bytes = 0;
    for (auto _ : state) {
        if (icu) {
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text->data(),
                        static_cast<int32_t>(text->size()), &status);
            bytes = U_SUCCESS(status) ? static_cast<size_t>(length) : 0;
        } else if (!EncodeUtf8Avx2(text->data(), text->size(), out.data(), bytes)) {
            bytes = 0;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (bytes == 0) state.SkipWithError("the text did not encode");
    // Counts input characters, not bytes written, so the rate is in the same unit as in the other
    // benchmarks.
    SetCounters(state, text->size());
}

void BM_Memcpy(benchmark::State& state, const std::u16string* input) {
    const size_t n = input->size();
    std::vector<char16_t> buffer(n);
    for (auto _ : state) {
        std::memcpy(buffer.data(), input->data(), n * sizeof(char16_t));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, n);
}

// Fed the way uconv -x feeds it: one line at a time, each line with its line
// feed, the results appended. On one whole text the transliterator is
// quadratic.
void BM_Icu(benchmark::State& state, const std::u16string* input) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance hands over ownership, so the unique_ptr frees the transliterator on every
    // return. US_INV says the ID is plain invariant ASCII, and -1 that it ends at its NUL.
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(kIcuId, -1, US_INV), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t) {
        state.SkipWithError("ICU has no Belarusian-Latin/BGN transliterator");
        return;
    }
    const char16_t* text = input->data();
    const size_t n = input->size();
    icu::UnicodeString chunk;
    icu::UnicodeString out;
    // Used for both the warm-up and the timed passes, so both do the same work. The input is never
    // modified, which is why this loop needs no pause to restore it, unlike BM_Convert.
    const auto transliterate = [&] {
        out.remove();
        for (size_t start = 0; start < n;) {
            const char16_t* lf = std::char_traits<char16_t>::find(text + start, n - start, u'\n');
            // The line feed belongs to the line it ends, and a last line without one runs to n.
            // For "ab\ncd" the chunks are [0, 3) and [3, 5).
            const size_t end = lf ? static_cast<size_t>(lf - text) + 1 : n;
            // setTo copies the line, which is needed because transliterate rewrites its argument
            // in place.
            chunk.setTo(text + start, static_cast<int32_t>(end - start));
            t->transliterate(chunk);
            out.append(chunk);
            start = end;
        }
    };
    // One pass outside the timing: ICU fills some of its caches on first use.
    transliterate();
    for (auto _ : state) {
        transliterate();
        benchmark::DoNotOptimize(out.getBuffer());
    }
    SetCounters(state, n);
}

// Remembers each benchmark's characters per second (the median when
// repeated) while the console shows the usual report.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as --benchmark_color=auto would choose.
    explicit RateReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    // Only adds the bookkeeping; without the call to the base class at the end, the console would
    // show no results.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end()) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // With repetitions, each single run overwrites the one before, and the median,
            // reported after them, replaces the last. The function name is the registered name,
            // such as "Cyr2Lat/1MiB", without suffixes like "_median", so both land on the same
            // key.
            if (run.run_type == Run::RT_Iteration || median) rates[run.run_name.function_name] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

// A format with a single conversion ignores `b`, as printf allows for surplus arguments. Output
// beyond 95 bytes is cut off.
std::string Format(const char* fmt, double a, double b = 0) {
    char s[96];
    std::snprintf(s, sizeof s, fmt, a, b);
    return s;
}

const char* ActivePathName() { return KernelPathName(ActiveKernelPath()); }

// 2.34e9 gives "2.3 G/s", 3.456e8 gives "346 M/s" and 4.56e7 gives "45.6 M/s".
std::string Rate(double rate) {
    if (rate >= 1e9) return Format("%.1f G/s", rate / 1e9);
    return Format(rate >= 1e8 ? "%.0f M/s" : "%.1f M/s", rate / 1e6);
}

// One markdown table row per ratio. Missing figures (a benchmark filtered
// out or failed) leave their rows out.
std::string RatioTable(const std::map<std::string, double>& rates) {
    std::ostringstream rows;
    // Returns 0 for a missing figure, and each row below requires both of its rates to be above 0.
    // The same test therefore leaves out absent benchmarks and prevents a division by zero.
    const auto rate = [&](const std::string& name) {
        const auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };
    const auto row = [&](const std::string& what, const std::string& measured, double ratio) {
        // Keeps about three significant digits: 4.567 prints as 4.57×, 45.67 as 45.7× and 456.7 as
        // 457×.
        const char* digits = ratio < 10 ? "%.2f×" : ratio < 100 ? "%.1f×" : "%.0f×";
        rows << "| " << what << " | " << measured << " | " << Format(digits, ratio) << " |\n";
    };
    for (const Direction& d : kDirections) {
        for (const Size& s : kSizes) {
            const std::string at = std::string("/") + s.name;
            const double engine = rate(d.name + at);
            const double icu = rate(kIcuName + at);
            const double floor = rate(kMemcpyName + at);
            // The two ratios point in opposite directions: here above 1 means the engine is faster
            // than ICU, while in the memcpy row above 1 is how many times slower the engine is
            // than a plain copy.
            if (engine > 0 && icu > 0) {
                row(std::string("engine ") + d.name + " vs ICU BGN, " + s.label + " (chars/s)",
                    Rate(engine) + " vs " + Rate(icu), engine / icu);
            }
            if (engine > 0 && floor > 0) {
                row(std::string("memcpy vs engine ") + d.name + ", " + s.label + " (chars/s)",
                    Rate(floor) + " vs " + Rate(engine), floor / engine);
            }
        }
        if (d.standard) {
            // Against the basic rules' scalar path: the rules, not the kernels, compared.
            const std::string basic = d.convert == Conversion::Cyr2Lat ? "Cyr2Lat" : "Lat2Cyr";
            for (const Size& s : kSizes) {
                const std::string at = std::string("/") + s.name;
                const double standard = rate(d.name + at);
                double scalar = rate(basic + "-scalar" + at);
                // Where the machine's own path is already scalar, main registers no "-scalar"
                // benchmarks, and the plain figure is the scalar one.
                if (scalar == 0) scalar = rate(basic + at);
                if (standard > 0 && scalar > 0) {
                    row("engine " + basic + " basic rules (scalar path) vs standard rules, " + s.label + " (chars/s)",
                        Rate(scalar) + " vs " + Rate(standard), scalar / standard);
                }
            }
            // The standard rules have no "-scalar" benchmark to compare with, so the remaining
            // rows are for the basic rules only.
            continue;
        }
        for (const Size& s : kSizes) {
            const std::string at = std::string("/") + s.name;
            const double vector = rate(d.name + at);
            const double scalar = rate(d.name + std::string("-scalar") + at);
            if (vector > 0 && scalar > 0) {
                row(std::string("engine ") + d.name + ", " + ActivePathName() + " path vs scalar path, " + s.label +
                        " (chars/s)",
                    Rate(vector) + " vs " + Rate(scalar), vector / scalar);
            }
        }
        // A ratio near 1 means time grows in step with length. For example, 900 M/s at 16 MiB
        // against 1.0 G/s at 1 MiB gives 0.90×.
        const double small = rate(std::string(d.name) + "/1MiB");
        const double large = rate(std::string(d.name) + "/16MiB");
        if (small > 0 && large > 0) {
            row(std::string("engine ") + d.name + " linearity, 16 MiB vs 1 MiB (chars/s)",
                Rate(large) + " vs " + Rate(small), large / small);
        }
    }
    // These names must match the ones main builds from the same parts. Without AVX2 support main
    // registers neither codec, and both rows disappear.
    for (const char* what : {"decode", "encode"}) {
        const double fast = rate(std::string("UTF-8-") + what + "-avx2/1MiB");
        const double icu = rate(std::string("UTF-8-") + what + "-ICU/1MiB");
        if (fast > 0 && icu > 0) {
            row(std::string("UTF-8 ") + (what[0] == 'd' ? "decoding of Cyrillic" : "encoding of lacinka") +
                    ", AVX2 codec vs ICU, 1 MiB (chars/s)",
                Rate(fast) + " vs " + Rate(icu), fast / icu);
        }
    }
    // Text with little or nothing to convert: the vector path's copying speed.
    const std::pair<const char*, const char*> kPassing[] = {{"Cyr2Lat-on-lacinka", "Cyr2Lat on lacinka"},
                                                            {"Cyr2Lat-on-ASCII", "Cyr2Lat on ASCII"},
                                                            {"Cyr2Lat-standard-on-ASCII", "Cyr2Lat-standard on ASCII"}};
    // The first of each pair is the benchmark's name, the second its wording in the table. These
    // texts have as many characters as the 1 MiB Cyrillic one that memcpy copies, so the rates
    // compare directly.
    for (const auto& [name, text] : kPassing) {
        const double engine = rate(std::string(name) + "/1MiB");
        const double floor = rate(std::string(kMemcpyName) + "/1MiB");
        if (engine > 0 && floor > 0) {
            row(std::string("memcpy vs engine ") + text + " text, 1 MiB (chars/s)", Rate(floor) + " vs " + Rate(engine),
                floor / engine);
        }
    }
    return rows.str();
}

// Takes --NAME=VALUE out of argv; empty when absent.
std::string TakeFlag(int& argc, char** argv, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    std::string value;
    // Starts at 1 to leave the program name alone. The other arguments move down over the removed
    // ones in their old order, and the last value wins if the flag is repeated. A bare "--corpus"
    // without "=" does not match and stays in argv.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            value = argv[i] + prefix.size();
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    // Both flags must come out before the library sees argv, because ReportUnrecognizedArguments
    // would reject them and end the program. Exit code 2 is for a wrong command line, 1 for a file
    // that cannot be read or written.
    std::string corpusPath = TakeFlag(argc, argv, "corpus");
    const std::string tablePath = TakeFlag(argc, argv, "table");
    if (corpusPath.empty() && std::getenv("LUNORA_BENCH_CORPUS")) corpusPath = std::getenv("LUNORA_BENCH_CORPUS");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    if (corpusPath.empty()) {
        std::fprintf(stderr, "engine_bench: no corpus: give --corpus=FILE or set LUNORA_BENCH_CORPUS\n");
        return 2;
    }

    std::u16string cyrillic;
    if (!ReadUtf16(corpusPath, cyrillic)) {
        std::fprintf(stderr, "engine_bench: %s: cannot read it as UTF-8 text\n", corpusPath.c_str());
        return 1;
    }
    const std::u16string lacinka = ToLacinka(cyrillic);
    const std::u16string standardLacinka = ToLacinka(cyrillic, RuleSet{true});

    // Inputs live until the end of main; the benchmarks hold pointers to them.
    std::vector<std::u16string> inputs;
    // Benchmarks keep pointers into this vector, so it must never reallocate. Three texts for each
    // of three sizes and the ASCII text make 10; a further input needs a larger reserve.
    inputs.reserve(3 * std::size(kSizes) + 1);
    std::vector<std::string> codecInputs;
    codecInputs.reserve(1);
    for (const Size& s : kSizes) {
        inputs.push_back(Repeat(cyrillic, s.bytes / sizeof(char16_t)));
        inputs.push_back(Repeat(lacinka, s.bytes / sizeof(char16_t)));
        inputs.push_back(Repeat(standardLacinka, s.bytes / sizeof(char16_t)));
    }
    for (size_t k = 0; k < std::size(kSizes); ++k) {
        const std::string at = std::string("/") + kSizes[k].name;
        // Follows the order in which the loop above pushed the texts: for k = 1 these are elements
        // 3, 4 and 5. The ASCII text comes after all of them, as element 9.
        const std::u16string* cyr = &inputs[3 * k];
        const std::u16string* lat = &inputs[3 * k + 1];
        const std::u16string* standardLat = &inputs[3 * k + 2];
        const auto unit = k == 0 ? benchmark::kMicrosecond : benchmark::kMillisecond;
        for (const Direction& d : kDirections) {
            const std::u16string* in = !d.lacinkaInput ? cyr : d.standard ? standardLat : lat;
            const RuleSet rules{d.standard};
            benchmark::RegisterBenchmark((d.name + at).c_str(), BM_Convert, d.convert, in, KernelPath::Auto, rules)
                ->Unit(unit);
            // Nothing has run yet, so this is the path the machine chooses by itself. If that is
            // scalar, a second benchmark would only measure the same code again.
            if (ActiveKernelPath() != KernelPath::Scalar && !d.standard) {
                benchmark::RegisterBenchmark((d.name + std::string("-scalar") + at).c_str(), BM_Convert, d.convert, in,
                                             KernelPath::Scalar, rules)
                    ->Unit(unit);
            }
        }
        if (k == 1) {  // 1 MiB of text the conversion leaves almost as it is
            inputs.push_back(ToAscii(cyrillic, cyr->size()));
            benchmark::RegisterBenchmark("Cyr2Lat-on-lacinka/1MiB", BM_Convert, Conversion::Cyr2Lat, lat,
                                         KernelPath::Auto, RuleSet{})
                ->Unit(unit);
            benchmark::RegisterBenchmark("Cyr2Lat-on-ASCII/1MiB", BM_Convert, Conversion::Cyr2Lat, &inputs.back(),
                                         KernelPath::Auto, RuleSet{})
                ->Unit(unit);
            benchmark::RegisterBenchmark("Cyr2Lat-standard-on-ASCII/1MiB", BM_Convert, Conversion::Cyr2Lat,
                                         &inputs.back(), KernelPath::Auto, RuleSet{true})
                ->Unit(unit);
        }
        if (k == 1 && Utf8Avx2Supported()) {
            // Decoding reads the Cyrillic text as UTF-8, and encoding starts from the UTF-16
            // lacinka of the same number of characters. Both codecs get identical input.
            codecInputs.push_back(ToUtf8(*cyr));
            const std::string* bytes = &codecInputs.back();
            for (const bool icu : {false, true}) {
                const std::string tag = icu ? "ICU" : "avx2";
                benchmark::RegisterBenchmark(("UTF-8-decode-" + tag + at).c_str(), BM_Decode, bytes, icu)->Unit(unit);
                benchmark::RegisterBenchmark(("UTF-8-encode-" + tag + at).c_str(), BM_Encode, lat, icu)->Unit(unit);
            }
        }
        benchmark::RegisterBenchmark((kMemcpyName + at).c_str(), BM_Memcpy, cyr)->Unit(unit);
        benchmark::RegisterBenchmark((kIcuName + at).c_str(), BM_Icu, cyr)->Unit(benchmark::kMillisecond);
    }

    RateReporter reporter(isatty(fileno(stdout)) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The rates are complete only once all benchmarks have run. If a filter leaves no pair to
    // compare, the rows are empty and just the header is printed.
    const std::string rows = RatioTable(reporter.rates);
    const std::string table = "| Measure | Measured | Ratio |\n|---|---|---|\n" + rows;
    std::printf("\n%s", table.c_str());
    if (!tablePath.empty()) {
        std::ofstream out(tablePath, std::ios::binary);
        out << rows;
        // A file that did not open leaves the stream failed, so this one check covers opening as
        // well as writing.
        if (!out) {
            std::fprintf(stderr, "engine_bench: %s: cannot write the table\n", tablePath.c_str());
            return 1;
        }
    }
    return 0;
}
