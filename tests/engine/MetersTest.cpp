/*
 * Checks the meters the engine publishes: mono loss and correlation on uncorrelated noise, and the
 * index of the meter ring. It also checks that correlation survives both silence and reset, while
 * band meters go back to 1.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::test;

namespace
{

float meter (const std::atomic<float>& m) { return m.load (std::memory_order_relaxed); }

} // namespace

TEST (Meters, MonoLossReadsMinus3dBForEqualMidAndSideEnergy)
{
    EngineParams p = neutralParams();
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000 * 4, 29);
    run (*engine, s, p);
    // With equal mid and side energy, the mono sum keeps half the power: 10 log10 0.5 = -3.0103
    // dB.
    EXPECT_NEAR (meter (engine->meters.monoLoss), -3.0103f, 0.1f);
    EXPECT_NEAR (meter (engine->meters.correlation), 0.0f, 0.1f);
    // 192000 samples make 40 windows of 4800 samples, and 40 % 29 = 11, the expected ring
    // position.
    EXPECT_EQ (engine->view().governor.ringIndex, (48000 * 4 / 4800) % 29);
}

TEST (Meters, SilenceAfterSignalKeepsTheCorrelationAndResetKeepsItToo)
{
    EngineParams p = neutralParams();
    p.width = 50.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = partlyCorrelatedNoise (48000, 30);
    run (*engine, s, p);
    const float shown = meter (engine->meters.correlation);
    ASSERT_GT (shown, 0.5f);
    ASSERT_LT (shown, 1.0f);

    // 40 s of silence, far longer than the 3 s of windows behind the mono loss reading.
    Stereo silence { std::vector<float> (48000 * 40, 0.0f), std::vector<float> (48000 * 40, 0.0f) };
    run (*engine, silence, p, 4096);
    EXPECT_NEAR (meter (engine->meters.correlation), shown, 1e-6f);
    EXPECT_EQ (meter (engine->meters.monoLoss), 0.0f); // every window of the last 3 s is silent
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ (meter (engine->meters.bandCorr[b]), 1.0f);

    run (*engine, s, p);
    const float again = meter (engine->meters.correlation);
    // reset must leave the correlation shown, while the width given returns to the set 50 and
    // every band meter returns to 1.
    engine->reset();
    EXPECT_EQ (meter (engine->meters.correlation), again);
    EXPECT_EQ (meter (engine->meters.given), 50.0f);
    EXPECT_EQ (meter (engine->meters.monoLoss), 0.0f);
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_EQ (meter (engine->meters.bandCorr[b]), 1.0f);
        EXPECT_EQ (meter (engine->meters.bandHeld[b]), 1.0f);
    }
}
