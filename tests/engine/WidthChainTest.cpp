/*
 * Exercises the engine's width chain through the support header's helpers. Each test builds
 * EngineParams, gets a prepared engine at a sample rate, runs noise or tones through run or
 * runBlocks, and checks either the output samples or the state that view() exposes under split,
 * governor and assist. Output comparisons are exact wherever the chain is expected to be
 * deterministic. These include sample-for-sample equality across block layouts and filter
 * coefficients that must match a fresh setHighpass or a fresh prepare.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

using namespace orvane::test;
using kr::stereo::Biquad;

TEST (WidthChain, NeutralSettingsPassTheInputThrough)
{
    // Neutral settings must reproduce the input to within ASSERT_FLOAT_EQ's four-ULP tolerance,
    // whether level matching is on or off.
    for (bool autoMatch : { false, true })
    {
        SCOPED_TRACE (autoMatch);
        EngineParams p = neutralParams();
        p.autoMatch = autoMatch;
        auto engine = preparedEngine (48000.0, p);
        const Stereo input = partlyCorrelatedNoise (20000, 1);
        Stereo s = input;
        run (*engine, s, p, 333);
        for (int i = 0; i < s.size(); ++i)
        {
            ASSERT_FLOAT_EQ (s.left[static_cast<std::size_t> (i)], input.left[static_cast<std::size_t> (i)]) << i;
            ASSERT_FLOAT_EQ (s.right[static_cast<std::size_t> (i)], input.right[static_cast<std::size_t> (i)]) << i;
        }
    }
}

TEST (WidthChain, ZeroWidthInEveryRegionGivesIdenticalChannels)
{
    struct Case
    {
        double width, low, mid, high;
        bool safe;
    };
    // The expected factors elsewhere fit a region factor of (width + trim) / 100 clamped to [0,
    // 2.2]. By that rule every case here lands on 0. For example, width 30 with trims -50, -40 and
    // -30 gives -0.2, -0.1 and 0, each clamped to 0.
    const Case cases[] { { 0, 0, 0, 0, false }, { 0, 0, 0, 0, true }, { 30, -50, -40, -30, true }, { 0, -50, 0, -10, false } };
    for (const auto& c : cases)
    {
        EngineParams p;
        p.width = c.width;
        p.trimLow = c.low;
        p.trimMid = c.mid;
        p.trimHigh = c.high;
        p.safe = c.safe;
        auto engine = preparedEngine (44100.0, p);
        Stereo s = uncorrelatedNoise (30000, 2);
        run (*engine, s, p, 256);
        // Vector equality demands every left sample equal its right sample, so the side signal
        // must be exactly zero.
        EXPECT_EQ (s.left, s.right) << c.width << " " << c.low;
        EXPECT_GT (rms (s.left, 0, s.size()), 0.1); // the mid is still there, level-matched
    }
}

TEST (WidthChain, RegionFactorsClampTo0And2Point2)
{
    EngineParams p;
    p.width = 220.0;
    p.trimLow = -50.0;
    p.trimMid = 0.0;
    p.trimHigh = 50.0;
    auto engine = preparedEngine (48000.0, p);
    // 2.2 - 0.5 is not exactly 1.7 in doubles, so this uses DOUBLE_EQ. The two clamped values must
    // hit the 2.2 limit exactly.
    EXPECT_DOUBLE_EQ (engine->view().split.regionWidth[0], 1.7);
    EXPECT_EQ (engine->view().split.regionWidth[1], 2.2);
    EXPECT_EQ (engine->view().split.regionWidth[2], 2.2);
    p.width = 20.0;
    // Preparing again with width 20 and trimLow -50 gives 0.2 - 0.5, which clamps to 0.
    engine->prepare (48000.0, p);
    EXPECT_EQ (engine->view().split.regionWidth[0], 0.0);
}

TEST (WidthChain, UnitBandGainsLeaveTheWeightedSideUntouched)
{
    // SAFE off: every band target is 1, so the crossover terms vanish and S3 = S2,
    // which the identical pre- and post-gain meter banks make visible bit for bit.
    EngineParams p;
    p.safe = false;
    p.width = 180.0;
    p.trimLow = -30.0;
    p.trimHigh = 20.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = partlyCorrelatedNoise (20000, 4);
    run (*engine, s, p, 100);
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_EQ (engine->view().split.bandGain[b], 1.0);
        // Exact equality of the ten pre- and post-gain meter energies shows that the unit band
        // gains changed nothing.
        EXPECT_EQ (engine->view().governor.postEnergy[b], engine->view().governor.preEnergy[b]) << b;
    }
}

TEST (WidthChain, BlockSizeDoesNotChangeTheOutputOnceSettled)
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

    // The block layouts include single samples, odd sizes on either side of 32, mixed sizes, and
    // one block larger than the 4096 reference blocks.
    const std::vector<std::vector<int>> layouts { { 1 }, { 7 }, { 31, 33 }, { 1, 511, 2, 1024, 5 }, { 8192 } };
    for (const EngineParams& p : { held, assist })
    {
        std::atomic<int> generation { 1 };
        auto reference = preparedEngine (44100.0, p);
        Stereo expected = partlyCorrelatedNoise (44100, 6);
        const Stereo input = expected;
        runBlocks (*reference, expected, p, { 4096 }, generation);

        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (testing::Message() << "first block " << layout[0] << " assist " << p.assistActive);
            auto engine = preparedEngine (44100.0, p);
            Stereo s = input;
            runBlocks (*engine, s, p, layout, generation);
            // The comparison is exact, not approximate: once settled, output may not depend on
            // block boundaries at all.
            EXPECT_EQ (s.left, expected.left);
            EXPECT_EQ (s.right, expected.right);
            // memcmp compares the raw bytes of the arrays, so even a sign-of-zero or NaN-payload
            // difference fails.
            EXPECT_EQ (0, std::memcmp (engine->view().governor.heldGain, reference->view().governor.heldGain, sizeof engine->view().governor.heldGain));
            EXPECT_EQ (0, std::memcmp (engine->view().assist.bandSideEnergy, reference->view().assist.bandSideEnergy, sizeof engine->view().assist.bandSideEnergy));
            EXPECT_EQ (engine->view().split.controlPhase, reference->view().split.controlPhase);
        }
    }
}

TEST (WidthChain, MonoBelowFadeIsA20msLinearRampThatStopsAtItsTarget)
{
    EngineParams p = neutralParams();
    p.monoBelow = 120.0;
    auto engine = preparedEngine (48000.0, p);
    // Preparing at 120 Hz starts the fade fully on, with no ramp in from zero.
    ASSERT_EQ (engine->view().split.monoBelowOn, 1.0);

    p.monoBelow = 20.0; // the bottom of the range switches it off
    Stereo s = uncorrelatedNoise (2000, 7);
    int samples = 0;
    // Fifteen runs of 100 samples carry past the 960 samples (20 ms at 48 kHz) that the ramp
    // lasts. Each step is 100/960 lower, and the ramp must stop at 0 rather than go negative.
    while (samples < 1500)
    {
        run (*engine, s, p, 100, samples, samples + 100);
        samples += 100;
        EXPECT_GE (engine->view().split.monoBelowOn, 0.0);
        EXPECT_NEAR (engine->view().split.monoBelowOn, std::max (0.0, 1.0 - samples / 960.0), 1e-12) << samples;
    }
    EXPECT_EQ (engine->view().split.monoBelowOn, 0.0);

    // 21 Hz is just above the off point, so the fade ramps back up. After 480 samples, half of
    // 960, it should read 0.5.
    p.monoBelow = 21.0;
    run (*engine, s, p, 480, 0, 480);
    EXPECT_NEAR (engine->view().split.monoBelowOn, 0.5, 1e-12);
    // The next 960 samples are far more than the 480 still needed, so the fade must end exactly at
    // 1.0.
    run (*engine, s, p, 480, 480, 1440);
    EXPECT_EQ (engine->view().split.monoBelowOn, 1.0);
}

TEST (WidthChain, MonoBelowFoldsTheLowSideToTheCentre)
{
    struct Case
    {
        double monoBelow, frequency;
        bool passes;
    };
    // A 40 Hz side tone folds under a 400 Hz cutoff. It passes when the feature is off at 20 Hz,
    // and a 5000 Hz tone passes either way.
    const Case cases[] { { 400, 40, false }, { 20, 40, true }, { 400, 5000, true }, { 21, 5000, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.monoBelow << " Hz, tone " << c.frequency);
        EngineParams p = neutralParams();
        p.autoMatch = false;
        p.monoBelow = c.monoBelow;
        auto engine = preparedEngine (48000.0, p);
        Stereo s;
        for (int i = 0; i < 48000; ++i)
        {
            const float x = static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * c.frequency * i / 48000.0));
            s.left.push_back (x);
            // Right = -left makes mid zero, so all of the signal is side.
            s.right.push_back (-x); // pure side
        }
        run (*engine, s, p);
        std::vector<float> side;
        for (int i = 0; i < s.size(); ++i)
            side.push_back (0.5f * (s.left[static_cast<std::size_t> (i)] - s.right[static_cast<std::size_t> (i)]));
        // Side is (L - R) / 2, which is x itself, whose RMS is 0.5 / √2 for a 0.5 sine. The ratio
        // uses only the second half second, after the filter has settled.
        const double ratio = rms (side, 24000, 48000) / (0.5 / std::sqrt (2.0));
        if (c.passes)
            EXPECT_GT (ratio, 0.95);
        else
            EXPECT_LT (ratio, 0.02);
    }
}

namespace
{

bool sameCoefficients (const Biquad& a, const Biquad& b)
{
    // Exact comparison of all five coefficients. The tests need bit-identical designs, not close
    // ones.
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

struct CutoffGlide
{
    double from, to;
};

// One short downward glide, plus sweeps up and down across the whole 20–400 Hz range.
constexpr CutoffGlide cutoffGlides[] { { 120.0, 80.0 }, { 20.0, 400.0 }, { 400.0, 20.0 } };
constexpr double glideRates[] { 44100.0, 48000.0, 96000.0 };

} // namespace

TEST (WidthChain, MonoBelowGlideRedesignsOnlyOnMovementAndLandsExactlyOnItsTarget)
{
    for (double rate : glideRates)
        for (int blockSize : { 1, 64, 512, 4096 })
            for (const auto& glide : cutoffGlides)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize << ", " << glide.from << " -> "
                                                 << glide.to);
                EngineParams p = neutralParams();
                p.monoBelow = glide.from;
                auto engine = preparedEngine (rate, p);
                p.monoBelow = glide.to;
                // The buffers are zero-filled, so the blocks carry silence; the test depends only
                // on the cutoff glide.
                std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left.size());
                const std::atomic<int> generation { 0 };

                // About half a second of blocks, plus one. For example, 48000 Hz in blocks of 4096
                // gives 24000 / 4096 = 5, plus 1, so 6 blocks.
                const int blocks = static_cast<int> (0.5 * rate) / blockSize + 1;
                double designedFor = glide.from;
                int redesigns = 0;
                for (int block = 0; block < blocks; ++block)
                {
                    // The copy taken before processing is how a redesign in this block is
                    // detected.
                    const Biquad before = engine->view().split.monoBelowHighpass;
                    engine->process (left.data(), right.data(), blockSize, p, generation);
                    const double cutoff = engine->view().split.monoBelowCutoff;
                    if (sameCoefficients (engine->view().split.monoBelowHighpass, before))
                    {
                        // A quiet block: close to the last design and not yet landed.
                        ASSERT_LE (std::abs (cutoff - designedFor), 0.001) << block;
                        // An unchanged filter may not sit on the target unless the last design was
                        // already the target, so landing always forces a redesign.
                        ASSERT_TRUE (cutoff != glide.to || designedFor == glide.to) << block;
                        continue;
                    }
                    Biquad atCutoff;
                    atCutoff.setHighpass (cutoff, rate);
                    // A redesign must be exactly setHighpass at the reported cutoff.
                    ASSERT_TRUE (sameCoefficients (engine->view().split.monoBelowHighpass, atCutoff)) << block;
                    // A redesign is allowed only after moving more than 0.001 Hz from the last
                    // design, or on landing exactly on the target.
                    ASSERT_TRUE (std::abs (cutoff - designedFor) > 0.001 || cutoff == glide.to) << block;
                    designedFor = cutoff;
                    ++redesigns;
                }
                EXPECT_GE (redesigns, 2);
                EXPECT_LT (redesigns, blocks) << "the settled filter is not redesigned every block";

                // Settled exactly where a prepare at the target puts it.
                EXPECT_EQ (engine->view().split.monoBelowCutoff, glide.to);
                Biquad direct;
                direct.setHighpass (glide.to, rate);
                EXPECT_TRUE (sameCoefficients (engine->view().split.monoBelowHighpass, direct));
                // A fresh prepare at the target must give the same coefficients the glide landed
                // on.
                const auto prepared = preparedEngine (rate, p);
                EXPECT_TRUE (sameCoefficients (engine->view().split.monoBelowHighpass, prepared->view().split.monoBelowHighpass));
            }
}

TEST (WidthChain, ARenderWhoseMonoBelowMovedConvergesToOnePreparedAtTheTarget)
{
    for (double rate : glideRates)
        for (int blockSize : { 1, 512 })
            for (const auto& glide : cutoffGlides)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize << ", " << glide.from << " -> "
                                                 << glide.to);
                // The level match's one-second average and SAFE's holds keep their own,
                // longer memory of the glide; this is about where MONO BELOW ends up.
                EngineParams p;
                p.autoMatch = false;
                p.safe = false;
                p.monoBelow = glide.from;
                auto moved = preparedEngine (rate, p);
                p.monoBelow = glide.to;
                auto fresh = preparedEngine (rate, p);

                // Music-like noise plus a side tone at the target, where the response
                // is most sensitive to where the cutoff ends up.
                const int length = static_cast<int> (3.0 * rate);
                Stereo input = partlyCorrelatedNoise (length, 31);
                for (int i = 0; i < length; ++i)
                {
                    // Adding the tone to left and subtracting it from right puts it purely on the
                    // side, at the target cutoff.
                    const auto tone = static_cast<float> (0.2 * std::sin (2.0 * std::numbers::pi * glide.to * i / rate));
                    input.left[static_cast<std::size_t> (i)] += tone;
                    input.right[static_cast<std::size_t> (i)] -= tone;
                }
                Stereo a = input, b = input;
                // Both engines get identical input and block sizes; they differ only in the cutoff
                // they were prepared at.
                run (*moved, a, p, blockSize);
                run (*fresh, b, p, blockSize);

                // 13 time constants of the 20 ms glide bring even 380 Hz within 1 mHz:
                // the glide is over after 0.3 s; compare from two seconds later.
                double worst = 0.0;
                for (int i = static_cast<int> (2.3 * rate); i < length; ++i)
                {
                    const auto at = static_cast<std::size_t> (i);
                    worst = std::max ({ worst, std::abs (static_cast<double> (a.left[at]) - b.left[at]),
                        std::abs (static_cast<double> (a.right[at]) - b.right[at]) });
                }
                // The 1e-7 tolerance allows only float-level differences between the glided and
                // the freshly prepared render.
                EXPECT_LT (worst, 1e-7);
            }
}
