#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

namespace kr::stereo
{

void ImageEngine::publish() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    for (int b = 0; b < numBands; ++b)
    {
        // Correlation of the band's L = m + q and R = m - q.
        const double sum = midEnergy[b] + postEnergy[b];
        double corr = 1.0;
        if (sum > 1e-12)
            corr = std::clamp ((midEnergy[b] - postEnergy[b])
                    / std::sqrt (std::max (sum * sum - 4.0 * (midPostCross[b] * midPostCross[b]), 1e-30)),
                -1.0, 1.0);
        meters.bandCorr[b].store (static_cast<float> (corr), relaxed);
        meters.bandHeld[b].store (static_cast<float> (heldGain[b]), relaxed);
    }

    double weighted = 0.0;
    double preTotal = 0.0;
    for (int b = 0; b < numBands; ++b)
    {
        weighted += preEnergy[b] * heldGain[b];
        preTotal += preEnergy[b];
    }
    const double given = preTotal > 1e-12 ? settings.width * (weighted / preTotal) : settings.width * 1.0;
    meters.given.store (static_cast<float> (given), relaxed);

    // A silent measurement leaves the last correlation on display.
    const double d = std::sqrt (leftEnergy * rightEnergy);
    if (d > 1e-12)
        meters.correlation.store (static_cast<float> (std::clamp (lrProduct / d, -1.0, 1.0)), relaxed);

    double monoSum = 0.0;
    double totalSum = 0.0;
    for (int i = 0; i < ringSize; ++i)
    {
        monoSum += monoRing[i];
        totalSum += totalRing[i];
    }
    const double total = partialTotal + totalSum;
    double monoLoss = 0.0;
    if (total > 1e-9)
        monoLoss = std::max (10.0 * std::log10 (std::max (partialMono + monoSum, 1e-30) / total), -60.0);
    meters.monoLoss.store (static_cast<float> (monoLoss), relaxed);

    if (settings.assistActive)
        for (int b = 0; b < numBands; ++b)
        {
            publishedMid[b].store (bandMidEnergy[b], relaxed);
            publishedSide[b].store (bandSideEnergy[b], relaxed);
        }
}

} // namespace kr::stereo
