// The wasm glue (web/wasm/lunora_wasm.cpp) built natively, timed on a file:
// the native side of bench.mjs, the same code as the wasm side.
//   native-bench FILE.utf16le CONVERSION RULES REPEAT  → median ms
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
char16_t* lunora_input(uint32_t units);
int32_t lunora_convert(uint32_t conversion, uint32_t rules, uint32_t units);
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t units = static_cast<uint32_t>(bytes.size() / 2);
    std::vector<double> ms;
    for (int i = 0, n = std::atoi(argv[4]); i < n; ++i) {
        // As convert() does: the text into the input buffer, then converted.
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(lunora_input(units), bytes.data(), size_t{units} * 2);
        if (lunora_convert(std::atoi(argv[2]), std::atoi(argv[3]), units) < 0) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.4f\n", ms[ms.size() / 2]);
}
