/*
 * Checks the engine's output stage: the automatic level match, the audition matrix that routes mid
 * and side to the two outputs, and the ramps that smooth the audition, output gain and match
 * switches. Each test prepares an engine through the support helpers, runs noise through it with
 * run() over a sample range, and then reads the state that view().output exposes. The expected
 * numbers follow from one-pole glides with 5 ms and 20 ms time constants at 48 kHz and a linear 20
 * ms fade.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::test;

TEST (OutputStage, LevelMatchSettlesAtTheInverseSideGain)
{
    // Uncorrelated noise has equal mid and side energy: WIDTH 200 % makes the output
    // energy 5/2 of the input, WIDTH 0 % makes it 1/2.
    struct Case
    {
        // width is in percent; expected is the settled sqrt(inEnergy/outEnergy), e.g. sqrt(2/5) ≈
        // 0.632 for 200 % and sqrt(2) ≈ 1.414 for 0 %.
        double width, expected;
    };
    for (const Case& c : { Case { 200.0, std::sqrt (2.0 / 5.0) }, Case { 0.0, std::sqrt (2.0) } })
    {
        SCOPED_TRACE (c.width);
        EngineParams p = neutralParams();
        auto engine = preparedEngine (48000.0, p);
        const Stereo input = uncorrelatedNoise (48000 * 9, 16);
        Stereo s = input;
        // The first second runs at the neutral width so the match meters settle before the width
        // changes at sample 48000.
        run (*engine, s, p, 512, 0, 48000);
        p.width = c.width;
        run (*engine, s, p, 512, 48000, s.size());
        EXPECT_NEAR (std::sqrt (engine->view().output.inEnergy / engine->view().output.outEnergy), c.expected, 0.03);
        // Levels are taken only over the last second, from 8 s on, when the match has settled;
        // hypot folds both channels into one level.
        const double outLevel = std::hypot (rms (s.left, 48000 * 8, s.size()), rms (s.right, 48000 * 8, s.size()));
        const double inLevel = std::hypot (rms (input.left, 48000 * 8, s.size()), rms (input.right, 48000 * 8, s.size()));
        EXPECT_NEAR (outLevel / inLevel, 1.0, 0.05);
    }
}

TEST (OutputStage, AuditionMatrixPlaysStereoMonoOrDifference)
{
    // Partly correlated noise makes both mid and side nonzero, so each audition mode gives a
    // distinct signal.
    const Stereo input = partlyCorrelatedNoise (4000, 17);
    for (int audition : { 0, 1, 2 })
    {
        SCOPED_TRACE (audition);
        EngineParams p = neutralParams();
        // With the match off, the output is the bare matrix and can be checked sample by sample.
        p.autoMatch = false;
        p.audition = audition;
        auto engine = preparedEngine (48000.0, p);
        Stereo s = input;
        // The audition is set before prepare, so the matrix starts at its target and the output is
        // exact from the first sample.
        run (*engine, s, p);
        for (std::size_t i = 0; i < input.left.size(); ++i)
        {
            const double mid = (static_cast<double> (input.left[i]) + input.right[i]) * 0.5;
            const double side = (static_cast<double> (input.left[i]) - input.right[i]) * 0.5;
            const float expectedLeft = static_cast<float> (audition == 0 ? mid + side : audition == 1 ? mid
                                                                                                      : side);
            const float expectedRight = static_cast<float> (audition == 0 ? mid - side : audition == 1 ? mid
                                                                                                       : side);
            ASSERT_FLOAT_EQ (s.left[i], expectedLeft) << i;
            ASSERT_FLOAT_EQ (s.right[i], expectedRight) << i;
        }
    }
}

TEST (OutputStage, AuditionSwitchCrossFadesOverAbout5ms)
{
    EngineParams p = neutralParams();
    // Prepared at audition 0; switching to 1 afterwards makes the coefficients glide instead of
    // jump.
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 18);
    p.audition = 1;
    run (*engine, s, p, 240, 0, 240); // 5 ms: one time constant
    // A one-pole glide from 1 toward 0 over one time constant leaves e^-1 ≈ 0.368; the right side
    // starts at -1 and so sits at -0.368, while mid stays 1 in both modes.
    EXPECT_NEAR (engine->view().output.auditionSideLeft, std::exp (-1.0), 1e-9);
    EXPECT_NEAR (engine->view().output.auditionSideRight, -std::exp (-1.0), 1e-9);
    EXPECT_EQ (engine->view().output.auditionMid, 1.0);
    // Half a second is far past the glide's snap distance, so the side coefficients land exactly
    // on 0.
    run (*engine, s, p, 240, 240, 24000);
    EXPECT_EQ (engine->view().output.auditionSideLeft, 0.0);
    EXPECT_EQ (engine->view().output.auditionSideRight, 0.0);
}

TEST (OutputStage, OutputGainGlidesWithA20msTimeConstant)
{
    EngineParams p = neutralParams();
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 19);
    p.outputDb = -12.0;
    // -12 dB is a linear gain of about 0.251.
    const double target = std::pow (10.0, -12.0 / 20.0);
    run (*engine, s, p, 960, 0, 960);
    // 960 samples is 20 ms, one time constant: 0.251 + 0.749 × 0.368 ≈ 0.527.
    EXPECT_NEAR (engine->view().output.outputGain, target + (1.0 - target) * std::exp (-1.0), 1e-9);
    run (*engine, s, p, 960, 960, 48000);
    // Exact equality holds because the glide snaps to its target once it is close enough.
    EXPECT_EQ (engine->view().output.outputGain, target);
}

TEST (OutputStage, SwitchingTheMatchOffFadesItOutLinearlyIn20ms)
{
    EngineParams p = neutralParams();
    p.width = 200.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 20);
    // At 200 % width the match is active and away from unity before it is switched off.
    run (*engine, s, p, 512, 0, 24000);
    p.autoMatch = false;
    // 480 samples is half of the 960-sample linear fade, so matchOn goes from 1 to 0.5.
    run (*engine, s, p, 480, 24000, 24480);
    EXPECT_NEAR (engine->view().output.matchOn, 0.5, 1e-12);
    // 490 more samples overrun the remaining 480, and the ramp clamps at exactly 0 instead of
    // overshooting.
    run (*engine, s, p, 490, 24480, 24970);
    EXPECT_EQ (engine->view().output.matchOn, 0.0);
    run (*engine, s, p, 480, 24970, 48000);
    EXPECT_EQ (engine->view().output.matchOn, 0.0);
}
