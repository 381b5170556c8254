#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

namespace kr::stereo {

namespace {

// Bounds of the per-band trim in natural-log units.
const double trimFloor = std::log(0.8);
const double trimCeiling = std::log(1.3);

} // namespace

void ImageEngine::governorStep(double* targets) noexcept
{
    // During an ASSIST run the governor lets go, so ASSIST hears the unlimited result.
    const bool active = settings.safe && ! settings.assistActive;

    double bandTarget[numBands];
    bool anyHeld = false;
    for (int b = 0; b < numBands; ++b)
    {
        // The gain at which the band's side energy equals its mid energy: correlation 0.
        double allowed = 1.0;
        if (active && preEnergy[b] > 0.0 && midEnergy[b] + preEnergy[b] > 1e-12)
            allowed = std::min(std::sqrt(midEnergy[b] / preEnergy[b]), 1.0);

        const double coeff = allowed < heldGain[b] ? attackCoeff : releaseCoeff;
        heldGain[b] += (allowed - heldGain[b]) * coeff;
        if (std::abs(1.0 - heldGain[b]) < 1e-6 && allowed >= 1.0)
            heldGain[b] = 1.0;

        if (heldGain[b] < 1.0)
            anyHeld = true;

        // Slow correction of what the overlap estimate misses, measured on the output side.
        if (heldGain[b] < 0.99 && midEnergy[b] > 1e-12 && postEnergy[b] > 1e-12)
            trimLog[b] = std::clamp(trimLog[b]
                                        + trimCoeff * std::log(std::clamp(std::sqrt(midEnergy[b] / postEnergy[b]), 0.5, 2.0)),
                                    trimFloor, trimCeiling);
        else
            trimLog[b] = trimLog[b] - trimLog[b] * trimCoeff;

        bandTarget[b] = std::min(std::exp(trimLog[b]) * heldGain[b], 1.0);
    }

    if (! anyHeld)
    {
        for (int b = 0; b < numBands; ++b)
            targets[b] = 1.0;
        return;
    }

    // Neighbouring bands leak into each other's meter band; three Jacobi passes
    // scale each band so its overlap-averaged gain meets its target.
    double g[numBands];
    for (int b = 0; b < numBands; ++b)
        g[b] = bandTarget[b];

    for (int pass = 0; pass < 3; ++pass)
    {
        // g'M g evaluated as g . (M g), both sums in ascending index; since M is
        // symmetric, (g'M) g gives the same value bit for bit. The ten bands run
        // side by side, each in its own order.
        double form[numBands] {};
        for (int j = 0; j < numBands; ++j)
        {
            double row[numBands] {};
            for (int k = 0; k < numBands; ++k)
            {
                const double gk = g[k];
                for (int b = 0; b < numBands; ++b)
                    row[b] += overlapByBand[j][k][b] * gk;
            }
            const double gj = g[j];
            for (int b = 0; b < numBands; ++b)
                form[b] += gj * row[b];
        }

        double next[numBands];
        for (int b = 0; b < numBands; ++b)
            next[b] = std::clamp(g[b] * bandTarget[b] / std::sqrt(std::max(form[b], 1e-12)), 0.0, 1.0);
        for (int b = 0; b < numBands; ++b)
            g[b] = next[b];
    }

    for (int b = 0; b < numBands; ++b)
        targets[b] = g[b];
}

} // namespace kr::stereo
