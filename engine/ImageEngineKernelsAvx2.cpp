// The chain with 256-bit vectors, chosen at run time where the processor has AVX2.
// Only AVX2 is enabled: fused multiply-adds ("fma") would change the rounding.
#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

#if ORVANE_HAVE_AVX2_PATH
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define ORVANE_SIMD_PATH ImageEngine::SimdPath::avx2
#include "engine/ImageEngineKernels.inl"
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
