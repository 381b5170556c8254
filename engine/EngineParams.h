#pragma once

#include "engine/BandCentres.h"

namespace kr::stereo
{

// The settings the engine works from, snapshotted once per block. Defaults are the
// parameter defaults, which are also the engine's copy before its first snapshot.
struct EngineParams
{
    double width = 100; // %
    double trimLow = 0; // percentage points
    double trimMid = 0;
    double trimHigh = 0;
    double monoBelow = 120; // Hz; 20 switches MONO BELOW off
    double outputDb = 0;
    bool safe = true;
    bool autoMatch = true;
    int audition = 0; // 0 OFF, 1 MONO, 2 DIFF
    bool assistActive = false;
    BandCentres centres = fixedBandCentres;
};

} // namespace kr::stereo
