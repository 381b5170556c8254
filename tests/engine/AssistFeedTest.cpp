/*
 * Tests the assist feed, which keeps per-band mid and side energy sums while assistActive is set,
 * restarts them when the shared generation counter changes, and publishes copies of them. Each
 * test drives prepared engines through runBlocks with an atomic generation and checks
 * view().assist against publishedMidEnergy and publishedSideEnergy.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvane::test;

TEST (AssistFeed, BandEnergiesMeasureTheInputWhateverWidthTrimsAndSafeDo)
{
    EngineParams wide;
    wide.width = 220.0;
    wide.trimLow = 40.0;
    wide.monoBelow = 300.0;
    wide.assistActive = true;
    // narrow starts as a copy of wide, so assistActive stays true and only width, trims, safe and
    // monoBelow differ.
    EngineParams narrow = wide;
    narrow.width = 0.0;
    narrow.trimLow = -50.0;
    narrow.safe = false;
    narrow.monoBelow = 20.0;

    std::atomic<int> generation { 1 };
    auto a = preparedEngine (48000.0, wide);
    auto b = preparedEngine (48000.0, narrow);
    Stereo sa = partlyCorrelatedNoise (24000, 21);
    Stereo sb = sa;
    runBlocks (*a, sa, wide, { 300 }, generation);
    runBlocks (*b, sb, narrow, { 300 }, generation);
    // memcmp requires bit-identical sums, so the energies must come from the input, not from the
    // processed output.
    EXPECT_EQ (0, std::memcmp (a->view().assist.bandMidEnergy, b->view().assist.bandMidEnergy, sizeof a->view().assist.bandMidEnergy));
    EXPECT_EQ (0, std::memcmp (a->view().assist.bandSideEnergy, b->view().assist.bandSideEnergy, sizeof a->view().assist.bandSideEnergy));
    // The outputs do differ, which shows the settings reached the audio while the sums stayed
    // unchanged.
    EXPECT_NE (sa.left, sb.left);
    for (int band = 0; band < 10; ++band)
    {
        EXPECT_GT (a->view().assist.bandSideEnergy[band], 0.0);
        EXPECT_EQ (a->publishedMidEnergy (band), a->view().assist.bandMidEnergy[band]);
        EXPECT_EQ (a->publishedSideEnergy (band), a->view().assist.bandSideEnergy[band]);
    }
}

TEST (AssistFeed, ANewGenerationRestartsTheSumsAtTheFirstBlockThatSeesIt)
{
    EngineParams p;
    p.assistActive = true;
    std::atomic<int> generation { 1 };
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 22);
    // Only samples 0 to 24000 of the 48000 are run, so this run is left unfinished.
    runBlocks (*engine, s, p, { 512 }, generation, 0, 24000);
    double midBefore[10];
    std::memcpy (midBefore, engine->view().assist.bandMidEnergy, sizeof midBefore);

    // The first run never ended; the second starts anyway.
    generation.store (2, std::memory_order_release);
    runBlocks (*engine, s, p, { 256 }, generation, 24000, 24256);
    EXPECT_EQ (engine->view().assist.seenGeneration, 2);

    // The raw-side filters restart from rest, so the side sums equal those of an
    // engine that only ever heard this block.
    auto fresh = preparedEngine (48000.0, p);
    // Seed 22 regenerates the same noise, so samples 24000 to 24256 match the engine's block.
    Stereo block = uncorrelatedNoise (48000, 22);
    runBlocks (*fresh, block, p, { 256 }, generation, 24000, 24256);
    EXPECT_EQ (0, std::memcmp (engine->view().assist.bandSideEnergy, fresh->view().assist.bandSideEnergy, sizeof fresh->view().assist.bandSideEnergy));
    for (int band = 0; band < 10; ++band)
    {
        // The 256-sample mid sums must fall below the 24000-sample ones, which shows the mid sums
        // also restarted.
        EXPECT_LT (engine->view().assist.bandMidEnergy[band], midBefore[band]) << band;
        EXPECT_EQ (engine->publishedSideEnergy (band), fresh->view().assist.bandSideEnergy[band]);
    }
}

TEST (AssistFeed, SumsAndCopiesStandStillOutsideARunAndSurviveAReset)
{
    EngineParams p;
    std::atomic<int> generation { 1 };
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 23);

    // With assistActive left at its default, the sums must stay at zero.
    runBlocks (*engine, s, p, { 512 }, generation, 0, 4096);
    for (int band = 0; band < 10; ++band)
    {
        EXPECT_EQ (engine->view().assist.bandMidEnergy[band], 0.0);
        EXPECT_EQ (engine->publishedMidEnergy (band), 0.0);
    }

    p.assistActive = true;
    runBlocks (*engine, s, p, { 512 }, generation, 4096, 24000);
    double mid[10], side[10];
    for (int band = 0; band < 10; ++band)
    {
        mid[band] = engine->publishedMidEnergy (band);
        side[band] = engine->publishedSideEnergy (band);
        EXPECT_GT (mid[band], 0.0);
    }

    // Assist turns off after an active run. The reset and prepare that follow must leave both the
    // published values and the view sums at their last active values.
    p.assistActive = false;
    runBlocks (*engine, s, p, { 512 }, generation, 24000, 48000);
    engine->reset();
    engine->prepare (48000.0, p);
    for (int band = 0; band < 10; ++band)
    {
        EXPECT_EQ (engine->publishedMidEnergy (band), mid[band]);
        EXPECT_EQ (engine->publishedSideEnergy (band), side[band]);
        EXPECT_EQ (engine->view().assist.bandMidEnergy[band], mid[band]);
    }
}
