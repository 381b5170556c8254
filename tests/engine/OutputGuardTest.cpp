/*
 * Tests kr::OutputGuard at three levels. trips flags any non-finite sample, or any magnitude above
 * 1000, in the channels it is given. A Scope that trips clears the buffer, then calls its recovery
 * once and counts the trip. Through GuardedHost, a NaN costs one silent block plus an engine
 * restart, and restart is shown to match prepare at the engine's own rate.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace orvane::test;
using kr::OutputGuard;

TEST (OutputGuard, TripsOnNonFiniteSamplesAndMagnitudesAbove1000)
{
    struct Case
    {
        float value;
        bool trips;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The boundary is strict: exactly ±1000 passes and 1000.001 trips. The smallest denormal
    // passes too.
    const Case cases[] {
        { 0.0f, false },
        { 1000.0f, false },
        { -1000.0f, false },
        { std::numeric_limits<float>::denorm_min(), false },
        { 1000.001f, true },
        { -1000.001f, true },
        { std::numeric_limits<float>::max(), true },
        { std::numeric_limits<float>::quiet_NaN(), true },
        { inf, true },
        { -inf, true },
    };
    for (const auto& c : cases)
    {
        // The bad sample sits in the last sample of the last channel: the whole buffer is scanned.
        FakeBuffer buffer (3, 64);
        buffer.data[2][63] = c.value;
        EXPECT_EQ (OutputGuard::trips (buffer.getArrayOfReadPointers(), 3, 64), c.trips) << c.value;
        // Given only two channels, the guard never reads the bad third channel, so the channel
        // count bounds the scan.
        EXPECT_FALSE (OutputGuard::trips (buffer.getArrayOfReadPointers(), 2, 64)) << c.value;
    }
}

TEST (OutputGuard, ScopeSilencesTheBlockThenRecoversOnce)
{
    // Runs with stereo and then with a mono buffer.
    for (int channels : { 2, 1 })
    {
        OutputGuard guard;
        FakeBuffer buffer (channels, 32);
        for (auto& channel : buffer.data)
            std::fill (channel.begin(), channel.end(), 0.25f);
        buffer.data[0][5] = std::numeric_limits<float>::quiet_NaN();
        int recoveries = 0;
        int clearsBeforeRecovery = -1;
        auto recover = [&]
        {
            ++recoveries;
            clearsBeforeRecovery = buffer.clearCount;
        };
        {
            OutputGuard::Scope scope (guard, buffer, recover);
        }
        EXPECT_EQ (recoveries, 1) << channels;
        // clearCount is captured inside the recovery, so a value of 1 proves the clear happened
        // before the restart.
        EXPECT_EQ (clearsBeforeRecovery, 1) << "the block is silent before the restart";
        EXPECT_EQ (buffer.clearCount, 1);
        for (const auto& channel : buffer.data)
            for (float x : channel)
                EXPECT_EQ (x, 0.0f);
        EXPECT_EQ (guard.tripCount, 1u);
    }
}

TEST (OutputGuard, ScopeLeavesACleanBlockAlone)
{
    OutputGuard guard;
    FakeBuffer buffer (2, 32);
    // A sample of exactly 1000 sits on the limit and must not trip.
    buffer.data[1][7] = 1000.0f;
    buffer.data[0][3] = -0.5f;
    const auto before = buffer.data;
    int recoveries = 0;
    auto recover = [&]
    { ++recoveries; };
    {
        OutputGuard::Scope scope (guard, buffer, recover);
    }
    EXPECT_EQ (recoveries, 0);
    EXPECT_EQ (guard.tripCount, 0u);
    EXPECT_EQ (buffer.clearCount, 0);
    EXPECT_EQ (buffer.data, before);
}

TEST (OutputGuard, NaNInputCostsOneSilentBlockAndAFullRestart)
{
    EngineParams p;
    p.width = 200.0;
    GuardedHost host (48000.0, p);
    Noise noise (24);
    auto fill = [&] (FakeBuffer& buffer)
    {
        for (auto& channel : buffer.data)
            for (float& x : channel)
                x = 0.5f * noise.next();
    };
    // 100 blocks of 256 samples is about 0.53 s at 48 kHz, enough for 200 % width to hold bands.
    // The assert on band 6 confirms there is held state for the restart to clear.
    for (int i = 0; i < 100; ++i)
    {
        FakeBuffer buffer (2, 256);
        fill (buffer);
        host.processBlock (buffer);
    }
    ASSERT_LT (host.engine->view().governor.heldGain[6], 1.0);

    FakeBuffer poisoned (2, 256);
    fill (poisoned);
    // The NaN goes into the engine's input and reaches the output, so the guard sees it when the
    // scope ends.
    poisoned.data[1][100] = std::numeric_limits<float>::quiet_NaN();
    host.processBlock (poisoned);
    EXPECT_EQ (host.guard.tripCount, 1u);
    for (const auto& channel : poisoned.data)
        for (float x : channel)
            EXPECT_EQ (x, 0.0f);
    // Clean filters, unlimited bands, fresh meters.
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_EQ (host.engine->view().governor.heldGain[b], 1.0);
        // A zero s1 entry for the band filter shows that the restart cleared its state.
        EXPECT_EQ (host.engine->view().tuning.midBand.s1[0][b], 0.0);
        EXPECT_EQ (host.engine->meters.bandCorr[b].load(), 1.0f);
    }

    FakeBuffer next (2, 256);
    fill (next);
    host.processBlock (next);
    // The next block does not trip again, and it carries sound rather than silence.
    EXPECT_EQ (host.guard.tripCount, 1u);
    EXPECT_GT (rms (next.data[0], 0, 256), 0.05);
}

TEST (OutputGuard, RestartIsAPrepareAtTheRateTheEngineHas)
{
    // After audio that held bands, retuned and glided, a restart with new settings
    // must leave the engine exactly as a prepare at its rate does: the two then
    // sound the same, sample for sample, and show the same meters.
    EngineParams before;
    before.width = 220.0;
    before.monoBelow = 300.0;
    EngineParams after;
    after.width = 140.0;
    after.trimHigh = 30.0;
    after.outputDb = -4.0;
    after.audition = 1;
    after.centres = kr::stereo::computeBandCentres (1.0f, 4.0f, 1.0f);

    // Both engines get the same rate, settings and input, so any later difference can only come
    // from restart versus prepare.
    auto prepared = preparedEngine (44100.0, before);
    auto restarted = preparedEngine (44100.0, before);
    Stereo a = partlyCorrelatedNoise (44100, 33);
    Stereo b = a;
    run (*prepared, a, before, 441, 0, 22050);
    run (*restarted, b, before, 441, 0, 22050);
    // A band must be held at this point, so the restart has state to discard.
    ASSERT_LT (restarted->view().governor.heldGain[5], 0.99);

    prepared->prepare (44100.0, after);
    restarted->restart (after);
    run (*prepared, a, after, 300, 22050, 44100);
    run (*restarted, b, after, 300, 22050, 44100);
    // Exact equality: every output sample must match.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    // restart keeps the rate that prepare set, 44100.
    EXPECT_EQ (restarted->view().tuning.sampleRate, 44100.0);
    for (int band = 0; band < 10; ++band)
    {
        EXPECT_EQ (restarted->meters.bandCorr[band].load(), prepared->meters.bandCorr[band].load());
        EXPECT_EQ (restarted->meters.bandHeld[band].load(), prepared->meters.bandHeld[band].load());
    }
    EXPECT_EQ (restarted->meters.correlation.load(), prepared->meters.correlation.load());
    EXPECT_EQ (restarted->meters.monoLoss.load(), prepared->meters.monoLoss.load());
}
