#include "engine/ImageEngine.h"

#include <algorithm>
#include <cmath>

namespace kr::stereo
{

namespace
{

ImageEngine::SimdPath widestSupportedPath() noexcept
{
    return ImageEngine::avx2Supported() ? ImageEngine::SimdPath::avx2 : ImageEngine::SimdPath::sse2;
}

// Set once when the library loads; read on the audio thread without a lock.
std::atomic<ImageEngine::SimdPath> currentPath { widestSupportedPath() };

} // namespace

bool ImageEngine::avx2Supported() noexcept
{
#if ORVANE_HAVE_AVX2_PATH
    __builtin_cpu_init(); // may run before the library's own start-up code
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

ImageEngine::SimdPath ImageEngine::simdPath() noexcept
{
    return currentPath.load (std::memory_order_relaxed);
}

void ImageEngine::useSimdPath (SimdPath path) noexcept
{
    currentPath.store (path == SimdPath::avx2 && ! avx2Supported() ? SimdPath::sse2 : path, std::memory_order_relaxed);
}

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
    retune (settings.centres);
    // Before any audio the meters read as after silence: nothing held, every band
    // given as asked. An editor may open before the first block.
    publish();
}

void ImageEngine::setTargets() noexcept
{
    regionWidthTarget[0] = std::clamp (settings.width + settings.trimLow, 0.0, 220.0) / 100.0;
    regionWidthTarget[1] = std::clamp (settings.width + settings.trimMid, 0.0, 220.0) / 100.0;
    regionWidthTarget[2] = std::clamp (settings.width + settings.trimHigh, 0.0, 220.0) / 100.0;
    monoBelowOnTarget = settings.monoBelow > 20.5 ? 1.0 : 0.0;
    monoBelowCutoffTarget = std::clamp (settings.monoBelow, 20.0, 400.0);

    outputGainTarget = std::pow (10.0, settings.outputDb / 20.0);
    matchOnTarget = settings.autoMatch ? 1.0 : 0.0;
    switch (std::clamp (settings.audition, 0, 2))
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

void ImageEngine::designMonoBelowHighpass() noexcept
{
    monoBelowHighpass.setHighpass (std::min (monoBelowCutoff, 0.45 * sampleRate), sampleRate);
    monoBelowDesignedCutoff = monoBelowCutoff;
}

void ImageEngine::prepare (double newSampleRate, const EngineParams& snapshot)
{
    const bool centresDiffer = snapshot.centres != settings.centres;
    settings = snapshot;
    if (centresDiffer)
        retune (settings.centres);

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

    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;
    const double fs = sampleRate;
    meterCoeff = 1.0 - std::exp (-1.0 / (0.05 * fs));
    corrCoeff = 1.0 - std::exp (-1.0 / (0.3 * fs));
    matchCoeff = 1.0 - std::exp (-1.0 / fs);
    paramSmooth = 1.0 - std::exp (-1.0 / (0.02 * fs));
    auditionCoeff = 1.0 - std::exp (-1.0 / (0.005 * fs));
    trimCoeff = 1.0 - std::exp (-32.0 / (0.4 * fs));
    attackCoeff = 1.0 - std::exp (-32.0 / (0.01 * fs));
    releaseCoeff = 1.0 - std::exp (-32.0 / (0.2 * fs));
    rampStep = 1.0 / (0.02 * fs);
    windowLength = std::max (1, static_cast<int> (0.1 * fs));

    designMonoBelowHighpass();
    prepareTunings();
    retune (settings.centres);
    // A silent measurement keeps the last correlation; after a prepare there is no
    // last one that still describes the audio, so it starts where silence does.
    meters.correlation.store (1.0f, std::memory_order_relaxed);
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

void ImageEngine::process (float* left, float* right, int numSamples, const EngineParams& snapshot,
    const std::atomic<int>& runGeneration) noexcept
{
    if (numSamples <= 0)
        return;

    const bool centresDiffer = snapshot.centres != settings.centres;
    settings = snapshot;
    if (centresDiffer)
        retune (settings.centres);

    setTargets();

    // The cutoff glides once per block by the same amount as numSamples steps of
    // the one-pole; redesigning only on real movement keeps the cost off quiet blocks.
    // Measured from the last design, small steps add up instead of being lost, and
    // the glide ends on the target itself, so the settled filter is the one a prepare
    // at that value designs.
    monoBelowCutoff = monoBelowCutoff
        + (monoBelowCutoffTarget - monoBelowCutoff) * (1.0 - std::pow (1.0 - paramSmooth, numSamples));
    if (std::abs (monoBelowCutoffTarget - monoBelowCutoff) <= monoBelowRedesignStep)
        monoBelowCutoff = monoBelowCutoffTarget;
    if (monoBelowCutoff != monoBelowDesignedCutoff
        && (monoBelowCutoff == monoBelowCutoffTarget
            || std::abs (monoBelowCutoff - monoBelowDesignedCutoff) > monoBelowRedesignStep))
        designMonoBelowHighpass();

    const bool assistActive = settings.assistActive;
    if (assistActive)
    {
        const int generation = runGeneration.load (std::memory_order_acquire);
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

    if (simdPath() == SimdPath::avx2)
        runStretches<SimdPath::avx2> (left, right, numSamples, assistActive);
    else
        runStretches<SimdPath::sse2> (left, right, numSamples, assistActive);

    publish();
}

double ImageEngine::publishedMidEnergy (int band) const noexcept
{
    return publishedMid[band].load (std::memory_order_relaxed);
}

double ImageEngine::publishedSideEnergy (int band) const noexcept
{
    return publishedSide[band].load (std::memory_order_relaxed);
}

} // namespace kr::stereo
