#include "engine/ImageEngine.h"

#include <cmath>

namespace kr::stereo
{

// Bounds of the per-band trim in natural-log units. Computed here, in code built for
// the baseline processor, so no start-up code runs with wider vectors.
const double ImageEngine::trimLogFloor = std::log (0.8);
const double ImageEngine::trimLogCeiling = std::log (1.3);

void ImageEngine::governorStep (double* targets) noexcept
{
    if (simdPath() == SimdPath::avx2)
        governorStepOn<SimdPath::avx2> (targets);
    else
        governorStepOn<SimdPath::sse2> (targets);
}

} // namespace kr::stereo
