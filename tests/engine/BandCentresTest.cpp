/*
 * Checks how computeBandCentres turns the tune switch, key and pitch values into ten band centres.
 * With tune at 0, 0.49 or -3 the fixed octave grid comes back whatever the key and pitch. With
 * tune at 1, band 0 is a note of the chosen key at A 440 or 432, and the other nine bands are
 * exact octaves of it. The remaining tests pin down clamping and truncation of out-of-range
 * choices, and require every possible result to appear in allBandCentreSets.
 */
#include "engine/BandCentres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using kr::stereo::BandCentres;
using kr::stereo::computeBandCentres;
using kr::stereo::fixedBandCentres;

TEST (BandCentres, TuneOffGivesTheFixedGridWhateverKeyAndPitchHold)
{
    // The grid is 31.25 doubled nine times: 31.25 * 2^9 = 16000.
    const BandCentres grid { 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
    EXPECT_EQ (fixedBandCentres, grid);
    // Key 37 lies far outside A to G#, so the grid must also ignore keys that would otherwise be
    // clamped.
    for (float tuneOn : { 0.0f, 0.49f, -3.0f })
        for (float key : { 0.0f, 4.0f, 11.0f, 37.0f })
            for (float pitch : { 0.0f, 1.0f })
                EXPECT_EQ (computeBandCentres (tuneOn, key, pitch), grid) << tuneOn << " " << key << " " << pitch;
}

// Band 0 must fall in (20.5, 41], which is one octave, so each key has exactly one note there. Key
// 7 at 440 gives 20.6017 rather than 41.2034, because 41.2034 is above 41.
TEST (BandCentres, BandZeroForEveryKeyAndPitchIsTheLowestKeyNoteAbove20Hz)
{
    // Single-precision values of band 0, keys A ... G#.
    const double at440[12] { 27.5, 29.1352, 30.8677, 32.7032, 34.6478, 36.7081,
        38.8909, 20.6017, 21.8268, 23.1247, 24.4997, 25.9565 };
    // Each entry is the 440 entry scaled by 432/440 and moved into range: 27.5 * 432/440 = 27.0.
    // Key 7 stays at 40.4543, because half of it, 20.227, is below 20.5.
    const double at432[12] { 27.0, 28.6055, 30.3065, 32.1086, 34.0179, 36.0407,
        38.1838, 40.4543, 21.4299, 22.7042, 24.0543, 25.4846 };
    for (int pitchChoice = 0; pitchChoice < 2; ++pitchChoice)
        for (int key = 0; key < 12; ++key)
        {
            SCOPED_TRACE (testing::Message() << "pitch choice " << pitchChoice << " key " << key);
            // Pitch choice 1 selects the 432 table and choice 0 the 440 table.
            const BandCentres c = computeBandCentres (1.0f, static_cast<float> (key), static_cast<float> (pitchChoice));
            const double expected = pitchChoice == 1 ? at432[key] : at440[key];
            EXPECT_NEAR (c[0], expected, 1e-4);
            EXPECT_GT (c[0], 20.5);
            EXPECT_LE (c[0], 41.0);
            for (int i = 0; i < 10; ++i)
            {
                // Each centre is a float widened back, and octaves stay exact.
                EXPECT_EQ (static_cast<double> (static_cast<float> (c[i])), c[i]) << "band " << i;
                // ldexp multiplies by 2^i exactly in double, so this demands that bands be exact
                // powers of two above band 0. For example, band 4 for A at 440 is 27.5 * 16 = 440.
                EXPECT_EQ (c[i], std::ldexp (c[0], i)) << "band " << i;
            }
        }
}

TEST (BandCentres, KeyAAt440IsExactOctavesOf27Point5)
{
    const BandCentres expected { 27.5, 55, 110, 220, 440, 880, 1760, 3520, 7040, 14080 };
    EXPECT_EQ (computeBandCentres (1.0f, 0.0f, 0.0f), expected);
}

// Each case names the in-range key and pitch whose centres must be bit-identical to those of the
// raw values.
TEST (BandCentres, OutOfRangeChoicesClampOrFallBackTo440)
{
    struct Case
    {
        float key, pitch;
        int sameKey, samePitch;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN key yields A, and 1e9 clamps to G#. Pitch 2.0 and -0.5 both give 440, while 1.7
    // truncates to 1 and so gives 432.
    const Case cases[] {
        { -3.0f, 0.0f, 0, 0 }, // below A clamps to A
        { 15.0f, 0.0f, 11, 0 }, // above G# clamps to G#
        { 11.9f, 0.0f, 11, 0 }, // truncated toward zero
        { 2.7f, 0.0f, 2, 0 },
        { nan, 0.0f, 0, 0 },
        { 3.0f, 2.0f, 3, 0 }, // only the "432" choice gives 432
        { 3.0f, 1.7f, 3, 1 }, // truncates to the "432" choice
        { 3.0f, -0.5f, 3, 0 },
        { 1e9f, 0.0f, 11, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (computeBandCentres (1.0f, c.key, c.pitch),
            computeBandCentres (1.0f, static_cast<float> (c.sameKey), static_cast<float> (c.samePitch)))
            << c.key << " " << c.pitch;
    // Confirms that pitch changes the result at all, so the pitch equalities above are not
    // trivially true.
    EXPECT_NE (computeBandCentres (1.0f, 3.0f, 1.0f), computeBandCentres (1.0f, 3.0f, 0.0f));
}

TEST (BandCentres, EveryParameterValueGivesOneOfTheListedSets)
{
    // The engine designs the listed sets ahead of time; a set missing from the list
    // would be designed on the audio thread.
    const auto sets = kr::stereo::allBandCentreSets();
    // Pairwise comparison: any duplicate set in the list fails here.
    for (std::size_t i = 0; i < sets.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE (sets[i], sets[j]) << i << " " << j;
    // Sweeps keys from -2 to 14 in quarter steps and pitches from -1 to 2, with tune both off and
    // on, including fractional and out-of-range values.
    for (float tuneOn : { 0.0f, 1.0f })
        for (float key = -2.0f; key <= 14.0f; key += 0.25f)
            for (float pitch : { -1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f })
                EXPECT_NE (std::find (sets.begin(), sets.end(), computeBandCentres (tuneOn, key, pitch)), sets.end())
                    << tuneOn << " " << key << " " << pitch;
}
