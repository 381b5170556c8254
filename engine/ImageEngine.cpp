#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

namespace kr::stereo {

namespace {

// A linear fade that never passes its target.
inline double stepToward(double value, double target, double step) noexcept
{
    if (value < target)
        return std::min(value + step, target);
    if (value > target)
        return std::max(value - step, target);
    return value;
}

// One step of a one-pole glide that lands exactly once within 1e-9.
inline double glide(double value, double target, double coeff) noexcept
{
    value += (target - value) * coeff;
    return std::abs(target - value) < 1e-9 ? target : value;
}

} // namespace

ImageEngine::ImageEngine()
{
    for (int b = 0; b < numBands; ++b)
    {
        bandGain[b] = 1.0;
        bandGainTarget[b] = 1.0;
        heldGain[b] = 1.0;
    }
    // The fresh engine is tuned to its own centres, so the settings copy never
    // names centres the filters do not have.
    retune(settings.centres);
}

void ImageEngine::setTargets() noexcept
{
    regionWidthTarget[0] = std::clamp(settings.width + settings.trimLow, 0.0, 220.0) / 100.0;
    regionWidthTarget[1] = std::clamp(settings.width + settings.trimMid, 0.0, 220.0) / 100.0;
    regionWidthTarget[2] = std::clamp(settings.width + settings.trimHigh, 0.0, 220.0) / 100.0;
    monoBelowOnTarget = settings.monoBelow > 20.5 ? 1.0 : 0.0;
    monoBelowCutoffTarget = std::clamp(settings.monoBelow, 20.0, 400.0);

    outputGainTarget = std::pow(10.0, settings.outputDb / 20.0);
    matchOnTarget = settings.autoMatch ? 1.0 : 0.0;
    switch (std::clamp(settings.audition, 0, 2))
    {
        case 1: // MONO: the fold-down on both channels
            auditionMidTarget = 1.0;
            auditionSideLeftTarget = 0.0;
            auditionSideRightTarget = 0.0;
            break;
        case 2: // DIFF: only what mono loses, in phase
            auditionMidTarget = 0.0;
            auditionSideLeftTarget = 1.0;
            auditionSideRightTarget = 1.0;
            break;
        default:
            auditionMidTarget = 1.0;
            auditionSideLeftTarget = 1.0;
            auditionSideRightTarget = -1.0;
            break;
    }
}

void ImageEngine::prepare(double newSampleRate, const EngineParams& snapshot)
{
    const bool centresDiffer = snapshot.centres != settings.centres;
    settings = snapshot;
    if (centresDiffer)
        retune(settings.centres);

    // Playback starts without fades.
    setTargets();
    outputGain = outputGainTarget;
    monoBelowOn = monoBelowOnTarget;
    monoBelowCutoff = monoBelowCutoffTarget;
    matchOn = matchOnTarget;
    auditionMid = auditionMidTarget;
    auditionSideLeft = auditionSideLeftTarget;
    auditionSideRight = auditionSideRightTarget;
    for (int r = 0; r < numRegions; ++r)
        regionWidth[r] = regionWidthTarget[r];

    if (newSampleRate > 0.0 && std::isfinite(newSampleRate))
        sampleRate = newSampleRate;
    const double fs = sampleRate;
    meterCoeff = 1.0 - std::exp(-1.0 / (0.05 * fs));
    corrCoeff = 1.0 - std::exp(-1.0 / (0.3 * fs));
    matchCoeff = 1.0 - std::exp(-1.0 / fs);
    paramSmooth = 1.0 - std::exp(-1.0 / (0.02 * fs));
    auditionCoeff = 1.0 - std::exp(-1.0 / (0.005 * fs));
    trimCoeff = 1.0 - std::exp(-32.0 / (0.4 * fs));
    attackCoeff = 1.0 - std::exp(-32.0 / (0.01 * fs));
    releaseCoeff = 1.0 - std::exp(-32.0 / (0.2 * fs));
    rampStep = 1.0 / (0.02 * fs);
    windowLength = std::max(1, static_cast<int>(0.1 * fs));

    monoBelowHighpass.setHighpass(std::min(monoBelowCutoff, 0.45 * fs), fs);
    prepareTunings();
    retune(settings.centres);
    reset();
}

void ImageEngine::reset() noexcept
{
    monoBelowHighpass.clearState();
    regionLowpass.clearState();
    regionHighpass.clearState();
    crossoverLowpass.clearState();
    midBand.clearState();
    preBand.clearState();
    postBand.clearState();
    rawSideBand.clearState();

    for (int b = 0; b < numBands; ++b)
    {
        midEnergy[b] = 0.0;
        preEnergy[b] = 0.0;
        postEnergy[b] = 0.0;
        midPostCross[b] = 0.0;
        heldGain[b] = 1.0;
        bandGain[b] = 1.0;
        bandGainTarget[b] = 1.0;
        bandGainStep[b] = 0.0;
        trimLog[b] = 0.0;
    }
    controlPhase = 0;

    lrProduct = 0.0;
    leftEnergy = 0.0;
    rightEnergy = 0.0;
    inEnergy = 0.0;
    outEnergy = 0.0;
    for (int i = 0; i < ringSize; ++i)
    {
        monoRing[i] = 0.0;
        totalRing[i] = 0.0;
    }
    partialMono = 0.0;
    partialTotal = 0.0;
    windowCount = 0;
    ringIndex = 0;

    publish();
}

void ImageEngine::splitSide(const float* left, const float* right, int length, Stretch& st) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        monoBelowOn = stepToward(monoBelowOn, monoBelowOnTarget, rampStep);

        const double xL = left[i];
        const double xR = right[i];
        const double mid = (xL + xR) * 0.5;
        const double side = (xL - xR) * 0.5;

        const double highpassed = monoBelowHighpass.process(side);
        const double s1 = side + (highpassed - side) * monoBelowOn;

        for (int r = 0; r < numRegions; ++r)
            regionWidth[r] = glide(regionWidth[r], regionWidthTarget[r], paramSmooth);

        const double lowRegion = regionLowpass.process(s1);
        const double highRegion = regionHighpass.process(s1);
        const double s2 = regionWidth[1] * s1 + (regionWidth[0] - regionWidth[1]) * lowRegion
                        + (regionWidth[2] - regionWidth[1]) * highRegion;

        // Telescoping sum over the crossover chain: band k's gain applies between
        // crossovers k-1 and k. Kept strictly sequential.
        double lowpassed[numCrossovers];
        crossoverLowpass.process(s2, lowpassed);
        double s3 = bandGain[9] * s2;
        for (int k = 0; k < numCrossovers; ++k)
            s3 += (bandGain[k] - bandGain[k + 1]) * lowpassed[k];
        for (int b = 0; b < numBands; ++b)
            bandGain[b] += bandGainStep[b];

        st.mid[i] = mid;
        st.side[i] = side;
        st.s2[i] = s2;
        st.s3[i] = s3;
    }
}

namespace {

// One sample through both sections of one band. retune writes the same
// coefficients into all four banks, so the meters read them from one bank.
inline double bandPass(const BandPassBank& c, BandPassBank& bank, int b, double x) noexcept
{
    const double first = c.b0[b] * x + bank.s1[0][b];
    bank.s1[0][b] = c.b1[b] * x - c.a1[b] * first + bank.s2[0][b];
    bank.s2[0][b] = c.b2[b] * x - c.a2[b] * first;

    const double second = c.b0[b] * first + bank.s1[1][b];
    bank.s1[1][b] = c.b1[b] * first - c.a1[b] * second + bank.s2[1][b];
    bank.s2[1][b] = c.b2[b] * first - c.a2[b] * second;
    return second;
}

} // namespace

template <bool withAssist>
void ImageEngine::measureBands(int length, const Stretch& st) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const double mid = st.mid[i];
        const double s2 = st.s2[i];
        const double s3 = st.s3[i];
        const double side = st.side[i];
        // One pass over the bands runs all three meter banks, so each band's
        // values stay in registers from filter to energy.
        for (int b = 0; b < numBands; ++b)
        {
            const double m = bandPass(midBand, midBand, b, mid);
            const double p = bandPass(midBand, preBand, b, s2);
            const double q = bandPass(midBand, postBand, b, s3);
            midEnergy[b] += meterCoeff * (m * m - midEnergy[b]);
            preEnergy[b] += meterCoeff * (p * p - preEnergy[b]);
            postEnergy[b] += meterCoeff * (q * q - postEnergy[b]);
            midPostCross[b] += meterCoeff * (m * q - midPostCross[b]);
            if constexpr (withAssist)
            {
                const double r = bandPass(midBand, rawSideBand, b, side);
                bandMidEnergy[b] += m * m;
                bandSideEnergy[b] += r * r;
            }
        }
    }
}

void ImageEngine::writeOutput(float* left, float* right, int length, const Stretch& st) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const double mid = st.mid[i];
        const double side = st.side[i];
        const double s3 = st.s3[i];

        const double outL = mid + s3;
        const double outR = mid - s3;
        lrProduct += corrCoeff * (outL * outR - lrProduct);
        leftEnergy += corrCoeff * (outL * outL - leftEnergy);
        rightEnergy += corrCoeff * (outR * outR - rightEnergy);

        partialMono += mid * mid;
        partialTotal += mid * mid + s3 * s3;
        if (++windowCount >= windowLength)
        {
            monoRing[ringIndex] = partialMono;
            totalRing[ringIndex] = partialTotal;
            ringIndex = (ringIndex + 1) % ringSize;
            windowCount = 0;
            partialMono = 0.0;
            partialTotal = 0.0;
        }

        inEnergy += matchCoeff * (mid * mid + side * side - inEnergy);
        outEnergy += matchCoeff * (mid * mid + s3 * s3 - outEnergy);
        double match = 1.0;
        if (outEnergy > 1e-14 && inEnergy > 1e-14)
            match = std::clamp(std::sqrt(inEnergy / outEnergy), matchMin, matchMax);
        matchOn = stepToward(matchOn, matchOnTarget, rampStep);
        outputGain = glide(outputGain, outputGainTarget, paramSmooth);
        const double gain = ((match - 1.0) * matchOn + 1.0) * outputGain;

        auditionMid = glide(auditionMid, auditionMidTarget, auditionCoeff);
        auditionSideLeft = glide(auditionSideLeft, auditionSideLeftTarget, auditionCoeff);
        auditionSideRight = glide(auditionSideRight, auditionSideRightTarget, auditionCoeff);

        left[i] = static_cast<float>(gain * (s3 * auditionSideLeft + mid * auditionMid));
        right[i] = static_cast<float>(gain * (s3 * auditionSideRight + mid * auditionMid));
    }
}

void ImageEngine::process(float* left, float* right, int numSamples, const EngineParams& snapshot,
                          const std::atomic<int>& runGeneration) noexcept
{
    if (numSamples <= 0)
        return;

    const bool centresDiffer = snapshot.centres != settings.centres;
    settings = snapshot;
    if (centresDiffer)
        retune(settings.centres);

    setTargets();

    // The cutoff glides once per block by the same amount as numSamples steps of
    // the one-pole; redesigning only on real movement keeps the cost off quiet blocks.
    const double previousCutoff = monoBelowCutoff;
    monoBelowCutoff = monoBelowCutoff
                    + (monoBelowCutoffTarget - monoBelowCutoff) * (1.0 - std::pow(1.0 - paramSmooth, numSamples));
    if (std::abs(monoBelowCutoff - previousCutoff) > 0.001)
        monoBelowHighpass.setHighpass(std::min(monoBelowCutoff, 0.45 * sampleRate), sampleRate);

    const bool assistActive = settings.assistActive;
    if (assistActive)
    {
        const int generation = runGeneration.load(std::memory_order_acquire);
        if (generation != seenGeneration)
        {
            seenGeneration = generation;
            for (int b = 0; b < numBands; ++b)
            {
                bandMidEnergy[b] = 0.0;
                bandSideEnergy[b] = 0.0;
            }
            rawSideBand.clearState();
        }
    }

    // The chain runs in stretches that end at the next control tick, one stage at a
    // time over the whole stretch: each value is computed exactly as in a
    // sample-by-sample loop, but the shorter loops let the processor overlap samples.
    for (int n = 0; n < numSamples;)
    {
        if (controlPhase == 0)
        {
            double next[numBands];
            governorStep(next);
            for (int b = 0; b < numBands; ++b)
            {
                bandGain[b] = bandGainTarget[b]; // land exactly on the previous target
                bandGainStep[b] = (next[b] - bandGainTarget[b]) / 32.0;
                bandGainTarget[b] = next[b];
            }
        }
        const int length = std::min(controlPeriod - controlPhase, numSamples - n);
        controlPhase = (controlPhase + length) % controlPeriod;

        Stretch stretch;
        splitSide(left + n, right + n, length, stretch);
        if (assistActive)
            measureBands<true>(length, stretch);
        else
            measureBands<false>(length, stretch);
        writeOutput(left + n, right + n, length, stretch);
        n += length;
    }

    publish();
}

double ImageEngine::publishedMidEnergy(int band) const noexcept
{
    return publishedMid[band].load(std::memory_order_relaxed);
}

double ImageEngine::publishedSideEnergy(int band) const noexcept
{
    return publishedSide[band].load(std::memory_order_relaxed);
}

} // namespace kr::stereo
