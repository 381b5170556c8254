/*
 * Turns the governor's running statistics into a meter reading and stores it. readMeters is pure:
 * it derives per-band correlation and held gain, the given width, broadband correlation and mono
 * loss. publish feeds readMeters the engine's own statistics and asked width, then copies the
 * ASSIST band energies only while a run is active.
 */
#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

namespace kr::stereo
{

MeterReading ImageEngine::readMeters (const GovernorMeters& g, double width) noexcept
{
    MeterReading reading;
    for (int b = 0; b < numBands; ++b)
    {
        // Correlation of the band's L = m + q and R = m - q.
        const double sum = g.midEnergy[b] + g.postEnergy[b];
        double corr = 1.0;
        // With L = m + q and R = m - q, the sum of L·R is midEnergy - postEnergy, and |L|²|R|² is
        // sum² - 4·cross², so this quotient is the band's correlation. A band without energy reads
        // +1.
        if (sum > 1e-12)
            corr = std::clamp ((g.midEnergy[b] - g.postEnergy[b])
                    / std::sqrt (std::max (sum * sum - 4.0 * (g.midPostCross[b] * g.midPostCross[b]), 1e-30)),
                -1.0, 1.0);
        reading.bandCorr[b] = static_cast<float> (corr);
        reading.bandHeld[b] = static_cast<float> (g.heldGain[b]);
    }

    double weighted = 0.0;
    double preTotal = 0.0;
    for (int b = 0; b < numBands; ++b)
    {
        weighted += g.preEnergy[b] * g.heldGain[b];
        preTotal += g.preEnergy[b];
    }
    // This is the asked width times the energy-weighted mean of the held gains. For example, pre
    // energies 1 and 3 held at 1.0 and 0.5 give 2.5/4, so 100 % reads 62.5; silence reads the
    // asked width.
    const double given = preTotal > 1e-12 ? width * (weighted / preTotal) : width * 1.0;
    reading.given = static_cast<float> (given);

    // A silent measurement leaves the last correlation on display.
    const double d = std::sqrt (g.leftEnergy * g.rightEnergy);
    if (d > 1e-12)
        reading.correlation = static_cast<float> (std::clamp (g.lrProduct / d, -1.0, 1.0));

    double monoSum = 0.0;
    double totalSum = 0.0;
    for (int i = 0; i < ringSize; ++i)
    {
        monoSum += g.monoRing[i];
        totalSum += g.totalRing[i];
    }
    const double total = g.partialTotal + totalSum;
    double monoLoss = 0.0;
    // The summed mono energy over the summed total energy, in dB, floored at -60. Below the total
    // threshold it reads 0 dB.
    if (total > 1e-9)
        monoLoss = std::max (10.0 * std::log10 (std::max (g.partialMono + monoSum, 1e-30) / total), -60.0);
    reading.monoLoss = static_cast<float> (monoLoss);
    return reading;
}

void ImageEngine::publish() noexcept
{
    meters.store (readMeters (governor, settings.width));

    if (settings.assistActive)
        for (int b = 0; b < numBands; ++b)
        {
            assist.publishedMid[b].store (assist.bandMidEnergy[b], std::memory_order_relaxed);
            assist.publishedSide[b].store (assist.bandSideEnergy[b], std::memory_order_relaxed);
        }
}

} // namespace kr::stereo
