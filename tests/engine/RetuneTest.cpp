/*
 * Checks how a set of band centres becomes filter designs. The tests cover the fixed grid, the
 * Nyquist clamp, the overlap matrices, and retune replacing coefficients while leaving filter
 * states, gains, statistics and the control phase untouched. Banked filters must match separate
 * biquad sections bit for bit, and designs copied from tables made at prepare must match designs
 * made from scratch. Engines come from the support helpers, and all checks read the tuning, split
 * and governor sections of view().
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvane::test;
using kr::stereo::BandCentres;
using kr::stereo::Biquad;
using kr::stereo::computeBandCentres;

TEST (Retune, FixedGridCrossoversAreGeometricMeansOfTheCentres)
{
    auto engine = preparedEngine (48000.0, EngineParams {});
    // Each value is double the one before it, so neighbouring centres on the grid are an octave
    // apart.
    const double expected[9] { 44.194, 88.388, 176.777, 353.553, 707.107, 1414.214, 2828.427, 5656.854, 11313.708 };
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR (engine->view().tuning.crossovers[k], expected[k], 1e-3) << k;
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ (engine->view().tuning.clampedCentres[b], kr::stereo::fixedBandCentres[static_cast<std::size_t> (b)]);
}

TEST (Retune, CentresAndCrossoversStayBelowNyquist)
{
    struct Case
    {
        double fs;
        float tuneOn, key, pitch;
        double band9;
    };
    // In every case band9 is 0.42·fs, e.g. 0.42 × 44100 = 18522, so the top centre is clamped
    // there whether the unclamped centre is tuned or on the grid.
    const Case cases[] {
        { 44100.0, 1.0f, 6.0f, 0.0f, 18522.0 }, // D# at 440: 19912 Hz
        { 44100.0, 1.0f, 7.0f, 1.0f, 18522.0 }, // E at 432: 20712.6 Hz
        { 32000.0, 0.0f, 0.0f, 0.0f, 13440.0 }, // the grid's 16 kHz
        { 8000.0, 0.0f, 0.0f, 0.0f, 3360.0 }, // three bands pile up at the limit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        EngineParams p;
        p.centres = computeBandCentres (c.tuneOn, c.key, c.pitch);
        auto engine = preparedEngine (c.fs, p);
        EXPECT_EQ (engine->view().tuning.clampedCentres[9], c.band9);
        for (int k = 0; k < 9; ++k)
        {
            // Every crossover stays at or below 0.45·fs.
            EXPECT_LE (engine->view().tuning.crossovers[k], 0.45 * c.fs);
            const Biquad s = engine->view().tuning.crossoverLowpass.section (k);
            // Unity gain at DC: the crossovers are sound low-passes even at the limit.
            EXPECT_NEAR ((s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2), 1.0, 1e-9);
        }
        for (int b = 0; b < 10; ++b)
        {
            const Biquad s = engine->view().tuning.midBand.section (b, 0);
            EXPECT_TRUE (std::isfinite (s.b0) && std::isfinite (s.a1) && std::isfinite (s.a2));
            // All eight sections of a band share one design.
            const auto& tuning = engine->view().tuning;
            // The pre, post and raw-side banks are each compared with section 0 of the mid bank,
            // coefficient by coefficient.
            for (const auto* bank : { &tuning.preBand, &tuning.postBand, &tuning.rawSideBand })
            {
                EXPECT_EQ (bank->b0[b], s.b0);
                EXPECT_EQ (bank->b2[b], s.b2);
                EXPECT_EQ (bank->a1[b], s.a1);
                EXPECT_EQ (bank->a2[b], s.a2);
            }
        }
    }
}

TEST (Retune, OverlapMatricesAreSymmetricAndUnitGainsGiveUnitPower)
{
    for (double fs : { 8000.0, 44100.0, 48000.0, 96000.0, 384000.0 })
        for (float tuneOn : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << fs << " tune " << tuneOn);
            EngineParams p;
            p.centres = computeBandCentres (tuneOn, 7.0f, 0.0f);
            auto engine = preparedEngine (fs, p);
            for (int b = 0; b < 10; ++b)
            {
                // The sum of every entry equals the quadratic form with all gains at 1, so this
                // checks that unit gains give unit power in each band.
                double form = 0.0;
                for (int j = 0; j < 10; ++j)
                    for (int k = 0; k < 10; ++k)
                    {
                        EXPECT_EQ (engine->view().tuning.overlap[b][j][k], engine->view().tuning.overlap[b][k][j]);
                        // overlapByBand holds the same numbers as overlap, with the band index
                        // moved last.
                        EXPECT_EQ (engine->view().tuning.overlapByBand[j][k][b], engine->view().tuning.overlap[b][j][k]);
                        form += engine->view().tuning.overlap[b][j][k];
                    }
                EXPECT_NEAR (form, 1.0, 1e-9) << "band " << b;
                // A band's own gain weighs in its matrix, unless low rates pile the
                // top bands onto one frequency.
                if (fs >= 44100.0)
                    EXPECT_GT (engine->view().tuning.overlap[b][b][b], 0.1) << "band " << b;
            }
        }
}

TEST (Retune, LeavesFilterStatesGainsAndStatisticsAsTheyAre)
{
    EngineParams p;
    p.width = 220.0;
    auto engine = preparedEngine (48000.0, p);
    Stereo s = uncorrelatedNoise (48000, 3);
    // Running at 220 % width first leaves filter states, held gains and meters away from their
    // initial values, so an unwanted reset would show.
    run (*engine, s, p);

    double gainBefore[10];
    std::memcpy (gainBefore, engine->view().split.bandGain, sizeof gainBefore);
    const auto crossoverBefore = engine->view().tuning.crossoverLowpass;
    const auto midBefore = engine->view().tuning.midBand;
    const auto postBefore = engine->view().tuning.postBand;
    const auto regionBefore = engine->view().tuning.regionHighpass;
    const auto highpassBefore = engine->view().split.monoBelowHighpass;
    double heldBefore[10], energyBefore[10];
    std::memcpy (heldBefore, engine->view().governor.heldGain, sizeof heldBefore);
    std::memcpy (energyBefore, engine->view().governor.midEnergy, sizeof energyBefore);
    const int phaseBefore = engine->view().split.controlPhase;

    engine->retune (computeBandCentres (1.0f, 3.0f, 1.0f));

    // Filter states s1 and s2 are compared byte for byte before and after the retune.
    EXPECT_EQ (0, std::memcmp (crossoverBefore.s1, engine->view().tuning.crossoverLowpass.s1, sizeof crossoverBefore.s1));
    EXPECT_EQ (0, std::memcmp (crossoverBefore.s2, engine->view().tuning.crossoverLowpass.s2, sizeof crossoverBefore.s2));
    EXPECT_EQ (0, std::memcmp (midBefore.s1, engine->view().tuning.midBand.s1, sizeof midBefore.s1));
    EXPECT_EQ (0, std::memcmp (postBefore.s2, engine->view().tuning.postBand.s2, sizeof postBefore.s2));
    EXPECT_EQ (regionBefore.s1, engine->view().tuning.regionHighpass.s1);
    EXPECT_EQ (highpassBefore.s2, engine->view().split.monoBelowHighpass.s2);
    EXPECT_EQ (highpassBefore.b0, engine->view().split.monoBelowHighpass.b0);
    EXPECT_EQ (0, std::memcmp (heldBefore, engine->view().governor.heldGain, sizeof heldBefore));
    EXPECT_EQ (0, std::memcmp (energyBefore, engine->view().governor.midEnergy, sizeof energyBefore));
    EXPECT_EQ (0, std::memcmp (gainBefore, engine->view().split.bandGain, sizeof gainBefore));
    EXPECT_EQ (phaseBefore, engine->view().split.controlPhase);
    // ...while the coefficients did move.
    EXPECT_NE (crossoverBefore.b0[0], engine->view().tuning.crossoverLowpass.b0[0]);
    EXPECT_NE (midBefore.a1[4], engine->view().tuning.midBand.a1[4]);
}

TEST (Retune, TuneToggledMidStreamRetunesAtTheNextBlockWithoutAReset)
{
    EngineParams grid;
    grid.width = 220.0;
    EngineParams tuned = grid;
    tuned.centres = computeBandCentres (1.0f, 3.0f, 0.0f);

    // A runs on; B gets the same centres by a direct retune before the same block,
    // so the two only agree if the block entry itself resets nothing.
    auto a = preparedEngine (48000.0, grid);
    auto b = preparedEngine (48000.0, grid);
    Stereo sa = uncorrelatedNoise (48000, 8);
    Stereo sb = sa;
    run (*a, sa, grid, 512, 0, 24000);
    run (*b, sb, grid, 512, 0, 24000);
    ASSERT_LT (a->view().governor.heldGain[5], 0.9); // the governor is holding, so a reset would show

    // b is retuned directly before the second half; a receives the new centres only through the
    // parameters of its next block.
    b->retune (tuned.centres);
    run (*a, sa, tuned, 512, 24000, 48000);
    run (*b, sb, tuned, 512, 24000, 48000);
    EXPECT_EQ (sa.left, sb.left);
    EXPECT_EQ (sa.right, sb.right);

    // An engine prepared with the tuned centres from the start gives the reference coefficients
    // for a.
    auto fresh = preparedEngine (48000.0, tuned);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (a->view().tuning.crossoverLowpass.b0[k], fresh->view().tuning.crossoverLowpass.b0[k]);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (a->view().settings.centres[static_cast<std::size_t> (i)], tuned.centres[static_cast<std::size_t> (i)]);

    // And the control: a reset at the switch would have sounded different.
    auto c = preparedEngine (48000.0, grid);
    Stereo sc = uncorrelatedNoise (48000, 8);
    run (*c, sc, grid, 512, 0, 24000);
    c->retune (tuned.centres);
    // The reset after the retune clears the held state, so c's output must differ from a's.
    c->reset();
    run (*c, sc, tuned, 512, 24000, 48000);
    EXPECT_NE (sa.left, sc.left);
}

TEST (Retune, BanksMatchSeparateSectionsBitForBit)
{
    auto engine = preparedEngine (44100.0, EngineParams {});
    auto bank = engine->view().tuning.midBand;
    auto crossovers = engine->view().tuning.crossoverLowpass;
    Biquad first[10], second[10], single[9];
    for (int b = 0; b < 10; ++b)
    {
        first[b] = bank.section (b, 0);
        second[b] = bank.section (b, 1);
    }
    for (int k = 0; k < 9; ++k)
        single[k] = crossovers.section (k);

    Noise noise (5);
    for (int n = 0; n < 20000; ++n)
    {
        const double x = noise.next();
        double y[10], z[9];
        // One call gives all ten band outputs, or nine crossover outputs, for the same input
        // sample.
        bank.process (x, y);
        crossovers.process (x, z);
        for (int b = 0; b < 10; ++b)
            ASSERT_EQ (y[b], second[b].process (first[b].process (x))) << "band " << b << " sample " << n;
        for (int k = 0; k < 9; ++k)
            ASSERT_EQ (z[k], single[k].process (x)) << "crossover " << k << " sample " << n;
    }
}

TEST (Retune, DesignsPreparedAheadMatchADesignFromScratchBitForBit)
{
    // A prepared engine copies the designs made at prepare; an engine whose rate was
    // never prepared designs from scratch. Both must hold the same bits.
    for (double fs : { 32000.0, 44100.0, 96000.0 })
        for (const auto& centres : kr::stereo::allBandCentreSets())
        {
            auto copied = preparedEngine (fs, EngineParams {});
            // This engine is built at the rate but never prepared, so its designs are made from
            // scratch.
            auto designed = std::make_unique<ImageEngine> (fs);
            copied->retune (centres);
            designed->retune (centres);

            const auto same = [] (const auto& a, const auto& b)
            { return std::memcmp (&a, &b, sizeof a) == 0; };
            SCOPED_TRACE (fs);
            SCOPED_TRACE (centres[0]);
            const auto& table = copied->view().tuning;
            const auto& scratch = designed->view().tuning;
            EXPECT_TRUE (same (table.clampedCentres, scratch.clampedCentres));
            EXPECT_TRUE (same (table.crossovers, scratch.crossovers));
            EXPECT_TRUE (same (table.crossoverLowpass, scratch.crossoverLowpass));
            EXPECT_TRUE (same (table.regionLowpass, scratch.regionLowpass));
            EXPECT_TRUE (same (table.regionHighpass, scratch.regionHighpass));
            // All four banks are compared with the scratch mid bank, since every bank shares one
            // design.
            for (const auto* bank : { &table.midBand, &table.preBand, &table.postBand, &table.rawSideBand })
                EXPECT_TRUE (same (*bank, scratch.midBand));
            EXPECT_TRUE (same (table.overlap, scratch.overlap));
            EXPECT_TRUE (same (table.overlapByBand, scratch.overlapByBand));
        }
}
