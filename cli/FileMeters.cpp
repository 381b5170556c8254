#include "cli/FileMeters.h"

namespace orvane::cli
{
void FileMeters::addBlock (const kr::stereo::ImageEngine& engine, int numSamples)
{
    const Statistics& s = engine.view().governor;
    const double w = numSamples;
    weight += w;
    for (int b = 0; b < bands; ++b)
    {
        mid[b] += w * s.midEnergy[b];
        pre[b] += w * s.preEnergy[b];
        post[b] += w * s.postEnergy[b];
        cross[b] += w * s.midPostCross[b];
        preHeld[b] += w * s.preEnergy[b] * s.heldGain[b];
        held[b] += w * s.heldGain[b];
    }
    lr += w * s.lrProduct;
    ll += w * s.leftEnergy;
    rr += w * s.rightEnergy;

    // Windows completed in this block; a block holds fewer than the ring's 29
    // (the block size and sample rate limits of the command line see to it).
    constexpr int ring = kr::stereo::ImageEngine::ringSize;
    for (int slot = ringSeen; slot != s.ringIndex; slot = (slot + 1) % ring)
    {
        monoSum += s.monoRing[slot];
        totalSum += s.totalRing[slot];
    }
    ringSeen = s.ringIndex;
}

FileMeters::Values FileMeters::finish (const kr::stereo::ImageEngine& lastState, double width) const
{
    // The file's averages as the statistics of one engine whose ring is empty: its
    // window being filled holds every completed window and the last engine's own.
    Statistics file {};
    const double norm = weight > 0 ? 1.0 / weight : 0.0;
    for (int b = 0; b < bands; ++b)
    {
        file.midEnergy[b] = mid[b] * norm;
        file.preEnergy[b] = pre[b] * norm;
        file.postEnergy[b] = post[b] * norm;
        file.midPostCross[b] = cross[b] * norm;
        // Energy-weighted, so "given" is the file's share of WIDTH; a silent
        // band keeps its plain time average.
        file.heldGain[b] = pre[b] > 1e-30 ? preHeld[b] / pre[b] : (weight > 0 ? held[b] * norm : 1.0);
    }
    file.lrProduct = lr * norm;
    file.leftEnergy = ll * norm;
    file.rightEnergy = rr * norm;
    file.partialMono = monoSum + lastState.view().governor.partialMono;
    file.partialTotal = totalSum + lastState.view().governor.partialTotal;
    const auto meters = kr::stereo::ImageEngine::readMeters (file, width);

    Values v;
    for (int b = 0; b < bands; ++b)
    {
        v.bandCorr[(size_t) b] = meters.bandCorr[b];
        v.bandHeld[(size_t) b] = meters.bandHeld[b];
        v.midEnergy[(size_t) b] = file.midEnergy[b];
        v.sideEnergy[(size_t) b] = file.postEnergy[b];
    }
    v.correlation = meters.correlation.value_or (1.0f); // a silent file reads as silence does
    v.monoLoss = meters.monoLoss;
    v.given = meters.given;
    return v;
}
} // namespace orvane::cli
