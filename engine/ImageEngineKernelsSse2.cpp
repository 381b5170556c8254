// The chain for the baseline processor (SSE2 on x86-64).
#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

#define ORVANE_SIMD_PATH ImageEngine::SimdPath::sse2
#include "engine/ImageEngineKernels.inl"
