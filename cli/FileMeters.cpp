#include "cli/FileMeters.h"

#include <memory>

namespace orvane::cli
{
void FileMeters::addBlock (const kr::stereo::ImageEngine& engine, int numSamples)
{
    const double w = numSamples;
    weight += w;
    for (int b = 0; b < bands; ++b)
    {
        mid[b] += w * engine.midEnergy[b];
        pre[b] += w * engine.preEnergy[b];
        post[b] += w * engine.postEnergy[b];
        cross[b] += w * engine.midPostCross[b];
        preHeld[b] += w * engine.preEnergy[b] * engine.heldGain[b];
        held[b] += w * engine.heldGain[b];
    }
    lr += w * engine.lrProduct;
    ll += w * engine.leftEnergy;
    rr += w * engine.rightEnergy;

    // Windows completed in this block; a block holds fewer than the ring's 29
    // (the block size and sample rate limits of the command line see to it).
    constexpr int ring = kr::stereo::ImageEngine::ringSize;
    for (int slot = ringSeen; slot != engine.ringIndex; slot = (slot + 1) % ring)
    {
        monoSum += engine.monoRing[slot];
        totalSum += engine.totalRing[slot];
    }
    ringSeen = engine.ringIndex;
}

FileMeters::Values FileMeters::finish (const kr::stereo::ImageEngine& lastState, double width) const
{
    auto scratch = std::make_unique<kr::stereo::ImageEngine>();
    scratch->settings.width = width;
    scratch->settings.assistActive = false;
    scratch->reset();

    const double norm = weight > 0 ? 1.0 / weight : 0.0;
    for (int b = 0; b < bands; ++b)
    {
        scratch->midEnergy[b] = mid[b] * norm;
        scratch->preEnergy[b] = pre[b] * norm;
        scratch->postEnergy[b] = post[b] * norm;
        scratch->midPostCross[b] = cross[b] * norm;
        // Energy-weighted, so "given" is the file's share of WIDTH; a silent
        // band keeps its plain time average.
        scratch->heldGain[b] = pre[b] > 1e-30 ? preHeld[b] / pre[b] : (weight > 0 ? held[b] * norm : 1.0);
    }
    scratch->lrProduct = lr * norm;
    scratch->leftEnergy = ll * norm;
    scratch->rightEnergy = rr * norm;
    scratch->partialMono = monoSum + lastState.partialMono;
    scratch->partialTotal = totalSum + lastState.partialTotal;
    scratch->publish();

    Values v;
    for (int b = 0; b < bands; ++b)
    {
        v.bandCorr[(size_t) b] = scratch->meters.bandCorr[b].load();
        v.bandHeld[(size_t) b] = scratch->meters.bandHeld[b].load();
        v.midEnergy[(size_t) b] = scratch->midEnergy[b];
        v.sideEnergy[(size_t) b] = scratch->postEnergy[b];
    }
    v.correlation = scratch->meters.correlation.load();
    v.monoLoss = scratch->meters.monoLoss.load();
    v.given = scratch->meters.given.load();
    return v;
}
} // namespace orvane::cli
