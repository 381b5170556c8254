/*
 * Derives every frequency-dependent coefficient from one set of band centres at one rate and
 * installs it. designTuning computes crossovers, filter designs and overlap matrices into a
 * TuningDesign. prepareTunings fills the design table once per rate. retune applies the matching
 * stored design, or builds one in the spare slot. applyTuning copies only coefficients into the
 * live filters, so filter states carry on.
 */
#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace kr::stereo
{

namespace
{

using Complex = std::complex<double>;

// Evaluates a section's transfer function, with u standing for z^-1 on the unit circle and u2 for
// its square.
inline Complex response (const Biquad& s, const Complex& u, const Complex& u2) noexcept
{
    return (s.b0 + s.b1 * u + s.b2 * u2) / (1.0 + s.a1 * u + s.a2 * u2);
}

// Leaves s1 and s2 alone, so a running filter is retuned without a reset.
inline void copyCoefficients (Biquad& to, const Biquad& from) noexcept
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

} // namespace

void ImageEngine::designTuning (const BandCentres& centres, double fs, TuningDesign& t) noexcept
{
    const double centreLimit = 0.42 * fs;
    const double crossoverLimit = 0.45 * fs;

    t.centres = centres;
    for (int i = 0; i < numBands; ++i)
        t.clampedCentres[i] = std::min (centres[static_cast<std::size_t> (i)], centreLimit);
    for (int k = 0; k < numCrossovers; ++k)
        t.crossovers[k] = std::sqrt (t.clampedCentres[k] * t.clampedCentres[k + 1]);

    Biquad crossoverDesign[numCrossovers];
    for (int k = 0; k < numCrossovers; ++k)
    {
        crossoverDesign[k].setLowpass (std::min (t.crossovers[k], crossoverLimit), fs);
        t.crossoverLowpass.setCoefficients (k, crossoverDesign[k]);
    }
    // These are the crossovers just above bands 2 and 6, the same split regionOf uses for LOW, MID
    // and HIGH.
    t.regionLowpass.setLowpass (std::min (t.crossovers[layout::lastLowBand], crossoverLimit), fs);
    t.regionHighpass.setHighpass (std::min (t.crossovers[layout::lastMidBand], crossoverLimit), fs);

    Biquad bandDesign[numBands];
    for (int b = 0; b < numBands; ++b)
    {
        bandDesign[b].setBandpass (std::min (t.clampedCentres[b], centreLimit), fs);
        t.bandPass.setCoefficients (b, bandDesign[b]);
    }

    // Overlap matrices: for each band, the side path's power gain as a quadratic form
    // in the band gains, averaged over a log sweep weighted by that band's meter response.
    double weightSum[numBands] {};
    for (int b = 0; b < numBands; ++b)
        for (int j = 0; j < numBands; ++j)
            for (int k = 0; k < numBands; ++k)
                t.overlap[b][j][k] = 0.0;

    // 160 log-spaced points from 8 Hz, with the last (n = 159) landing on 0.49 fs; at 48 kHz that
    // is 23520 Hz.
    const double ratio = std::pow (0.49 * fs / 8.0, 1.0 / 159.0);
    double f = 8.0;
    for (int n = 0; n < 160; ++n, f *= ratio)
    {
        const double w = 2.0 * std::numbers::pi * f / fs;
        const Complex u (std::cos (w), -std::sin (w)); // e^{-jw}, the unit delay
        const Complex u2 = u * u;

        Complex lowpass[numCrossovers];
        for (int k = 0; k < numCrossovers; ++k)
            lowpass[k] = response (crossoverDesign[k], u, u2);

        // The differences telescope, so the ten c sum to exactly 1: with every band gain equal,
        // the side passes through unchanged.
        Complex c[numBands];
        c[0] = lowpass[0];
        for (int j = 1; j < numCrossovers; ++j)
            c[j] = lowpass[j] - lowpass[j - 1];
        c[9] = 1.0 - lowpass[8];

        // Re(c_j * conj(c_k)), identical to the complex product for finite values.
        double cross[numBands][numBands];
        for (int j = 0; j < numBands; ++j)
            for (int k = 0; k < numBands; ++k)
                cross[j][k] = c[j].real() * c[k].real() + c[j].imag() * c[k].imag();

        for (int b = 0; b < numBands; ++b)
        {
            const double magnitude = std::abs (response (bandDesign[b], u, u2));
            const double power = magnitude * magnitude;
            const double weight = power * power; // two sections in cascade
            // Points where the band's meter response is negligible add nothing to its average.
            if (weight < 1e-7)
                continue;
            weightSum[b] += weight;
            for (int j = 0; j < numBands; ++j)
                for (int k = 0; k < numBands; ++k)
                    t.overlap[b][j][k] += weight * cross[j][k];
        }
    }

    for (int b = 0; b < numBands; ++b)
    {
        // The floor keeps the division finite; a band with no counted points keeps an all-zero
        // matrix.
        const double divisor = std::max (weightSum[b], 1e-30);
        for (int j = 0; j < numBands; ++j)
            for (int k = 0; k < numBands; ++k)
            {
                t.overlap[b][j][k] /= divisor;
                t.overlapByBand[j][k][b] = t.overlap[b][j][k];
            }
    }
}

void ImageEngine::applyTuning (const TuningDesign& t) noexcept
{
    std::memcpy (tuning.clampedCentres, t.clampedCentres, sizeof tuning.clampedCentres);
    std::memcpy (tuning.crossovers, t.crossovers, sizeof tuning.crossovers);
    static_cast<LaneCoefficients<numCrossovers>&> (tuning.crossoverLowpass) = t.crossoverLowpass;
    copyCoefficients (tuning.regionLowpass, t.regionLowpass);
    copyCoefficients (tuning.regionHighpass, t.regionHighpass);
    // All four banks share one set of band-pass coefficients. Assigning through the base class
    // copies only coefficients, leaving each bank's states.
    for (BandPassBank* bank : { &tuning.midBand, &tuning.preBand, &tuning.postBand, &tuning.rawSideBand })
        static_cast<LaneCoefficients<numBands>&> (*bank) = t.bandPass;
    std::memcpy (tuning.overlap, t.overlap, sizeof tuning.overlap);
    std::memcpy (tuning.overlapByBand, t.overlapByBand, sizeof tuning.overlapByBand);
}

void ImageEngine::prepareTunings() noexcept
{
    // Designs already made for this rate are reused, so a prepare at an unchanged rate only
    // copies.
    if (designRate == tuning.sampleRate)
        return;
    const auto sets = allBandCentreSets();
    for (std::size_t i = 0; i < sets.size(); ++i)
        designTuning (sets[i], tuning.sampleRate, designs[i]);
    designRate = tuning.sampleRate;
}

void ImageEngine::retune (const BandCentres& centres) noexcept
{
    // The centres come from the parameters, so they are one of the sets designed at
    // prepare; anything else (a fresh engine, a direct call) is designed here.
    if (designRate == tuning.sampleRate)
        for (int i = 0; i < numCentreSets; ++i)
            if (designs[i].centres == centres)
            {
                applyTuning (designs[i]);
                return;
            }
    // The spare slot is overwritten on each such call. A fresh engine, whose designRate is still
    // 0, always comes here.
    TuningDesign& spare = designs[numCentreSets];
    designTuning (centres, tuning.sampleRate, spare);
    applyTuning (spare);
}

} // namespace kr::stereo
