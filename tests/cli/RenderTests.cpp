/*
 * Runs the command-line program on files written into a temporary folder and compares what it
 * renders with what went in. Neutral settings must hand the input back within float rounding at
 * several block sizes and from several input formats; folding settings must give identical
 * channels; widening must raise the side of the first two channels and leave any others bit-exact.
 * Further tests cover FLAC output rates, saved state, clipping of overloads in integer output,
 * carried-over WAV metadata and a silent standard error on a long run. Each test builds its
 * arguments by appending a shared option list with concat.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::clitest;

namespace
{
// Largest absolute sample difference between one channel of a and one of b, walking only a's
// length; exactly 0 for identical channels, which the bit-exact checks rely on, and the tests
// assert matching lengths before comparing renders with inputs.
float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    float worst = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));
    return worst;
}

// Stereo noise from midSideNoise with 0.8 as its second argument, three seconds long unless told
// otherwise.
juce::AudioBuffer<float> wideClip (double seconds = 3.0)
{
    return midSideNoise (seconds, 0.8);
}

// Settings under which the chain should change nothing: width 100, safe off, monoBelow 20 and
// output 0.
const std::vector<juce::String> neutral { "--set", "width=100", "--set", "safe=off", "--set", "monoBelow=20", "--set", "output=0" };

// Takes the first list by value, appends the second and returns it, so concat ({ "render", in },
// neutral) yields the render arguments followed by all eight neutral ones.
std::vector<juce::String> concat (std::vector<juce::String> a, const std::vector<juce::String>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// At neutral settings the chain must give back what it was given, at every
// block size a host might use, including sizes that split the 32-sample
// control period.
class NeutralRender : public ::testing::TestWithParam<int>
{
};

TEST_P (NeutralRender, ReproducesTheInputWithinFloatRounding)
{
    TempFolder folder;
    const auto input = wideClip();
    writeWav (folder.file ("in.wav"), input);

    // 32-bit output keeps float samples, so the 1e-5 bound measures the chain rather than integer
    // quantisation; the block size comes from the test parameter.
    const auto result = runOrvane (concat ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName(),
                                               "--bits", "32", "--block", juce::String (GetParam()) },
        neutral));
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // A clean run must write nothing at all to standard error.
    EXPECT_EQ (result.err, "");

    const auto output = readAudio (folder.file ("out.wav"));
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    EXPECT_LT (maxDifference (input, 0, output, 0), 1e-5f);
    EXPECT_LT (maxDifference (input, 1, output, 1), 1e-5f);
}

// 1 and 100 do not divide 32, for example 100 is three periods and 4 samples, while 512 and 4096
// are whole multiples of it.
INSTANTIATE_TEST_SUITE_P (BlockSizes, NeutralRender, ::testing::Values (512, 1, 100, 4096));

// Every input format is read through the same readers a user's files go
// through; compared with the decoded input, a neutral render changes nothing.
struct FormatCase
{
    const char* name;
    // Builds the format the input is written with; bits and quality go to writeAudioFile, quality
    // being 0 for WAV and AIFF and 5 for FLAC and Vorbis.
    std::function<std::unique_ptr<juce::AudioFormat>()> make;
    int bits;
    int quality;
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

class InputFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (InputFormats, AreReadAndRenderedFaithfully)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto format = c.make();
    // The input file is named after the format's first listed extension.
    const auto in = folder.file (juce::String ("in") + format->getFileExtensions()[0]);
    writeAudioFile (*format, in, wideClip (1.0), 44100.0, c.bits, c.quality);
    // The comparison is made with the file read back, not the generated clip, so 16-bit and lossy
    // Vorbis coding do not count against the render.
    const auto decoded = readAudio (in);

    const auto result = runOrvane (concat ({ "render", in.getFullPathName(), folder.file ("out.wav").getFullPathName(), "--bits", "32" }, neutral));
    ASSERT_EQ (result.exitCode, 0) << result.err;
    double rate = 0;
    const auto output = readAudio (folder.file ("out.wav"), &rate);
    // The output rate must match the 44100 Hz input.
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (output.getNumSamples(), decoded.getNumSamples());
    EXPECT_LT (maxDifference (decoded, 0, output, 0), 1e-5f);
    EXPECT_LT (maxDifference (decoded, 1, output, 1), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Formats, InputFormats,
    ::testing::Values (FormatCase { "Wav24", []
                           { return std::make_unique<juce::WavAudioFormat>(); },
                           24, 0 },
        FormatCase { "Aiff24", []
            { return std::make_unique<juce::AiffAudioFormat>(); },
            24, 0 },
        FormatCase { "Flac24", []
            { return std::make_unique<juce::FlacAudioFormat>(); },
            24, 5 },
        FormatCase { "OggVorbis", []
            { return std::make_unique<juce::OggVorbisAudioFormat>(); },
            16, 5 }),
    [] (const auto& test)
    { return std::string (test.param.name); });

// Settings that fold the output to one signal in both channels. They are in
// force before prepare, so there is no glide: the channels agree from the first
// sample on.
struct FoldCase
{
    const char* name;
    std::vector<juce::String> set;
    // Weights are in terms of mid (L+R)/2 and side (L-R)/2; when checkSignal is false, as for
    // WidthZero, only the identical channels and the level are checked.
    double midWeight, sideWeight; // expected output = mid * midWeight + side * sideWeight
    bool checkSignal;
};

void PrintTo (const FoldCase& c, std::ostream* os) { *os << c.name; }

class Folds : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P (Folds, GiveIdenticalChannelsFromTheFirstSample)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto input = wideClip (1.0);
    writeWav (folder.file ("in.wav"), input);

    const auto result = runOrvane (concat ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName(), "--bits", "32" }, c.set));
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto output = readAudio (folder.file ("out.wav"));
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    // Exact zero: the channels must match bit for bit, not merely closely.
    EXPECT_EQ (maxDifference (output, 0, output, 1), 0.0f);
    // The RMS floor keeps two silent channels from passing the equality check.
    EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 0.05f); // not silence

    if (c.checkSignal)
    {
        float worst = 0.0f;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // For L = 0.6 and R = 0.2, mid is 0.4 and side 0.2, so AuditionMono expects 0.4 and
            // AuditionDiff 0.2 in each channel.
            const double mid = 0.5 * (input.getSample (0, i) + input.getSample (1, i));
            const double side = 0.5 * (input.getSample (0, i) - input.getSample (1, i));
            worst = std::max (worst, (float) std::abs (output.getSample (0, i) - (mid * c.midWeight + side * c.sideWeight)));
        }
        EXPECT_LT (worst, 1e-5f);
    }
}

// Like neutral but without width or output, for the audition folds.
const std::vector<juce::String> plain { "--set", "safe=off", "--set", "monoBelow=20", "--set", "auto_match=off" };

// Audition given as MONO, diff and the index 2 must all be accepted, and the index must fold the
// same way as diff.
INSTANTIATE_TEST_SUITE_P (
    Render, Folds,
    ::testing::Values (FoldCase { "WidthZero", { "--set", "width=0" }, 0, 0, false },
        FoldCase { "AuditionMono", concat (plain, { "--set", "audition=MONO" }), 1, 0, true },
        FoldCase { "AuditionDiff", concat (plain, { "--set", "audition=diff" }), 0, 1, true },
        FoldCase { "AuditionDiffByIndex", concat (plain, { "--set", "audition=2" }), 0, 1, true }),
    [] (const auto& test)
    { return std::string (test.param.name); });

TEST (Render, WideningChangesTheSideAndKeepsExtraChannelsUntouched)
{
    TempFolder folder;
    const auto stereo = midSideNoise (1.0, 0.3);
    // Four channels: the first two from the stereo noise, the other two from a fixed-seed random
    // source between -0.25 and 0.25.
    juce::AudioBuffer<float> input (4, stereo.getNumSamples());
    input.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    input.copyFrom (1, 0, stereo, 1, 0, stereo.getNumSamples());
    juce::Random random (3);
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
    writeWav (folder.file ("in.wav"), input);

    const auto result = runOrvane ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName(),
        "--bits", "32", "--set", "width=200", "--set", "safe=off", "--set", "monoBelow=20" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto output = readAudio (folder.file ("out.wav"));
    ASSERT_EQ (output.getNumChannels(), 4);
    // Channels past the first two must come out bit-exact.
    EXPECT_EQ (maxDifference (input, 2, output, 2), 0.0f);
    EXPECT_EQ (maxDifference (input, 3, output, 3), 0.0f);

    // The side is wider than it came in.
    auto sideLevel = [] (const juce::AudioBuffer<float>& audio)
    {
        // Sum of the squared side samples over the whole buffer.
        double sum = 0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double s = 0.5 * (audio.getSample (0, i) - audio.getSample (1, i));
            sum += s * s;
        }
        return sum;
    };
    // width=200 must more than double that side energy.
    EXPECT_GT (sideLevel (output), 2.0 * sideLevel (input));
}

TEST (Render, FlacOutputReadsBackAtTheInputRate)
{
    TempFolder folder;
    const auto input = wideClip (0.5);
    // Written at 44100 Hz, so the check below catches a FLAC output that does not keep the input
    // rate.
    writeWav (folder.file ("in.wav"), input, 44100.0);

    // No --bits is given, so the output is written at the program's default depth.
    const auto result = runOrvane (concat ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.flac").getFullPathName() }, neutral));
    ASSERT_EQ (result.exitCode, 0) << result.err;

    double rate = 0;
    const auto output = readAudio (folder.file ("out.flac"), &rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    EXPECT_LT (maxDifference (input, 0, output, 0), 2e-6f); // 24-bit quantisation
}

TEST (Render, SavedStateReproducesTheSettings)
{
    TempFolder folder;
    writeWav (folder.file ("in.wav"), wideClip (1.0));
    const auto in = folder.file ("in.wav").getFullPathName();

    // Three settings are changed and saved to s.state by this render.
    const auto first = runOrvane ({ "render", in, folder.file ("a.wav").getFullPathName(), "--set", "width=37", "--set", "trim_high=-20",
        "--set", "tuneKey=C", "--save-state", folder.file ("s.state").getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.err;
    ASSERT_TRUE (folder.file ("s.state").existsAsFile());

    // The second render gets only --state, so identical samples show the state carried all three
    // settings.
    const auto second = runOrvane ({ "render", in, folder.file ("b.wav").getFullPathName(), "--state", folder.file ("s.state").getFullPathName() });
    ASSERT_EQ (second.exitCode, 0) << second.err;
    const auto a = readAudio (folder.file ("a.wav"));
    const auto b = readAudio (folder.file ("b.wav"));
    EXPECT_EQ (maxDifference (a, 0, b, 0), 0.0f);
    EXPECT_EQ (maxDifference (a, 1, b, 1), 0.0f);

    // And a --set after --state overrides the saved value.
    const auto report = runOrvane ({ "analyse", in, "--json", "--state", folder.file ("s.state").getFullPathName(), "--set", "trim_high=5" });
    ASSERT_EQ (report.exitCode, 0) << report.err;
    const auto settings = parseJson (report.out)["settings"];
    EXPECT_EQ ((double) settings["width"], 37.0);
    EXPECT_EQ ((double) settings["trim_high"], 5.0);
    EXPECT_EQ (settings["tuneKey"].toString(), "C");
}

TEST (Render, OverloadsAreKeptInFloatAndReportedWhenClipped)
{
    TempFolder folder;
    auto input = wideClip (0.5);
    // Sample 10000 is set to 1.5 in both channels, so its side is zero.
    input.setSample (0, 10000, 1.5f);
    input.setSample (1, 10000, 1.5f); // mid only: the neutral chain leaves it as it is
    writeWav (folder.file ("hot.wav"), input);
    const auto in = folder.file ("hot.wav").getFullPathName();

    // Without --bits the overload must be clipped to 1.0 and reported on standard error, while the
    // exit code stays 0.
    const auto integer = runOrvane (concat ({ "render", in, folder.file ("out24.wav").getFullPathName() }, neutral));
    EXPECT_EQ (integer.exitCode, 0);
    EXPECT_NE (integer.err.find ("clipped"), std::string::npos) << integer.err;
    EXPECT_NEAR (readAudio (folder.file ("out24.wav")).getSample (0, 10000), 1.0f, 1e-6f);

    // With 32-bit float output the 1.5 must survive and no clipping be reported.
    const auto floating = runOrvane (concat ({ "render", in, folder.file ("out32.wav").getFullPathName(), "--bits", "32" }, neutral));
    EXPECT_EQ (floating.exitCode, 0);
    EXPECT_EQ (floating.err.find ("clipped"), std::string::npos) << floating.err;
    EXPECT_NEAR (readAudio (folder.file ("out32.wav")).getSample (0, 10000), 1.5f, 1e-5f);
}

TEST (Render, WavMetadataIsCarriedOver)
{
    TempFolder folder;
    const auto clip = wideClip (0.3);
    {
        // The writer is scoped so it is destroyed, finishing the file, before the render reads it.
        auto stream = folder.file ("in.wav").createOutputStream();
        juce::WavAudioFormat wav;
        // Broadcast-wave metadata with a description and a time reference of 96000 samples, both
        // of which the output must keep.
        const auto metadata = juce::WavAudioFormat::createBWAVMetadata ("take 3", "KESTRIMA", "ref-9", juce::Time (2024, 5, 1, 12, 0), 96000, "");
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
        ASSERT_NE (writer, nullptr);
        // createWriterFor owns the stream once it succeeds, so the unique_ptr gives it up.
        stream.release();
        writer->writeFromAudioSampleBuffer (clip, 0, clip.getNumSamples());
    }

    // width=120 makes the render non-neutral, so the metadata must be kept even when the audio
    // changes.
    const auto result = runOrvane ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName(), "--set", "width=120" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    juce::WavAudioFormat wav;
    // true lets the reader delete the stream if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (folder.file ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavDescription], "take 3");
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavTimeReference], "96000");
    EXPECT_EQ (reader->lengthInSamples, clip.getNumSamples());
}

TEST (Render, LongRunWritesNothingToAPipedStandardError)
{
    // The progress bar is for terminals; a script's log stays clean, and the
    // output holds only the loudness block.
    TempFolder folder;
    // A twelve-second clip, far longer than the other tests use.
    writeWav (folder.file ("in.wav"), wideClip (12.0));
    const auto result = runOrvane ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.err, "");
    // Standard output must be exactly 4 lines once trailing whitespace is trimmed.
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (result.out).trimEnd()).size(), 4) << result.out;
}
