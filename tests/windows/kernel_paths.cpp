// The engine's kernel paths in the 32-bit Windows build, run under Wine:
// every path the processor has gives the scalar path's results, for each
// conversion and rule set, also when entered with the stack off alignment
// as a 32-bit Windows caller may leave it. Exits 0 when all agree, 1 on the
// first difference, 77 when the processor has no AVX2 (nothing to compare).
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Paths.h"
#include "TextConverter.h"

namespace {

// Calls fn(arg) with the stack pointer `offset` bytes below a 32-byte
// boundary at the call, whatever the caller's alignment was.
extern "C" void CallOffAlignment(void (*fn)(void*), void* arg, unsigned offset);
__asm__(
    ".text\n"
    ".globl _CallOffAlignment\n"
    "_CallOffAlignment:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  movl 16(%ebp), %ecx\n"
    "  andl $-32, %esp\n"
    "  subl %ecx, %esp\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");

// Words the rules treat differently, in both alphabets, joined at random:
// long stretches for the vector kernels, and every kind of neighbour.
const char16_t* const kWords[] = {
    u"беларуская", u"мова", u"Я", u"люблю", u"сваю", u"краіну", u"снег", u"сям'я", u"ЛЮДЗІ",
    u"ўсё", u"Ёлка", u"з'езд", u"вечар", u"Хлеб", u"шчасце", u"ціха", u"дзень", u"ЛЕС", u"ільга",
    u"biełaruskaja", u"mova", u"Biełaruś", u"śnieh", u"siamja", u"ŭsio", u"Łuka", u"čas", u"žyćcio",
    u"LUDZI", u"ja", u"ČAS", u"x", u"2027", u"e-mail", u"😀", u"\u0301",
};
const char16_t* const kGaps[] = {u" ", u" ", u" ", u", ", u".\r\n", u"\t", u" — ", u"\n\n"};

std::u16string Text(uint32_t seed, size_t words) {
    std::mt19937 rng(seed);
    std::u16string s;
    for (size_t i = 0; i < words; ++i) {
        s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
        s += kGaps[rng() % (sizeof kGaps / sizeof *kGaps)];
    }
    return s;
}

struct Rules {
    RuleSet set;
    const char* name;
};
const Rules kRules[] = {
    {{}, "basic"},
    {{true, true, false}, "standard"},
    {{true, false, false}, "standard, no softness"},
    {{true, true, true}, "standard, classical"},
};
const Conversion kConversions[] = {Conversion::Cyr2Lat, Conversion::Lat2Cyr, Conversion::Cyr2Tra,
                                   Conversion::Lat2Tra};
const char* const kConversionNames[] = {"Cyr2Lat", "Lat2Cyr", "Cyr2Tra", "Lat2Tra"};

struct Job {
    Conversion conversion;
    const RuleSet* rules;
    const std::u16string* in;
    std::u16string out;
};

void ConvertJob(void* p) {
    auto* job = static_cast<Job*>(p);
    TextConverter converter;
    const uint32_t capacity = Growth(job->conversion) * static_cast<uint32_t>(job->in->size()) + 1;
    std::u16string buffer(*job->in);
    buffer.resize(capacity, u'\0');
    const size_t n = Convert(converter, job->conversion, buffer.data(), capacity, *job->rules);
    buffer.resize(n);
    job->out = buffer;
}

std::u16string Run(KernelPath path, Conversion c, const RuleSet& rules, const std::u16string& in,
                   unsigned offset) {
    ForceKernelPath(path);
    Job job{c, &rules, &in, {}};
    CallOffAlignment(ConvertJob, &job, offset);
    return job.out;
}

}  // namespace

int main() {
    if (!__builtin_cpu_supports("avx2")) {
        std::puts("SKIP: this processor has no AVX2");
        return 77;
    }
    // The dispatch picks AVX2 where the processor has it, as on Linux.
    ForceKernelPath(KernelPath::Auto);
    if (ActiveKernelPath() != KernelPath::Avx2) {
        std::printf("FAIL: the processor has AVX2 but the engine takes the %s path\n",
                    KernelPathName(ActiveKernelPath()));
        return 1;
    }
    std::vector<std::u16string> texts;
    for (uint32_t seed = 1; seed <= 24; ++seed) texts.push_back(Text(seed, seed * seed * 3));
    texts.push_back(Text(99, 40000));  // about 300 000 units
    texts.push_back(std::u16string(5000, u'a'));

    int checked = 0;
    for (const std::u16string& in : texts) {
        for (size_t c = 0; c < 4; ++c) {
            for (const Rules& r : kRules) {
                const std::u16string want = Run(KernelPath::Scalar, kConversions[c], r.set, in, 0);
                for (KernelPath path : {KernelPath::Sse, KernelPath::Avx2}) {
                    // Every residue of the stack pointer modulo 32 a call can leave.
                    for (unsigned offset = 0; offset < 32; offset += 4) {
                        const std::u16string got = Run(path, kConversions[c], r.set, in, offset);
                        ++checked;
                        if (got == want) continue;
                        size_t at = 0;
                        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
                        std::printf("FAIL: %s (%s) of a text of %u units, %s path, stack %u below 32: "
                                    "differs from scalar at unit %u (got U+%04X, want U+%04X)\n",
                                    kConversionNames[c], r.name, static_cast<unsigned>(in.size()),
                                    KernelPathName(path), offset, static_cast<unsigned>(at),
                                    at < got.size() ? got[at] : 0, at < want.size() ? want[at] : 0);
                        return 1;
                    }
                }
            }
        }
    }
    std::printf("ok: %d conversions on the sse and avx2 paths equal the scalar path's\n", checked);
    return 0;
}
