// The engine runs its bands side by side and its chain in stages; this test holds it
// to a plain sample-by-sample, band-by-band rendering of the same chain, bit for bit.
// Coefficients come from the engine (retune is covered elsewhere); everything that
// moves per sample or per block is recomputed here in the obvious order.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::test;
using kr::stereo::Biquad;

namespace
{

// Steps v linearly toward t by at most step and clamps at t, so a ramp ends exactly on its target;
// e.g. v 0.9, t 1, step 0.25 gives 1.
double toward (double v, double t, double step) { return v < t ? std::min (v + step, t) : v > t ? std::max (v - step, t)
                                                                                                : v; }
// One-pole step by the fraction c, snapping to t once within 1e-9; e.g. v 0, t 1, c 0.5 gives 0.5.
double glide (double v, double t, double c)
{
    v += (t - v) * c;
    return std::abs (t - v) < 1e-9 ? t : v;
}

// A reference rendering of the chain that holds its own copies of the engine's filter sections and
// its starting ramp values, and runs every stage per sample in one fixed order so its output can
// be compared bit for bit.
struct PlainChain
{
    // It takes coefficients, filter states and ramp positions from the view, so it must be built
    // right after prepare and before the engine processes any audio.
    explicit PlainChain (const ImageEngine& engine)
        : e (engine.view())
    {
        hp = e.split.monoBelowHighpass;
        regionLp = e.tuning.regionLowpass;
        regionHp = e.tuning.regionHighpass;
        for (int k = 0; k < 9; ++k)
            xo[k] = e.tuning.crossoverLowpass.section (k);
        for (int b = 0; b < 10; ++b)
            for (int st = 0; st < 2; ++st)
            {
                mid[b][st] = e.tuning.midBand.section (b, st);
                pre[b][st] = e.tuning.preBand.section (b, st);
                post[b][st] = e.tuning.postBand.section (b, st);
                raw[b][st] = e.tuning.rawSideBand.section (b, st);
            }
        // cutoff and designed start equal, so the high-pass is not redesigned until the target
        // moves.
        cutoff = designed = e.split.monoBelowCutoff;
        mbOn = e.split.monoBelowOn;
        for (int r = 0; r < 3; ++r)
            w[r] = e.split.regionWidth[r];
        outGain = e.output.outputGain;
        matchOn = e.output.matchOn;
        aMid = e.output.auditionMid;
        aL = e.output.auditionSideLeft;
        aR = e.output.auditionSideRight;
    }

    // A band filter is two cascaded sections: s[0] first, then s[1].
    static double band (Biquad (&s)[2], double x) { return s[1].process (s[0].process (x)); }

    // Computes ten band gains once per control period. With SAFE on and assist off, the wanted
    // gain is sqrt(midE/preE) capped at 1, which pulls a band down only where its side energy
    // exceeds its mid energy; heldGain follows with the attack coefficient when falling and the
    // release coefficient when rising.
    void governor (double* out)
    {
        const bool active = p.safe && ! p.assistActive;
        double t[10];
        bool held = false;
        for (int b = 0; b < 10; ++b)
        {
            double a = 1.0;
            if (active && preE[b] > 0.0 && midE[b] + preE[b] > 1e-12)
                a = std::min (std::sqrt (midE[b] / preE[b]), 1.0);
            heldGain[b] += (a - heldGain[b]) * (a < heldGain[b] ? e.governor.attackCoeff : e.governor.releaseCoeff);
            // Snaps a nearly released gain to exactly 1 so the band stops counting as held.
            if (std::abs (1.0 - heldGain[b]) < 1e-6 && a >= 1.0)
                heldGain[b] = 1.0;
            held = held || heldGain[b] < 1.0;
            // The per-sample ratio is clamped to 0.5..2 and the accumulated log to log 0.8..log
            // 1.3, so exp(trim) stays between 0.8 and 1.3; trim only adapts while a band is held
            // below 0.99 and otherwise decays toward 0.
            if (heldGain[b] < 0.99 && midE[b] > 1e-12 && postE[b] > 1e-12)
                trim[b] = std::clamp (trim[b] + e.governor.trimCoeff * std::log (std::clamp (std::sqrt (midE[b] / postE[b]), 0.5, 2.0)),
                    std::log (0.8), std::log (1.3));
            else
                trim[b] = trim[b] - trim[b] * e.governor.trimCoeff;
            t[b] = std::min (std::exp (trim[b]) * heldGain[b], 1.0);
        }
        // When no band is held, every gain is 1 and the overlap correction is skipped.
        for (int b = 0; b < 10; ++b)
            out[b] = held ? t[b] : 1.0;
        if (! held)
            return;
        // Three fixed passes rescale each gain by t[b]/sqrt(q), where q is the power that band b
        // receives through its overlap matrix given the current gains. With all gains at 1, q is
        // 1, because each matrix sums to 1, so the pass gives t[b].
        for (int pass = 0; pass < 3; ++pass)
        {
            double next[10];
            for (int b = 0; b < 10; ++b)
            {
                double q = 0.0;
                for (int j = 0; j < 10; ++j)
                {
                    double row = 0.0;
                    for (int k = 0; k < 10; ++k)
                        row += e.tuning.overlap[b][j][k] * out[k];
                    q += out[j] * row;
                }
                // The 1e-12 floor avoids dividing by zero, and the clamp keeps every gain in [0,
                // 1].
                next[b] = std::clamp (out[b] * t[b] / std::sqrt (std::max (q, 1e-12)), 0.0, 1.0);
            }
            std::copy (next, next + 10, out);
        }
    }

    // Processes n samples in place: targets are worked out once per block, and then every stage
    // advances sample by sample.
    void block (float* left, float* right, int n, const EngineParams& params)
    {
        p = params;
        // Each region's width is the global width plus its trim, clamped to 0..220 % and scaled to
        // a factor; width 160 with trimLow -25 gives 1.35.
        double regionTarget[3] { std::clamp (p.width + p.trimLow, 0.0, 220.0) / 100.0,
            std::clamp (p.width + p.trimMid, 0.0, 220.0) / 100.0,
            std::clamp (p.width + p.trimHigh, 0.0, 220.0) / 100.0 };
        // A monoBelow of 20 Hz, the lowest allowed cutoff, means the mono-below stage is off.
        const double mbTarget = p.monoBelow > 20.5 ? 1.0 : 0.0;
        const double cutoffTarget = std::clamp (p.monoBelow, 20.0, 400.0);
        const double gainTarget = std::pow (10.0, p.outputDb / 20.0);
        const double matchTarget = p.autoMatch ? 1.0 : 0.0;
        // Audition targets: mode 0 gives mid 1, L 1, R -1 (stereo); mode 1 gives mid 1 with no
        // side; mode 2 gives mid 0 with side on both outputs.
        const double aMidT = p.audition == 2 ? 0.0 : 1.0;
        const double aLT = p.audition == 1 ? 0.0 : 1.0;
        const double aRT = p.audition == 0 ? -1.0 : p.audition == 1 ? 0.0
                                                                    : 1.0;

        // Applies n one-pole steps in closed form, 1 - (1 - c)^n, once per block, then snaps
        // within 0.001 Hz.
        cutoff = cutoff + (cutoffTarget - cutoff) * (1.0 - std::pow (1.0 - e.split.paramSmooth, n));
        if (std::abs (cutoffTarget - cutoff) <= 0.001)
            cutoff = cutoffTarget;
        // The high-pass is redesigned only after a move of more than 0.001 Hz or on landing at the
        // target; the 0.45·fs cap keeps it below Nyquist.
        if (cutoff != designed && (cutoff == cutoffTarget || std::abs (cutoff - designed) > 0.001))
        {
            hp.setHighpass (std::min (cutoff, 0.45 * e.tuning.sampleRate), e.tuning.sampleRate);
            designed = cutoff;
        }

        for (int i = 0; i < n; ++i)
        {
            // Every 32 samples the governor runs, and each band gain then ramps linearly from the
            // old target to the new one over 32 samples. phase carries over between blocks, so a
            // control period can span block boundaries.
            if (phase == 0)
            {
                double g[10];
                governor (g);
                for (int b = 0; b < 10; ++b)
                {
                    gain[b] = gainTarget_[b];
                    step[b] = (g[b] - gainTarget_[b]) / 32.0;
                    gainTarget_[b] = g[b];
                }
            }
            phase = (phase + 1) % 32;
            mbOn = toward (mbOn, mbTarget, e.split.rampStep);
            const double xL = left[i], xR = right[i];
            const double M = (xL + xR) * 0.5, S = (xL - xR) * 0.5;
            // The high-pass runs even while mono-below is off, so its state stays current; mbOn
            // crossfades between S and its high-passed version.
            const double h = hp.process (S);
            const double S1 = S + (h - S) * mbOn;
            for (int r = 0; r < 3; ++r)
                w[r] = glide (w[r], regionTarget[r], e.split.paramSmooth);
            const double lo = regionLp.process (S1);
            const double hi = regionHp.process (S1);
            // S2 = w1·S1 + (w0-w1)·lo + (w2-w1)·hi; when all three widths are equal this reduces
            // to w·S1.
            const double S2 = w[1] * S1 + (w[0] - w[1]) * lo + (w[2] - w[1]) * hi;
            // A telescoping sum over the crossover low-passes applies a different gain per band;
            // with every gain equal to g it reduces to g·S2.
            double S3 = gain[9] * S2;
            for (int k = 0; k < 9; ++k)
                S3 += (gain[k] - gain[k + 1]) * xo[k].process (S2);
            // The step is added after the sample, so the first sample of a period uses exactly the
            // previous target.
            for (int b = 0; b < 10; ++b)
                gain[b] += step[b];
            for (int b = 0; b < 10; ++b)
            {
                const double m = band (mid[b], M), pp = band (pre[b], S2), q = band (post[b], S3);
                // One-pole band meters of mid, side before the governor and side after it, plus
                // the mid/post cross term; the raw sums grow only while assist is active.
                midE[b] += e.governor.meterCoeff * (m * m - midE[b]);
                preE[b] += e.governor.meterCoeff * (pp * pp - preE[b]);
                postE[b] += e.governor.meterCoeff * (q * q - postE[b]);
                cross[b] += e.governor.meterCoeff * (m * q - cross[b]);
                if (p.assistActive)
                {
                    const double r = band (raw[b], S);
                    sumMid[b] += m * m;
                    sumSide[b] += r * r;
                }
            }
            // Mid passes through unchanged, so the energies differ only in their side term. match
            // is sqrt(in/out) clamped to the engine's limits, and stays 1 while either energy is
            // near zero.
            inE += e.output.matchCoeff * (M * M + S * S - inE);
            outE += e.output.matchCoeff * (M * M + S3 * S3 - outE);
            double match = 1.0;
            if (outE > 1e-14 && inE > 1e-14)
                match = std::clamp (std::sqrt (inE / outE), e.output.matchMin, e.output.matchMax);
            matchOn = toward (matchOn, matchTarget, e.split.rampStep);
            outGain = glide (outGain, gainTarget, e.split.paramSmooth);
            // The match is blended in by matchOn; e.g. match 0.8 with matchOn 0.5 gives 0.9 ×
            // outGain.
            const double g = ((match - 1.0) * matchOn + 1.0) * outGain;
            aMid = glide (aMid, aMidT, e.output.auditionCoeff);
            aL = glide (aL, aLT, e.output.auditionCoeff);
            aR = glide (aR, aRT, e.output.auditionCoeff);
            left[i] = static_cast<float> (g * (S3 * aL + M * aMid));
            right[i] = static_cast<float> (g * (S3 * aR + M * aMid));
        }
    }

    const ImageEngine::View e;
    EngineParams p;
    Biquad hp, regionLp, regionHp, xo[9], mid[10][2], pre[10][2], post[10][2], raw[10][2];
    double cutoff, designed, mbOn, w[3], outGain, matchOn, aMid, aL, aR;
    // All band gains start at unity, the neutral setting, with no step pending.
    double gain[10] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, gainTarget_[10] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, step[10] {};
    double heldGain[10] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, trim[10] {};
    double midE[10] {}, preE[10] {}, postE[10] {}, cross[10] {}, sumMid[10] {}, sumSide[10] {};
    double inE = 0, outE = 0;
    // Phase 0 makes the governor run on the very first sample.
    int phase = 0;
};

} // namespace

TEST (ReferenceChain, EngineMatchesThePlainSampleBySampleChainBitForBit)
{
    EngineParams start;
    start.width = 160.0;
    start.trimLow = -25.0;
    start.trimHigh = 40.0;
    // start.trimLow -25 and trimHigh 40 make the three region widths differ, so the region split
    // is exercised from the start.
    start.assistActive = true; // seenGeneration 0 equals the generation below: sums start at 0
    auto engine = preparedEngine (44100.0, start);
    PlainChain plain (*engine);

    Stereo a = partlyCorrelatedNoise (44100 * 3, 27);
    Stereo b = a;
    // The generation stays 0 for the whole run, so the engine never clears its assist sums.
    const std::atomic<int> generation { 0 };
    Noise sizes (28);
    int pos = 0;
    // Block sizes come from a seeded noise source, so control periods straddle block edges
    // irregularly; the last block is cut to the samples that remain.
    for (int blockIndex = 0; pos < a.size(); ++blockIndex)
    {
        EngineParams p = start;
        // Moves everything that glides, fades or is held, a stretch at a time.
        if (blockIndex > 40)
            p.width = 220.0;
        if (blockIndex > 90)
            p.monoBelow = 320.0;
        if (blockIndex > 130)
            p.audition = 1 + blockIndex % 2;
        if (blockIndex > 160)
            p.assistActive = false, p.autoMatch = false, p.outputDb = -7.0;
        if (blockIndex > 200)
            p.safe = false, p.monoBelow = 20.0, p.audition = 0;
        const int n = std::min (1 + static_cast<int> ((sizes.next() + 1.0f) * 400.0f), a.size() - pos);
        engine->process (a.left.data() + pos, a.right.data() + pos, n, p, generation);
        plain.block (b.left.data() + pos, b.right.data() + pos, n, p);
        pos += n;
    }
    // Every output sample must match exactly, not just within a tolerance.
    for (int i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ (a.left[static_cast<std::size_t> (i)], b.left[static_cast<std::size_t> (i)]) << "sample " << i;
        ASSERT_EQ (a.right[static_cast<std::size_t> (i)], b.right[static_cast<std::size_t> (i)]) << "sample " << i;
    }
    // The final governor and assist state must also agree exactly, not just the audio.
    for (int band = 0; band < 10; ++band)
    {
        EXPECT_EQ (engine->view().governor.heldGain[band], plain.heldGain[band]);
        EXPECT_EQ (engine->view().governor.trimLog[band], plain.trim[band]);
        EXPECT_EQ (engine->view().governor.midPostCross[band], plain.cross[band]);
        EXPECT_EQ (engine->view().assist.bandSideEnergy[band], plain.sumSide[band]);
        EXPECT_EQ (engine->view().assist.bandMidEnergy[band], plain.sumMid[band]);
    }
}
