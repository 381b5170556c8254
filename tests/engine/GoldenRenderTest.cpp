// Guards the engine's output against any change at all: a fixed set of renders is
// hashed and compared with a committed table. Work on speed must leave every digest
// unchanged; a deliberate change of the sound is re-baselined on purpose with
// ORVANE_REBASELINE=1 or ORVANE_REBASELINE=<group> (e.g. mono-below-moves), see
// tests/support/GoldenTable.h. The digests hold for one platform and its maths
// library. Every render runs on each vector path the processor supports, and each
// must match the table.

#include "EngineTestSupport.h"
#include "GoldenTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace orvane::test;
using kr::stereo::computeBandCentres;

namespace
{

struct RenderCase
{
    const char* group;
    const char* name;
    double sampleRate;
    std::vector<int> blockSizes;
    int numSamples;
    bool correlated; // partly correlated mix, else independent noise
    std::function<EngineParams (int block)> settings; // the snapshot of each block
    std::function<int (int block)> generation = [] (int)
    { return 0; };
};

// The output samples and, after every block, what the meters and the ASSIST feed publish.
std::string render (const RenderCase& c)
{
    Stereo s = c.correlated ? partlyCorrelatedNoise (c.numSamples, 14) : uncorrelatedNoise (c.numSamples, 14);
    auto engine = preparedEngine (c.sampleRate, c.settings (0));
    std::atomic<int> generation { 0 };
    Digest digest;
    std::size_t next = 0;
    for (int pos = 0, block = 0; pos < s.size(); ++block)
    {
        const int n = std::min (c.blockSizes[next++ % c.blockSizes.size()], s.size() - pos);
        const EngineParams p = c.settings (block);
        generation.store (c.generation (block), std::memory_order_release);
        engine->process (s.left.data() + pos, s.right.data() + pos, n, p, generation);
        digest.add (s.left.data() + pos, sizeof (float) * static_cast<std::size_t> (n));
        digest.add (s.right.data() + pos, sizeof (float) * static_cast<std::size_t> (n));

        const auto& m = engine->meters;
        for (int b = 0; b < ImageEngine::numBands; ++b)
        {
            digest.add (m.bandCorr[b].load());
            digest.add (m.bandHeld[b].load());
            digest.add (engine->publishedMidEnergy (b));
            digest.add (engine->publishedSideEnergy (b));
        }
        digest.add (m.correlation.load());
        digest.add (m.monoLoss.load());
        digest.add (m.given.load());
        pos += n;
    }
    return digest.hex();
}

EngineParams defaults() { return EngineParams {}; }

EngineParams wideSafe()
{
    EngineParams p;
    p.width = 220.0;
    p.safe = true;
    return p;
}

// Keys and pitches in an order that visits every one of the 25 centre sets and
// moves between them in both directions.
kr::stereo::BandCentres centresOfBlock (int block)
{
    const int step = block % 26;
    if (step == 25)
        return kr::stereo::fixedBandCentres;
    return computeBandCentres (1.0f, static_cast<float> ((step * 5) % 12), static_cast<float> (step % 2));
}

std::vector<RenderCase> cases()
{
    std::vector<RenderCase> all;

    // Settings fixed from prepare on; MONO BELOW never moves after prepare here.
    all.push_back ({ "steady", "neutral-48k-512", 48000.0, { 512 }, 96000, false, [] (int)
        { return neutralParams(); } });
    all.push_back ({ "steady", "defaults-44k1-odd-blocks", 44100.0, { 1, 7, 64, 333, 32 }, 66150, true,
        [] (int)
        { return defaults(); } });
    all.push_back ({ "steady", "wide-safe-held-48k-512", 48000.0, { 512 }, 96000, true, [] (int)
        { return wideSafe(); } });
    all.push_back ({ "steady", "wide-safe-held-96k-trims", 96000.0, { 480 }, 96000, false,
        [] (int)
        {
            EngineParams p = wideSafe();
            p.width = 180.0;
            p.trimLow = -50.0;
            p.trimHigh = 40.0;
            return p;
        } });
    all.push_back ({ "steady", "tuned-32k-clamped-band", 32000.0, { 256 }, 48000, true,
        [] (int)
        {
            EngineParams p = wideSafe();
            p.centres = computeBandCentres (1.0f, 6.0f, 0.0f);
            return p;
        } });
    all.push_back ({ "steady", "defaults-192k-4096", 192000.0, { 4096 }, 192000, true, [] (int)
        { return defaults(); } });
    all.push_back ({ "steady", "defaults-22k05-100", 22050.0, { 100 }, 33075, false, [] (int)
        { return defaults(); } });
    all.push_back ({ "steady", "retune-every-block-48k-128", 48000.0, { 128 }, 96000, true,
        [] (int block)
        {
            EngineParams p = wideSafe();
            p.width = 160.0;
            p.centres = centresOfBlock (block);
            return p;
        } });
    all.push_back ({ "steady", "retune-every-block-44k1-odd-blocks", 44100.0, { 32, 5, 200 }, 66150, false,
        [] (int block)
        {
            EngineParams p = neutralParams();
            p.centres = centresOfBlock (block * 7);
            return p;
        } });
    all.push_back ({ "steady", "assist-listening-48k-256", 48000.0, { 256 }, 96000, true,
        [] (int block)
        {
            EngineParams p = wideSafe();
            p.assistActive = block >= 40 && block < 300;
            return p;
        },
        [] (int block)
        { return block >= 150 ? 2 : 1; } });
    all.push_back ({ "steady", "width-output-audition-moves-48k-64", 48000.0, { 64 }, 72000, true,
        [] (int block)
        {
            EngineParams p = defaults();
            p.width = 40.0 + (block / 100) * 60.0;
            p.trimMid = block % 300 < 150 ? 0.0 : -30.0;
            p.outputDb = block < 500 ? 0.0 : -6.5;
            p.autoMatch = block < 800;
            p.audition = (block / 250) % 3;
            p.safe = block % 400 < 300;
            return p;
        } });

    // MONO BELOW moves after prepare: the cutoff glides. Kept apart so a deliberate
    // change of the glide re-baselines only this group.
    all.push_back ({ "mono-below-moves", "mono-below-steps-48k-512", 48000.0, { 512 }, 96000, true,
        [] (int block)
        {
            EngineParams p = defaults();
            const double cutoffs[] { 120.0, 300.0, 20.0, 60.0, 400.0, 21.0 };
            p.monoBelow = cutoffs[(block / 30) % 6];
            return p;
        } });
    all.push_back ({ "mono-below-moves", "mono-below-sweep-44k1-odd-blocks", 44100.0, { 100, 1, 37 }, 66150, false,
        [] (int block)
        {
            EngineParams p = wideSafe();
            p.monoBelow = 20.0 + (block % 400);
            p.centres = block > 600 ? computeBandCentres (1.0f, 2.0f, 1.0f) : kr::stereo::fixedBandCentres;
            return p;
        } });
    return all;
}

} // namespace

TEST (GoldenRender, EveryRenderMatchesItsCommittedDigest)
{
    GoldenTable table (ORVANE_GOLDEN_TABLE, { "steady", "mono-below-moves" },
        "Digests of the engine's golden renders (tests/engine/GoldenRenderTest.cpp).");
    using Path = ImageEngine::SimdPath;
    const Path chosen = ImageEngine::simdPath();
    std::vector<Path> paths { Path::sse2 };
    if (ImageEngine::avx2Supported())
        paths.push_back (Path::avx2);
    else
        std::printf ("This processor has no AVX2: only the SSE2 path is checked.\n");

    // Every path is checked against the same entry: when re-baselining, the first
    // path writes it and every other path must reproduce it.
    for (const auto& c : cases())
        for (const Path path : paths)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (path == Path::avx2 ? "AVX2 path" : "SSE2 path");
            ImageEngine::useSimdPath (path);
            ASSERT_EQ (ImageEngine::simdPath(), path);
            const std::string digest = render (c);
            ImageEngine::useSimdPath (chosen);
            table.check (c.group, c.name, digest);
        }
    table.finish();
}
