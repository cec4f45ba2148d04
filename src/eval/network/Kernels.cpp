/*
 * Computes the network's two hot sums in three ways. One is the per-perspective accumulator
 * update: the input plus up to two added rows minus up to two removed rows, in wrapping int16. The
 * other is the output dot product of clamped accumulators against the 512 output weights, in
 * wrapping int32. The scalar pair works element by element. The SSE2 and AVX2 pairs do the same
 * over 8 or 16 lanes, and a switch turns the run-time counts of adds and removes into a template
 * instance whose loads are fixed at compile time. The vector output sums are folded to one int32
 * only at the end.
 */
#include "eval/network/Kernels.h"

#include <algorithm>

#ifdef TARVOLEN_NETWORK_X86
#include <immintrin.h>
#endif

namespace tarvolen::nnue::kernels {

// ---------------------------------------------------------------------------
// Plain C++

void UpdateScalar(const std::int16_t* in, std::int16_t* out, const Row* add, int adds, const Row* remove,
                  int removes) {
    // The sum is kept in int and truncated once per element, which gives the same low 16 bits as
    // wrapping after every add: 32767 + 1 becomes 32768 and stores as -32768, as _mm_add_epi16
    // would give.
    for (int i = 0; i < Hidden; ++i) {
        int v = in[i];
        for (int k = 0; k < adds; ++k) v += add[k][i];
        for (int k = 0; k < removes; ++k) v -= remove[k][i];
        out[i] = static_cast<std::int16_t>(v);  // wraps, as the vector units do
    }
}

std::int32_t OutputScalar(const std::int16_t* stm, const std::int16_t* other, const std::int16_t* weights) {
    // Unsigned arithmetic is used because it wraps without undefined behaviour; the final cast
    // back to int32 yields the two's-complement result.
    std::uint32_t sum = 0;  // wraps, as the vector units' int32 lanes do
    for (int i = 0; i < Hidden; ++i) {
        // Each product fits in int (at most 255 x 32768), so only the running sum can wrap; a
        // value of 300 clamps to 255 and one of -5 to 0.
        sum += static_cast<std::uint32_t>(std::clamp<int>(stm[i], 0, QA) * weights[i]);
        sum += static_cast<std::uint32_t>(std::clamp<int>(other[i], 0, QA) * weights[Hidden + i]);
    }
    return static_cast<std::int32_t>(sum);
}

#ifdef TARVOLEN_NETWORK_X86

// ---------------------------------------------------------------------------
// SSE2: eight values a step

namespace {

// Unaligned loads, so callers need not align 'in', 'out' or the rows.
inline __m128i Load128(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

template <int Adds, int Removes>
void UpdateSse2Of(const std::int16_t* in, std::int16_t* out, const Row* add, const Row* remove) {
    // Hidden must be a multiple of 8: 256 values take 32 steps.
    for (int i = 0; i < Hidden; i += 8) {
        __m128i v = Load128(in + i);
        // Untaken branches vanish at compile time, so 'add' and 'remove' are never read when their
        // count is zero.
        if constexpr (Adds > 0) v = _mm_add_epi16(v, Load128(add[0] + i));
        if constexpr (Adds > 1) v = _mm_add_epi16(v, Load128(add[1] + i));
        if constexpr (Removes > 0) v = _mm_sub_epi16(v, Load128(remove[0] + i));
        if constexpr (Removes > 1) v = _mm_sub_epi16(v, Load128(remove[1] + i));
        // Each chunk is loaded before it is stored, so 'out' may be 'in'.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
}

// _mm_madd_epi16 multiplies int16 pairs and adds each adjacent two into an int32 lane, leaving
// four partial sums; each pair is at most 2 x 255 x 32768, far inside int32.
inline __m128i ClampedProducts128(const std::int16_t* values, const std::int16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(QA);
    __m128i sum = zero;
    for (int i = 0; i < Hidden; i += 8) {
        const __m128i v = _mm_min_epi16(_mm_max_epi16(Load128(values + i), zero), top);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(v, Load128(weights + i)));
    }
    return sum;
}

// The first add leaves lane 0 holding lanes 0+2 and the second adds in lanes 1+3; lanes 1,2,3,4
// give 4,6,4,6, then 10 in every lane, and lane 0's 10 is returned.
inline std::int32_t Lanes128(__m128i sum) {
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));  // lanes 2 3 0 1
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));  // lanes 1 0 3 2
    return _mm_cvtsi128_si32(sum);
}

}  // namespace

void UpdateSse2(const std::int16_t* in, std::int16_t* out, const Row* add, int adds, const Row* remove, int removes) {
    // Both counts must be 0..2, making keys 0..8; adds 1 and removes 2 give key 5 and the <1,2>
    // instance. Key 8, and any other value outside 0..7, takes the default.
    switch (adds * 3 + removes) {
        case 0: return UpdateSse2Of<0, 0>(in, out, add, remove);
        case 1: return UpdateSse2Of<0, 1>(in, out, add, remove);
        case 2: return UpdateSse2Of<0, 2>(in, out, add, remove);
        case 3: return UpdateSse2Of<1, 0>(in, out, add, remove);
        case 4: return UpdateSse2Of<1, 1>(in, out, add, remove);
        case 5: return UpdateSse2Of<1, 2>(in, out, add, remove);
        case 6: return UpdateSse2Of<2, 0>(in, out, add, remove);
        case 7: return UpdateSse2Of<2, 1>(in, out, add, remove);
        default: return UpdateSse2Of<2, 2>(in, out, add, remove);
    }
}

std::int32_t OutputSse2(const std::int16_t* stm, const std::int16_t* other, const std::int16_t* weights) {
    // The two partial-sum vectors are added lane by lane so that only one horizontal fold is
    // needed.
    return Lanes128(_mm_add_epi32(ClampedProducts128(stm, weights), ClampedProducts128(other, weights + Hidden)));
}

// ---------------------------------------------------------------------------
// AVX2: sixteen values a step

#define TARVOLEN_AVX2 __attribute__((target("avx2")))

namespace {

// Carries the target attribute because the 256-bit intrinsics can be used only in functions
// compiled for that target.
TARVOLEN_AVX2 inline __m256i Load256(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <int Adds, int Removes>
TARVOLEN_AVX2 void UpdateAvx2Of(const std::int16_t* in, std::int16_t* out, const Row* add, const Row* remove) {
    // Hidden must be a multiple of 16: 256 values take 16 steps.
    for (int i = 0; i < Hidden; i += 16) {
        __m256i v = Load256(in + i);
        if constexpr (Adds > 0) v = _mm256_add_epi16(v, Load256(add[0] + i));
        if constexpr (Adds > 1) v = _mm256_add_epi16(v, Load256(add[1] + i));
        if constexpr (Removes > 0) v = _mm256_sub_epi16(v, Load256(remove[0] + i));
        if constexpr (Removes > 1) v = _mm256_sub_epi16(v, Load256(remove[1] + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
}

// The 256-bit form of ClampedProducts128, leaving eight int32 partial sums.
TARVOLEN_AVX2 inline __m256i ClampedProducts256(const std::int16_t* values, const std::int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(QA);
    __m256i sum = zero;
    for (int i = 0; i < Hidden; i += 16) {
        const __m256i v = _mm256_min_epi16(_mm256_max_epi16(Load256(values + i), zero), top);
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(v, Load256(weights + i)));
    }
    return sum;
}

}  // namespace

TARVOLEN_AVX2 void UpdateAvx2(const std::int16_t* in, std::int16_t* out, const Row* add, int adds, const Row* remove,
                              int removes) {
    // The same key as UpdateSse2: adds x 3 + removes.
    switch (adds * 3 + removes) {
        case 0: return UpdateAvx2Of<0, 0>(in, out, add, remove);
        case 1: return UpdateAvx2Of<0, 1>(in, out, add, remove);
        case 2: return UpdateAvx2Of<0, 2>(in, out, add, remove);
        case 3: return UpdateAvx2Of<1, 0>(in, out, add, remove);
        case 4: return UpdateAvx2Of<1, 1>(in, out, add, remove);
        case 5: return UpdateAvx2Of<1, 2>(in, out, add, remove);
        case 6: return UpdateAvx2Of<2, 0>(in, out, add, remove);
        case 7: return UpdateAvx2Of<2, 1>(in, out, add, remove);
        default: return UpdateAvx2Of<2, 2>(in, out, add, remove);
    }
}

TARVOLEN_AVX2 std::int32_t OutputAvx2(const std::int16_t* stm, const std::int16_t* other,
                                      const std::int16_t* weights) {
    const __m256i sum = _mm256_add_epi32(ClampedProducts256(stm, weights), ClampedProducts256(other, weights + Hidden));
    // Adds the upper 128 bits to the lower ones, folding eight lanes to four before the same two
    // shuffles as Lanes128.
    const __m128i halves = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    __m128i s = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

#endif  // TARVOLEN_NETWORK_X86

}  // namespace tarvolen::nnue::kernels
