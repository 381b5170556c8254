#pragma once

#include <array>

namespace kr::stereo
{

// Centre frequencies of the ten octave bands in Hz, band 0 lowest.
using BandCentres = std::array<double, 10>;

// The untuned grid: octaves of 31.25 Hz up to 16 kHz.
inline constexpr BandCentres fixedBandCentres { 31.25, 62.5, 125.0, 250.0, 500.0,
    1000.0, 2000.0, 4000.0, 8000.0, 16000.0 };

// Maps the plain values of "tuneOn", "tuneKey" and "pitch" to the ten centres.
// The same three values always give bit-identical centres, so callers may detect
// a change by exact comparison.
BandCentres computeBandCentres (float tuneOnValue, float tuneKeyValue, float pitchValue);

// Every set computeBandCentres can return: the fixed grid, then 12 keys at each pitch.
inline constexpr int numCentreSets = 25;
std::array<BandCentres, numCentreSets> allBandCentreSets();

} // namespace kr::stereo
