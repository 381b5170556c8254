/*
 * Pushes the engine and its guarded host through edge cases: digital silence, meters before any
 * audio and after a re-prepare, an engine that was never prepared, hostile sample values at many
 * rates and block sizes, empty blocks, and unusable sample rates. Each test checks only published
 * meters, view() state or the finiteness of the output, so the checks hold whatever the internal
 * processing order is.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane::test;

TEST (Robustness, SilenceInGivesSilenceOutAndNeutralMeters)
{
    // Apart from settings[0], each entry starts from a default EngineParams and changes only the
    // fields set below.
    std::vector<EngineParams> settings (6);
    settings[0] = neutralParams();
    settings[1].width = 220.0;
    settings[2].monoBelow = 400.0;
    settings[2].outputDb = 12.0;
    settings[3].audition = 1;
    settings[4].audition = 2;
    settings[4].width = 0.0;
    settings[5].assistActive = true;
    settings[5].trimHigh = 50.0;
    for (const auto& p : settings)
    {
        auto engine = preparedEngine (48000.0, p);
        Stereo s { std::vector<float> (20000, 0.0f), std::vector<float> (20000, 0.0f) };
        std::atomic<int> generation { 3 };
        runBlocks (*engine, s, p, { 97 }, generation);
        for (int i = 0; i < s.size(); ++i)
        {
            ASSERT_EQ (s.left[static_cast<std::size_t> (i)], 0.0f);
            ASSERT_EQ (s.right[static_cast<std::size_t> (i)], 0.0f);
        }
        for (int b = 0; b < 10; ++b)
        {
            // Silence leaves every band correlated at +1 and unheld, the given width equal to the
            // requested width, and no mono loss.
            EXPECT_EQ (engine->meters.bandCorr[b].load(), 1.0f);
            EXPECT_EQ (engine->meters.bandHeld[b].load(), 1.0f);
        }
        EXPECT_EQ (engine->meters.given.load(), static_cast<float> (p.width));
        EXPECT_EQ (engine->meters.monoLoss.load(), 0.0f);
        EXPECT_EQ (engine->meters.correlation.load(), 1.0f);
    }
}

namespace
{
// Every published meter, in one comparable row.
std::vector<float> metersOf (const ImageEngine& engine)
{
    std::vector<float> row;
    for (int b = 0; b < 10; ++b)
        row.push_back (engine.meters.bandCorr[b].load());
    for (int b = 0; b < 10; ++b)
        row.push_back (engine.meters.bandHeld[b].load());
    row.push_back (engine.meters.correlation.load());
    row.push_back (engine.meters.monoLoss.load());
    row.push_back (engine.meters.given.load());
    return row;
}
} // namespace

TEST (Robustness, BeforeAudioTheMetersReadAsAfterSilence)
{
    // What a stretch of digital silence leaves on the meters: nothing held, every
    // band given as asked, correlations +1, no mono loss.
    auto quiet = preparedEngine (48000.0, EngineParams {});
    Stereo silence { std::vector<float> (48000, 0.0f), std::vector<float> (48000, 0.0f) };
    run (*quiet, silence, EngineParams {});
    const auto afterSilence = metersOf (*quiet);
    // The row is ten band correlations, ten held gains, the overall correlation, the mono loss and
    // the given width, which is 100 under default parameters.
    ASSERT_EQ (afterSilence, std::vector<float> ({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 100 }));

    // A default-constructed engine that has never been prepared or run must already show the
    // after-silence row.
    ImageEngine fresh;
    EXPECT_EQ (metersOf (fresh), afterSilence);

    // Re-prepared after audio that held bands and pulled the correlation down.
    EngineParams wide; // SAFE on
    wide.width = 220.0;
    auto used = preparedEngine (48000.0, wide);
    Stereo s = partlyCorrelatedNoise (48000, 31);
    run (*used, s, wide);
    ASSERT_LT (used->meters.correlation.load(), 0.9f);
    ASSERT_LT (used->meters.bandHeld[5].load(), 0.99f);
    // Preparing again at a new rate must clear the meters left by the wide run.
    used->prepare (44100.0, EngineParams {});
    EXPECT_EQ (metersOf (*used), afterSilence);
}

TEST (Robustness, AFreshEngineMovesNothing)
{
    ImageEngine engine;
    EXPECT_EQ (engine.view().tuning.sampleRate, 48000.0);
    // A paramSmooth of 0 makes every glide step (t - v)·0, so nothing moves toward a new target.
    EXPECT_EQ (engine.view().split.paramSmooth, 0.0);
    EXPECT_EQ (engine.view().governor.windowLength, 4800);

    // Before any prepare nothing glides: a new OUTPUT setting is not reached.
    EngineParams p;
    p.outputDb = -6.0;
    Stereo s = uncorrelatedNoise (512, 25);
    run (engine, s, p);
    EXPECT_EQ (engine.view().output.outputGain, 1.0);
    EXPECT_EQ (engine.view().split.monoBelowCutoff, 120.0);
    for (float x : s.left)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (Robustness, GuardedOutputIsFiniteForAnyInputBlockSizeAndRate)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::min(), 0.0f, 1.0f };
    for (double fs : { 8000.0, 22050.0, 44100.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (fs);
        EngineParams p;
        p.width = 220.0;
        p.monoBelow = 400.0;
        p.outputDb = 12.0;
        GuardedHost host (fs, p);
        Noise noise (static_cast<std::uint64_t> (fs));
        std::uint64_t pick = 1;
        for (int block = 0; block < 40; ++block)
        {
            // A 64-bit linear congruential step; its high bits give block sizes from 0 to 8192
            // inclusive, empty blocks among them.
            pick = pick * 6364136223846793005ull + 1442695040888963407ull;
            const int size = static_cast<int> ((pick >> 33) % 8193); // 0 ... 8192
            FakeBuffer buffer (2, size);
            for (auto& channel : buffer.data)
                for (float& x : channel)
                {
                    pick = pick * 6364136223846793005ull + 1442695040888963407ull;
                    // The top four bits are zero about one time in sixteen, which swaps the noise
                    // for a hostile value.
                    x = (pick >> 60) == 0 ? hostile[(pick >> 40) % std::size (hostile)] : noise.next();
                }
            host.params.audition = block % 3;
            host.params.assistActive = block % 4 == 1;
            // The generation changes every 8 blocks while audition and assist cycle through their
            // modes.
            host.generation.store (block / 8);
            host.processBlock (buffer);
            for (const auto& channel : buffer.data)
                for (float x : channel)
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1000.0f) << "block " << block;
        }
        // The hostile input must have made the guard trip at least once at this rate.
        EXPECT_GT (host.guard.tripCount, 0u);

        // Clean programme afterwards plays normally.
        host.params.audition = 0;
        FakeBuffer clean (2, 4096);
        for (auto& channel : clean.data)
            for (float& x : channel)
                x = 0.5f * noise.next();
        const unsigned long trips = host.guard.tripCount;
        host.processBlock (clean);
        // Clean noise afterwards must not trip the guard and must come out at a normal level, with
        // RMS above 0.05.
        EXPECT_EQ (host.guard.tripCount, trips);
        EXPECT_GT (rms (clean.data[0], 0, 4096), 0.05);
        for (float x : clean.data[1])
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (Robustness, EmptyBlocksChangeNothing)
{
    EngineParams p;
    p.outputDb = -12.0;
    auto engine = preparedEngine (48000.0, EngineParams {});
    std::atomic<int> generation { 0 };
    float l = 0.0f, r = 0.0f;
    // A zero-length block must neither store the new settings nor move the output gain target.
    engine->process (&l, &r, 0, p, generation);
    EXPECT_EQ (engine->view().output.outputGainTarget, 1.0);
    EXPECT_EQ (engine->view().settings.outputDb, 0.0);
}

TEST (Robustness, AnUnusableRateKeepsThePreviousOne)
{
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        auto engine = preparedEngine (44100.0, EngineParams {});
        // A rate that is zero, negative, NaN or infinite is ignored, leaving 44.1 kHz and finite
        // coefficients in place.
        engine->prepare (rate, EngineParams {});
        EXPECT_EQ (engine->view().tuning.sampleRate, 44100.0) << rate;
        EXPECT_TRUE (std::isfinite (engine->view().tuning.crossoverLowpass.b0[4]) && std::isfinite (engine->view().split.paramSmooth));
    }
}
