// Which conversion kernel runs: chosen once from what the processor has, or
// forced process-wide by tests and benchmarks. Every path gives the same results.
#pragma once

enum class KernelPath { Auto, Scalar, Sse, Avx2 };

// Auto returns to the processor's best. A path the processor lacks falls
// back to the best one below it.
void ForceKernelPath(KernelPath path);
// The path the conversions take now; never Auto.
KernelPath ActiveKernelPath();
bool KernelPathSupported(KernelPath path);
const char* KernelPathName(KernelPath path);  // "scalar", "sse", "avx2", "auto"
