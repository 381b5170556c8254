#pragma once

#include "engine/ImageEngine.h"

#include <array>

namespace orvane::cli
{
// Whole-file meters of one engine. The engine's statistics are running means
// (50 ms for the bands, 300 ms broadband) that a host's meter reads after each
// block; for a file they are averaged over every block end, weighted by the block's
// length, and the mono-loss windows are summed as each one completes. The engine's
// own meter formulas (ImageEngine::readMeters) then turn the file averages into
// meter values.
class FileMeters
{
public:
    void addBlock (const kr::stereo::ImageEngine& engine, int numSamples);

    struct Values
    {
        std::array<double, 10> bandCorr {}, bandHeld {}, midEnergy {}, sideEnergy {};
        double correlation = 1, monoLoss = 0, given = 100;
    };

    // lastState: the engine after the last block (for its unfinished window);
    // width: the asked WIDTH that "given" is a share of.
    Values finish (const kr::stereo::ImageEngine& lastState, double width) const;

private:
    using Statistics = kr::stereo::ImageEngine::GovernorMeters;
    static constexpr int bands = kr::stereo::ImageEngine::numBands;
    double weight = 0;
    double mid[bands] {}, pre[bands] {}, post[bands] {}, cross[bands] {}, preHeld[bands] {}, held[bands] {};
    double lr = 0, ll = 0, rr = 0;
    double monoSum = 0, totalSum = 0;
    int ringSeen = 0;
};
} // namespace orvane::cli
