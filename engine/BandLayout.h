#pragma once

#include <array>

// Facts about the ten octave bands that the engine, ASSIST's answer law, the
// editor's meters, the command line and the page all rely on. Written once here;
// the page's copies are checked against these by a test.
namespace kr::stereo::layout
{
inline constexpr int numBands = 10;
inline constexpr int numRegions = 3;

// The last band of the LOW and of the MID region: LOW is bands 0-2, MID 3-6,
// HIGH 7-9. The engine's region crossovers sit just above these bands.
inline constexpr int lastLowBand = 2;
inline constexpr int lastMidBand = 6;

// The region (0 LOW, 1 MID, 2 HIGH) a band's width trim comes from.
constexpr int regionOf (int band) noexcept
{
    return band <= lastLowBand ? 0 : (band <= lastMidBand ? 1 : 2);
}

// MONO BELOW at or below this many Hz is off: the knob's lowest setting (20 Hz)
// and nothing above it.
inline constexpr double monoBelowOffHz = 20.5;

constexpr bool monoBelowIsOn (double hz) noexcept { return hz > monoBelowOffHz; }

// A band whose governor gain is below this counts as held by SAFE.
inline constexpr double heldGainBelow = 0.99;
} // namespace kr::stereo::layout
