// Freezes the whole product's output: the demo clip the program makes runs through
// the plug-in's processor, driven as the command line's offline host drives it, and
// the 32-bit output of each setting is hashed and compared with a committed table.
// A deliberate change of the sound is re-baselined with ORVANE_REBASELINE=1 or
// ORVANE_REBASELINE=product (see tests/support/GoldenTable.h). The digests hold for
// one platform and its maths library, and for every vector path the processor has.

#include "CliTestSupport.h"
#include "GoldenTable.h"

#include "cli/OfflineHost.h" // declares createPluginFilter, the plug-in's entry, through the framework
#include "engine/ImageEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace orvane::clitest;

namespace
{
using kr::stereo::ImageEngine;

constexpr int blockSize = 512;

struct ParameterValue
{
    const char* id;
    float plain;
};

struct ProductCase
{
    const char* name;
    std::vector<ParameterValue> before; // set before prepare, as the command line's --set
    int changeAtBlock = -1; // a host's automation, between two blocks
    std::vector<ParameterValue> change;
};

// Every setting the identity needs, so the case stays neutral if a default moves.
const std::vector<ParameterValue> neutral { { "width", 100 }, { "monoBelow", 20 }, { "safe", 0 }, { "output", 0 },
    { "trim_low", 0 }, { "trim_mid", 0 }, { "trim_high", 0 },
    { "audition", 0 }, { "auto_match", 1 } };

std::vector<ProductCase> cases()
{
    return {
        { "neutral", neutral, -1, {} },
        { "defaults", {}, -1, {} },
        { "width-180-safe", { { "width", 180 }, { "safe", 1 } }, -1, {} },
        { "mono-below-200", { { "monoBelow", 200 } }, -1, {} },
        { "audition-diff", { { "audition", 2 } }, -1, {} },
        // G to D# and 440 to 432 Hz, four seconds into the clip.
        { "tune-change-mid-clip", { { "width", 150 }, { "tuneOn", 1 } }, 375, { { "tuneKey", 6 }, { "pitch", 1 } } },
    };
}

// Plain values as a host sets them: through the parameter's own normalisation.
void set (juce::AudioProcessor& processor, const ParameterValue& value)
{
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged != nullptr && ranged->paramID == value.id)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value.plain));
            return;
        }
    ADD_FAILURE() << "no parameter " << value.id;
}

// The demo clip as a user makes it, decoded to floats.
const juce::AudioBuffer<float>& demoClip()
{
    static const juce::AudioBuffer<float> clip = []
    {
        TempFolder folder;
        const auto file = folder.file ("demo.wav");
        const auto made = runOrvane ({ "make-demo", file.getFullPathName() });
        EXPECT_EQ (made.exitCode, 0) << made.err;
        double rate = 0;
        auto audio = readAudio (file, &rate);
        EXPECT_EQ (rate, 48000.0);
        return audio;
    }();
    return clip;
}

// The clip processed in blocks of 512, the command line's default.
juce::AudioBuffer<float> render (const ProductCase& c)
{
    juce::AudioBuffer<float> audio (demoClip());
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    for (const auto& value : c.before)
        set (*processor, value);

    orvane::cli::OfflineHost host (*processor, 48000.0, blockSize, std::nullopt);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int position = 0, index = 0; position < audio.getNumSamples(); ++index)
    {
        if (index == c.changeAtBlock)
            for (const auto& value : c.change)
                set (*processor, value);
        const int n = std::min (blockSize, audio.getNumSamples() - position);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, position, n);
        host.process (block, n);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, position, block, ch, 0, n);
        position += n;
    }
    return audio;
}

std::string digestOf (const juce::AudioBuffer<float>& audio)
{
    orvane::test::Digest digest;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        digest.add (audio.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples());
    return digest.hex();
}
} // namespace

TEST (GoldenProductRender, EverySettingMatchesItsCommittedDigest)
{
    ASSERT_GT (demoClip().getNumSamples(), 0);
    orvane::test::GoldenTable table (ORVANE_PRODUCT_GOLDEN_TABLE, { "product" },
        "Digests of the product's golden renders (tests/cli/GoldenProductRenderTest.cpp).");

    using Path = ImageEngine::SimdPath;
    const Path chosen = ImageEngine::simdPath();
    std::vector<Path> paths { Path::sse2 };
    if (ImageEngine::avx2Supported())
        paths.push_back (Path::avx2);

    // Each setting must reach the output: two cases with one digest would freeze less than they claim.
    std::map<std::string, std::string> caseOfDigest;
    for (const auto& c : cases())
        for (const Path path : paths)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (path == Path::avx2 ? "AVX2 path" : "SSE2 path");
            ImageEngine::useSimdPath (path);
            const auto digest = digestOf (render (c));
            ImageEngine::useSimdPath (chosen);
            table.check ("product", c.name, digest);
            const auto [seen, fresh] = caseOfDigest.emplace (digest, c.name);
            EXPECT_TRUE (fresh || seen->second == c.name) << "renders as " << seen->second << " does";
        }
    table.finish();
}

// The in-process host above is the command line's own: a render by the program,
// written as 32-bit float, carries exactly the samples of the table's render.
TEST (GoldenProductRender, TheProgramRendersTheSameSamples)
{
    TempFolder folder;
    const auto in = folder.file ("demo.wav"), out = folder.file ("wide.wav");
    ASSERT_EQ (runOrvane ({ "make-demo", in.getFullPathName() }).exitCode, 0);
    const auto result = runOrvane ({ "render", in.getFullPathName(), out.getFullPathName(), "--bits", "32", "--quiet",
        "--set", "width=180", "--set", "safe=on" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto all = cases();
    const auto wide = std::find_if (all.begin(), all.end(), [] (const auto& c)
        { return std::string (c.name) == "width-180-safe"; });
    ASSERT_NE (wide, all.end());
    EXPECT_EQ (digestOf (readAudio (out)), digestOf (render (*wide)));
}
