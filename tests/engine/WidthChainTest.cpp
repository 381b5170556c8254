#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

using namespace orvane::test;
using kr::stereo::Biquad;

TEST(WidthChain, NeutralSettingsPassTheInputThrough)
{
    for (bool autoMatch : { false, true })
    {
        SCOPED_TRACE(autoMatch);
        EngineParams p = neutralParams();
        p.autoMatch = autoMatch;
        auto engine = preparedEngine(48000.0, p);
        const Stereo input = partlyCorrelatedNoise(20000, 1);
        Stereo s = input;
        run(*engine, s, p, 333);
        for (int i = 0; i < s.size(); ++i)
        {
            ASSERT_FLOAT_EQ(s.left[static_cast<std::size_t>(i)], input.left[static_cast<std::size_t>(i)]) << i;
            ASSERT_FLOAT_EQ(s.right[static_cast<std::size_t>(i)], input.right[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST(WidthChain, ZeroWidthInEveryRegionGivesIdenticalChannels)
{
    struct Case
    {
        double width, low, mid, high;
        bool safe;
    };
    const Case cases[] { { 0, 0, 0, 0, false }, { 0, 0, 0, 0, true }, { 30, -50, -40, -30, true }, { 0, -50, 0, -10, false } };
    for (const auto& c : cases)
    {
        EngineParams p;
        p.width = c.width;
        p.trimLow = c.low;
        p.trimMid = c.mid;
        p.trimHigh = c.high;
        p.safe = c.safe;
        auto engine = preparedEngine(44100.0, p);
        Stereo s = uncorrelatedNoise(30000, 2);
        run(*engine, s, p, 256);
        EXPECT_EQ(s.left, s.right) << c.width << " " << c.low;
        EXPECT_GT(rms(s.left, 0, s.size()), 0.1); // the mid is still there, level-matched
    }
}

TEST(WidthChain, RegionFactorsClampTo0And2Point2)
{
    EngineParams p;
    p.width = 220.0;
    p.trimLow = -50.0;
    p.trimMid = 0.0;
    p.trimHigh = 50.0;
    auto engine = preparedEngine(48000.0, p);
    EXPECT_DOUBLE_EQ(engine->regionWidth[0], 1.7);
    EXPECT_EQ(engine->regionWidth[1], 2.2);
    EXPECT_EQ(engine->regionWidth[2], 2.2);
    p.width = 20.0;
    engine->prepare(48000.0, p);
    EXPECT_EQ(engine->regionWidth[0], 0.0);
}

TEST(WidthChain, UnitBandGainsLeaveTheWeightedSideUntouched)
{
    // SAFE off: every band target is 1, so the crossover terms vanish and S3 = S2,
    // which the identical pre- and post-gain meter banks make visible bit for bit.
    EngineParams p;
    p.safe = false;
    p.width = 180.0;
    p.trimLow = -30.0;
    p.trimHigh = 20.0;
    auto engine = preparedEngine(48000.0, p);
    Stereo s = partlyCorrelatedNoise(20000, 4);
    run(*engine, s, p, 100);
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_EQ(engine->bandGain[b], 1.0);
        EXPECT_EQ(engine->postEnergy[b], engine->preEnergy[b]) << b;
    }
}

TEST(WidthChain, BlockSizeDoesNotChangeTheOutputOnceSettled)
{
    EngineParams held;
    held.width = 190.0;
    held.trimLow = -20.0;
    held.trimHigh = 30.0;
    held.monoBelow = 150.0;
    held.outputDb = -3.0;
    EngineParams assist = held;
    assist.assistActive = true;
    assist.audition = 2;

    const std::vector<std::vector<int>> layouts { { 1 }, { 7 }, { 31, 33 }, { 1, 511, 2, 1024, 5 }, { 8192 } };
    for (const EngineParams& p : { held, assist })
    {
        std::atomic<int> generation { 1 };
        auto reference = preparedEngine(44100.0, p);
        Stereo expected = partlyCorrelatedNoise(44100, 6);
        const Stereo input = expected;
        runBlocks(*reference, expected, p, { 4096 }, generation);

        for (const auto& layout : layouts)
        {
            SCOPED_TRACE(testing::Message() << "first block " << layout[0] << " assist " << p.assistActive);
            auto engine = preparedEngine(44100.0, p);
            Stereo s = input;
            runBlocks(*engine, s, p, layout, generation);
            EXPECT_EQ(s.left, expected.left);
            EXPECT_EQ(s.right, expected.right);
            EXPECT_EQ(0, std::memcmp(engine->heldGain, reference->heldGain, sizeof engine->heldGain));
            EXPECT_EQ(0, std::memcmp(engine->bandSideEnergy, reference->bandSideEnergy, sizeof engine->bandSideEnergy));
            EXPECT_EQ(engine->controlPhase, reference->controlPhase);
        }
    }
}

TEST(WidthChain, MonoBelowFadeIsA20msLinearRampThatStopsAtItsTarget)
{
    EngineParams p = neutralParams();
    p.monoBelow = 120.0;
    auto engine = preparedEngine(48000.0, p);
    ASSERT_EQ(engine->monoBelowOn, 1.0);

    p.monoBelow = 20.0; // the bottom of the range switches it off
    Stereo s = uncorrelatedNoise(2000, 7);
    int samples = 0;
    while (samples < 1500)
    {
        run(*engine, s, p, 100, samples, samples + 100);
        samples += 100;
        EXPECT_GE(engine->monoBelowOn, 0.0);
        EXPECT_NEAR(engine->monoBelowOn, std::max(0.0, 1.0 - samples / 960.0), 1e-12) << samples;
    }
    EXPECT_EQ(engine->monoBelowOn, 0.0);

    p.monoBelow = 21.0;
    run(*engine, s, p, 480, 0, 480);
    EXPECT_NEAR(engine->monoBelowOn, 0.5, 1e-12);
    run(*engine, s, p, 480, 480, 1440);
    EXPECT_EQ(engine->monoBelowOn, 1.0);
}

TEST(WidthChain, MonoBelowFoldsTheLowSideToTheCentre)
{
    struct Case
    {
        double monoBelow, frequency;
        bool passes;
    };
    const Case cases[] { { 400, 40, false }, { 20, 40, true }, { 400, 5000, true }, { 21, 5000, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.monoBelow << " Hz, tone " << c.frequency);
        EngineParams p = neutralParams();
        p.autoMatch = false;
        p.monoBelow = c.monoBelow;
        auto engine = preparedEngine(48000.0, p);
        Stereo s;
        for (int i = 0; i < 48000; ++i)
        {
            const float x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * c.frequency * i / 48000.0));
            s.left.push_back(x);
            s.right.push_back(-x); // pure side
        }
        run(*engine, s, p);
        std::vector<float> side;
        for (int i = 0; i < s.size(); ++i)
            side.push_back(0.5f * (s.left[static_cast<std::size_t>(i)] - s.right[static_cast<std::size_t>(i)]));
        const double ratio = rms(side, 24000, 48000) / (0.5 / std::sqrt(2.0));
        if (c.passes)
            EXPECT_GT(ratio, 0.95);
        else
            EXPECT_LT(ratio, 0.02);
    }
}

TEST(WidthChain, MonoBelowCutoffGlidesOncePerBlockAndRedesignsOnlyOnMovement)
{
    for (int blockSize : { 64, 1 })
    {
        SCOPED_TRACE(blockSize);
        EngineParams p = neutralParams();
        p.monoBelow = 120.0;
        auto engine = preparedEngine(48000.0, p);
        p.monoBelow = 400.0;
        Stereo s = uncorrelatedNoise(48000, 9);
        int redesigns = 0;
        for (int pos = 0; pos < s.size(); pos += blockSize)
        {
            const double cutoffBefore = engine->monoBelowCutoff;
            const Biquad before = engine->monoBelowHighpass;
            run(*engine, s, p, blockSize, pos, pos + blockSize);
            const double cutoff = engine->monoBelowCutoff;
            ASSERT_GE(cutoff, cutoffBefore);
            ASSERT_LE(cutoff, 400.0);
            Biquad design = engine->monoBelowHighpass;
            if (cutoff - cutoffBefore > 0.001)
            {
                ++redesigns;
                design.setHighpass(cutoff, 48000.0);
            }
            else
                design = before;
            ASSERT_EQ(engine->monoBelowHighpass.b0, design.b0) << pos;
            ASSERT_EQ(engine->monoBelowHighpass.a1, design.a1) << pos;
            ASSERT_EQ(engine->monoBelowHighpass.a2, design.a2) << pos;
        }
        EXPECT_GT(redesigns, 10);
        // Large blocks arrive within a hair of the target; single-sample blocks stop
        // redesigning once a step is below 0.001 Hz, short of the target.
        EXPECT_NEAR(engine->monoBelowCutoff, 400.0, 1e-3);
        Biquad at400;
        at400.setHighpass(400.0, 48000.0);
        if (blockSize == 1)
            EXPECT_NE(engine->monoBelowHighpass.a1, at400.a1);
    }
}
