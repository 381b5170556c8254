/*
 * Scans a block's channels for the first sample that is NaN, infinite or beyond the limit; the
 * Scope destructor uses it.
 */
#include "engine/OutputGuard.h"

#include <cmath>

namespace kr
{

bool OutputGuard::trips (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr)
        return false;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* samples = channels[ch];
        // A null channel pointer is skipped rather than counted as a fault.
        if (samples == nullptr)
            continue;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            if (! std::isfinite (x) || std::abs (x) > limit)
                return true;
        }
    }
    return false;
}

} // namespace kr
