/*
 * Exercises the per-band correlation governor through the engine's view and meters. With SAFE on,
 * as EngineParams has it unless a test sets it false, wide settings on uncorrelated noise drive
 * heldGain below 1 and band correlation toward 0. Turning SAFE off releases every band, landing
 * exactly on 1. Anti-phase input loses its side, while mono input and ASSIST listening leave every
 * band unheld.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::test;

namespace
{

// A relaxed load is enough here, because every meter is read after process has returned on this
// same thread.
float meter (const std::atomic<float>& m) { return m.load (std::memory_order_relaxed); }

} // namespace

TEST (Governor, HoldsAVeryWideMixNearZeroCorrelationAndReleasesToExactlyOne)
{
    EngineParams p;
    p.width = 220.0;
    p.monoBelow = 20.0;
    // The tests use 48000-sample seconds, so 1440 samples is 30 ms and 480 is 10 ms.
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000 * 8, 11);

    // 10 ms attack at the control rate: clearly held after 30 ms.
    run (*engine, s, p, 480, 0, 1440);
    // Band 0 is not checked at 30 ms; only bands 1 to 9 must already be held below 0.8.
    for (int b = 1; b < 10; ++b)
        EXPECT_LT (engine->view().governor.heldGain[b], 0.8) << b;

    run (*engine, s, p, 480, 1440, 48000 * 2);
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_LT (engine->view().governor.heldGain[b], 0.75) << b;
        // Unlimited, 220 % on this mix reads (1 - 4.84)/(1 + 4.84) = -0.66. The lowest
        // bands see few cycles per 50 ms meter window and wander more around 0.
        if (b >= 3)
            EXPECT_NEAR (meter (engine->meters.bandCorr[b]), 0.0, 0.15) << b;
        else
            EXPECT_GT (meter (engine->meters.bandCorr[b]), -0.45f) << b;
        // The published bandHeld meter must be exactly the float rounding of the governor's held
        // gain.
        EXPECT_EQ (meter (engine->meters.bandHeld[b]), static_cast<float> (engine->view().governor.heldGain[b]));
        // trimLog stays between log 0.8 and log 1.3, about -0.223 to 0.262.
        EXPECT_GE (engine->view().governor.trimLog[b], std::log (0.8));
        EXPECT_LE (engine->view().governor.trimLog[b], std::log (1.3));
    }
    // While bands are held, the width given reads between 80 and 160 against the 220 asked for.
    EXPECT_LT (meter (engine->meters.given), 160.0f);
    EXPECT_GT (meter (engine->meters.given), 80.0f);

    // SAFE off: release with 200 ms, landing exactly on 1 within about 3 s.
    p.safe = false;
    // Half a second (24000 samples) after release, each band is still below 1, so the 200 ms
    // release is a ramp rather than a jump.
    run (*engine, s, p, 480, 48000 * 2, 48000 * 2 + 24000);
    for (int b = 0; b < 10; ++b)
        EXPECT_LT (engine->view().governor.heldGain[b], 1.0) << b;
    run (*engine, s, p, 480, 48000 * 2 + 24000, 48000 * 8);
    for (int b = 0; b < 10; ++b)
    {
        // Exact equalities: the band gain ramp must have finished with step 0, not merely come
        // close to 1.
        EXPECT_EQ (engine->view().governor.heldGain[b], 1.0) << b;
        EXPECT_EQ (engine->view().split.bandGain[b], 1.0) << b;
        EXPECT_EQ (engine->view().split.bandGainTarget[b], 1.0) << b;
        EXPECT_EQ (engine->view().split.bandGainStep[b], 0.0) << b;
        EXPECT_NEAR (engine->view().governor.trimLog[b], 0.0, 1e-4) << b;
        EXPECT_EQ (meter (engine->meters.bandHeld[b]), 1.0f);
        // Unheld, the bands return to the wide reading of about -0.66 computed above.
        EXPECT_LT (meter (engine->meters.bandCorr[b]), -0.5f) << b;
    }
    EXPECT_EQ (meter (engine->meters.given), 220.0f);
}

TEST (Governor, AntiPhaseInputLosesItsSideWithSafeOn)
{
    Stereo input = uncorrelatedNoise (48000, 12);
    // With the right channel equal to minus the left, mid is zero and all the energy is side.
    input.right = input.left;
    for (auto& x : input.right)
        x = -x;

    EngineParams p;
    p.monoBelow = 20.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = input;
    run (*engine, s, p);
    // Measured over the second half second, the output must be under 5 % of the input RMS, about
    // -26 dB.
    EXPECT_LT (rms (s.left, 24000, 48000), 0.05 * rms (input.left, 24000, 48000));
    EXPECT_LT (rms (s.right, 24000, 48000), 0.05 * rms (input.right, 24000, 48000));
    for (int b = 0; b < 10; ++b)
        EXPECT_LT (engine->view().governor.heldGain[b], 0.01) << b;

    p.safe = false;
    // A fresh prepare, so the SAFE-off run starts without the gains held by the first run.
    engine->prepare (48000.0, p);
    s = input;
    run (*engine, s, p);
    // The mono sum of anti-phase input cancels, and the meter reads exactly -60.
    EXPECT_EQ (meter (engine->meters.monoLoss), -60.0f);
    EXPECT_GT (rms (s.left, 24000, 48000), 0.9 * rms (input.left, 24000, 48000));
}

TEST (Governor, MonoInputIsNeverHeldAndReadsFullyCorrelated)
{
    EngineParams p;
    p.width = 220.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 13);
    // Mono input has no side, so even 220 % width has nothing to widen or hold.
    s.right = s.left;
    run (*engine, s, p, 256);
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_EQ (engine->view().governor.heldGain[b], 1.0);
        EXPECT_EQ (meter (engine->meters.bandCorr[b]), 1.0f);
    }
    EXPECT_GT (meter (engine->meters.correlation), 0.999f);
    EXPECT_EQ (meter (engine->meters.monoLoss), 0.0f);
    EXPECT_EQ (meter (engine->meters.given), 220.0f);
    // With zero side, the output channels stay identical sample for sample.
    EXPECT_EQ (s.left, s.right);
}

TEST (Governor, LetsGoOfEveryBandWhileAssistListens)
{
    EngineParams p;
    p.width = 220.0;
    p.monoBelow = 20.0;
    p.assistActive = true;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 14);
    // A nonzero generation is passed alongside assistActive; with both, no band may be held
    // despite 220 %.
    std::atomic<int> generation { 1 };
    runBlocks (*engine, s, p, { 512 }, generation);
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ (engine->view().governor.heldGain[b], 1.0);
    // Bands below 3 are left out, as in the first test, because their correlation reading wanders
    // more.
    for (int b = 3; b < 10; ++b)
        EXPECT_LT (meter (engine->meters.bandCorr[b]), -0.5f) << b;
}

TEST (Governor, UncorrelatedNoiseAtFullWidthIsHeldOnlySlightly)
{
    EngineParams p;
    p.monoBelow = 20.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000 * 2, 15);
    double lowest = 1.0;
    // Runs one 512-sample block at a time and records the lowest held gain of bands 7 to 9 after
    // each block, not only the final value.
    for (int pos = 0; pos < s.size(); pos += 512)
    {
        run (*engine, s, p, 512, pos, pos + 512);
        for (int b = 7; b < 10; ++b)
            lowest = std::min (lowest, engine->view().governor.heldGain[b]);
    }
    EXPECT_GT (lowest, 0.85);
    EXPECT_GT (meter (engine->meters.given), 95.0f);
}
