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

ImageEngine::ImageEngine (double sampleRate)
{
    if (sampleRate > 0.0 && std::isfinite (sampleRate))
        tuning.sampleRate = sampleRate;
    for (int b = 0; b < numBands; ++b)
    {
        split.bandGain[b] = 1.0;
        split.bandGainTarget[b] = 1.0;
        governor.heldGain[b] = 1.0;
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
    split.regionWidthTarget[0] = std::clamp (settings.width + settings.trimLow, 0.0, 220.0) / 100.0;
    split.regionWidthTarget[1] = std::clamp (settings.width + settings.trimMid, 0.0, 220.0) / 100.0;
    split.regionWidthTarget[2] = std::clamp (settings.width + settings.trimHigh, 0.0, 220.0) / 100.0;
    split.monoBelowOnTarget = layout::monoBelowIsOn (settings.monoBelow) ? 1.0 : 0.0;
    split.monoBelowCutoffTarget = std::clamp (settings.monoBelow, 20.0, 400.0);

    output.outputGainTarget = std::pow (10.0, settings.outputDb / 20.0);
    output.matchOnTarget = settings.autoMatch ? 1.0 : 0.0;
    switch (std::clamp (settings.audition, 0, 2))
    {
        case 1: // MONO: the fold-down on both channels
            output.auditionMidTarget = 1.0;
            output.auditionSideLeftTarget = 0.0;
            output.auditionSideRightTarget = 0.0;
            break;
        case 2: // DIFF: only what mono loses, in phase
            output.auditionMidTarget = 0.0;
            output.auditionSideLeftTarget = 1.0;
            output.auditionSideRightTarget = 1.0;
            break;
        default:
            output.auditionMidTarget = 1.0;
            output.auditionSideLeftTarget = 1.0;
            output.auditionSideRightTarget = -1.0;
            break;
    }
}

void ImageEngine::designMonoBelowHighpass() noexcept
{
    split.monoBelowHighpass.setHighpass (std::min (split.monoBelowCutoff, 0.45 * tuning.sampleRate), tuning.sampleRate);
    split.monoBelowDesignedCutoff = split.monoBelowCutoff;
}

void ImageEngine::prepare (double newSampleRate, const EngineParams& snapshot) noexcept
{
    const bool centresDiffer = snapshot.centres != settings.centres;
    settings = snapshot;
    if (centresDiffer)
        retune (settings.centres);

    // Playback starts without fades.
    setTargets();
    output.outputGain = output.outputGainTarget;
    split.monoBelowOn = split.monoBelowOnTarget;
    split.monoBelowCutoff = split.monoBelowCutoffTarget;
    output.matchOn = output.matchOnTarget;
    output.auditionMid = output.auditionMidTarget;
    output.auditionSideLeft = output.auditionSideLeftTarget;
    output.auditionSideRight = output.auditionSideRightTarget;
    for (int r = 0; r < numRegions; ++r)
        split.regionWidth[r] = split.regionWidthTarget[r];

    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        tuning.sampleRate = newSampleRate;
    const double fs = tuning.sampleRate;
    governor.meterCoeff = 1.0 - std::exp (-1.0 / (0.05 * fs));
    governor.corrCoeff = 1.0 - std::exp (-1.0 / (0.3 * fs));
    output.matchCoeff = 1.0 - std::exp (-1.0 / fs);
    split.paramSmooth = 1.0 - std::exp (-1.0 / (0.02 * fs));
    output.auditionCoeff = 1.0 - std::exp (-1.0 / (0.005 * fs));
    governor.trimCoeff = 1.0 - std::exp (-32.0 / (0.4 * fs));
    governor.attackCoeff = 1.0 - std::exp (-32.0 / (0.01 * fs));
    governor.releaseCoeff = 1.0 - std::exp (-32.0 / (0.2 * fs));
    split.rampStep = 1.0 / (0.02 * fs);
    governor.windowLength = std::max (1, static_cast<int> (0.1 * fs));

    designMonoBelowHighpass();
    prepareTunings();
    retune (settings.centres);
    // A silent measurement keeps the last correlation; after a prepare there is no
    // last one that still describes the audio, so it starts where silence does.
    meters.correlation.store (1.0f, std::memory_order_relaxed);
    reset();
}

void ImageEngine::restart (const EngineParams& snapshot) noexcept
{
    prepare (tuning.sampleRate, snapshot);
}

void ImageEngine::reset() noexcept
{
    split.monoBelowHighpass.clearState();
    tuning.regionLowpass.clearState();
    tuning.regionHighpass.clearState();
    tuning.crossoverLowpass.clearState();
    tuning.midBand.clearState();
    tuning.preBand.clearState();
    tuning.postBand.clearState();
    tuning.rawSideBand.clearState();

    for (int b = 0; b < numBands; ++b)
    {
        governor.midEnergy[b] = 0.0;
        governor.preEnergy[b] = 0.0;
        governor.postEnergy[b] = 0.0;
        governor.midPostCross[b] = 0.0;
        governor.heldGain[b] = 1.0;
        split.bandGain[b] = 1.0;
        split.bandGainTarget[b] = 1.0;
        split.bandGainStep[b] = 0.0;
        governor.trimLog[b] = 0.0;
    }
    split.controlPhase = 0;

    governor.lrProduct = 0.0;
    governor.leftEnergy = 0.0;
    governor.rightEnergy = 0.0;
    output.inEnergy = 0.0;
    output.outEnergy = 0.0;
    for (int i = 0; i < ringSize; ++i)
    {
        governor.monoRing[i] = 0.0;
        governor.totalRing[i] = 0.0;
    }
    governor.partialMono = 0.0;
    governor.partialTotal = 0.0;
    governor.windowCount = 0;
    governor.ringIndex = 0;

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
    split.monoBelowCutoff = split.monoBelowCutoff
        + (split.monoBelowCutoffTarget - split.monoBelowCutoff) * (1.0 - std::pow (1.0 - split.paramSmooth, numSamples));
    if (std::abs (split.monoBelowCutoffTarget - split.monoBelowCutoff) <= monoBelowRedesignStep)
        split.monoBelowCutoff = split.monoBelowCutoffTarget;
    if (split.monoBelowCutoff != split.monoBelowDesignedCutoff
        && (split.monoBelowCutoff == split.monoBelowCutoffTarget
            || std::abs (split.monoBelowCutoff - split.monoBelowDesignedCutoff) > monoBelowRedesignStep))
        designMonoBelowHighpass();

    const bool assistActive = settings.assistActive;
    if (assistActive)
    {
        const int generation = runGeneration.load (std::memory_order_acquire);
        if (generation != assist.seenGeneration)
        {
            assist.seenGeneration = generation;
            for (int b = 0; b < numBands; ++b)
            {
                assist.bandMidEnergy[b] = 0.0;
                assist.bandSideEnergy[b] = 0.0;
            }
            tuning.rawSideBand.clearState();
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
    return assist.publishedMid[band].load (std::memory_order_relaxed);
}

double ImageEngine::publishedSideEnergy (int band) const noexcept
{
    return assist.publishedSide[band].load (std::memory_order_relaxed);
}

} // namespace kr::stereo
