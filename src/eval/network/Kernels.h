// The network's sums, once per kernel: plain C++ (the reference the others
// are tested against), SSE2 and AVX2.  All three compute the same numbers:
// int16 sums wrap, the output's int32 sum wraps.  The AVX2 functions are
// compiled for AVX2 alone (a function attribute), so the program runs on
// any x86-64 processor and calls them only where BestKernel() found AVX2.
#pragma once

#include <cstdint>

#include "eval/network/Network.h"

namespace tarvolen::nnue::kernels {

using Row = const std::int16_t*;

// One perspective's 256 sums: out = in + the 'adds' rows - the 'removes'
// rows (at most two of each; 'out' may be 'in').
void UpdateScalar(const std::int16_t* in, std::int16_t* out, const Row* add, int adds, const Row* remove,
                  int removes);
// sum over 256 of clamp(stm, 0, QA) x weights[0..255] plus clamp(other, 0, QA)
// x weights[256..511], in wrapping int32.
std::int32_t OutputScalar(const std::int16_t* stm, const std::int16_t* other, const std::int16_t* weights);

#if defined(__x86_64__) || defined(__i386__)
#define TARVOLEN_NETWORK_X86 1
void UpdateSse2(const std::int16_t* in, std::int16_t* out, const Row* add, int adds, const Row* remove, int removes);
std::int32_t OutputSse2(const std::int16_t* stm, const std::int16_t* other, const std::int16_t* weights);
void UpdateAvx2(const std::int16_t* in, std::int16_t* out, const Row* add, int adds, const Row* remove, int removes);
std::int32_t OutputAvx2(const std::int16_t* stm, const std::int16_t* other, const std::int16_t* weights);
#endif

// The kernel's function, by a switch the processor predicts every time.
inline void Update(Kernel kernel, const std::int16_t* in, std::int16_t* out, const Row* add, int adds,
                   const Row* remove, int removes) {
#ifdef TARVOLEN_NETWORK_X86
    if (kernel == Kernel::Avx2) return UpdateAvx2(in, out, add, adds, remove, removes);
    if (kernel == Kernel::Sse2) return UpdateSse2(in, out, add, adds, remove, removes);
#endif
    (void)kernel;
    UpdateScalar(in, out, add, adds, remove, removes);
}

inline std::int32_t Output(Kernel kernel, const std::int16_t* stm, const std::int16_t* other,
                           const std::int16_t* weights) {
#ifdef TARVOLEN_NETWORK_X86
    if (kernel == Kernel::Avx2) return OutputAvx2(stm, other, weights);
    if (kernel == Kernel::Sse2) return OutputSse2(stm, other, weights);
#endif
    (void)kernel;
    return OutputScalar(stm, other, weights);
}

}  // namespace tarvolen::nnue::kernels
