#include "engine/BandCentres.h"

#include <cmath>

namespace kr::stereo
{

namespace
{

// Truncates toward zero and clamps to 0...11 without ever converting an
// out-of-range or NaN float to int.
int keyIndex (float value)
{
    const float truncated = std::trunc (value);
    if (! (truncated >= 0.0f))
        return 0;
    if (truncated > 11.0f)
        return 11;
    return static_cast<int> (truncated);
}

} // namespace

BandCentres computeBandCentres (float tuneOnValue, float tuneKeyValue, float pitchValue)
{
    if (tuneOnValue < 0.5f)
        return fixedBandCentres;

    const int key = keyIndex (tuneKeyValue); // 0 = A ... 11 = G#
    const double pitch = std::trunc (pitchValue) == 1.0f ? 432.0 : 440.0;

    double f = pitch * std::pow (2.0, key / 12.0);
    while (f > 41.0)
        f *= 0.5;
    while (f <= 20.5)
        f *= 2.0;

    // Centres go through single precision so that they match the values the
    // page and the ASSIST answer see; scaling by powers of two is exact.
    BandCentres centres {};
    for (int i = 0; i < 10; ++i)
        centres[static_cast<std::size_t> (i)] = static_cast<double> (static_cast<float> (std::ldexp (f, i)));
    return centres;
}

std::array<BandCentres, numCentreSets> allBandCentreSets()
{
    std::array<BandCentres, numCentreSets> sets {};
    sets[0] = fixedBandCentres;
    for (int pitch = 0; pitch < 2; ++pitch)
        for (int key = 0; key < 12; ++key)
            sets[static_cast<std::size_t> (1 + pitch * 12 + key)] = computeBandCentres (1.0f, static_cast<float> (key), static_cast<float> (pitch));
    return sets;
}

} // namespace kr::stereo
