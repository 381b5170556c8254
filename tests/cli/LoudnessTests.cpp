#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::clitest;

namespace
{
// A sine in both channels: amplitude in dBFS, frequency as a fraction of the
// rate, starting phase in degrees.
juce::AudioBuffer<float> sine (double dbfs, double cyclesPerSample, double phaseDegrees, double seconds = 3.0, double rate = 48000.0)
{
    const double amplitude = std::pow (10.0, dbfs / 20.0);
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto x = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * i + phaseDegrees * juce::MathConstants<double>::pi / 180.0));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }
    return audio;
}

// Null in JSON where there is no level; and a level the case is not about.
constexpr double noLevel = -1000, anyLevel = 1000;

struct LoudnessCase
{
    const char* name;
    juce::AudioBuffer<float> (*make)();
    double lufs, samplePeak, truePeak; // noLevel: null
    double truePeakTolerance;
    const char* textLine; // in the text report
};

void PrintTo (const LoudnessCase& c, std::ostream* os) { *os << c.name; }

class Loudness : public ::testing::TestWithParam<LoudnessCase>
{
};

void expectLevel (const juce::var& value, double expected, double tolerance, const char* what)
{
    if (expected > 0.5 * anyLevel)
        return;
    if (expected < 0.5 * noLevel)
        EXPECT_TRUE (value.isVoid()) << what << " is " << value.toString();
    else
    {
        ASSERT_TRUE (value.isDouble() || value.isInt()) << what;
        EXPECT_NEAR ((double) value, expected, tolerance) << what;
    }
}
} // namespace

TEST_P (Loudness, IsMeasuredAsTheBroadcastStandardDefines)
{
    const auto& c = GetParam();
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), c.make());
    const auto clip = folder.file ("clip.wav").getFullPathName();

    const auto json = runOrvane ({ "analyse", clip, "--json" });
    ASSERT_EQ (json.exitCode, 0) << json.err;
    const auto loudness = parseJson (json.out)["loudness"];
    expectLevel (loudness["integratedLufs"], c.lufs, 0.1, "integrated");
    expectLevel (loudness["samplePeakDbfs"], c.samplePeak, 0.01, "sample peak");
    expectLevel (loudness["truePeakDbtp"], c.truePeak, c.truePeakTolerance, "true peak");
    EXPECT_NEAR ((double) loudness["rangeLu"], 0.0, 0.1); // steady signals have no range

    const auto text = runOrvane ({ "analyse", clip });
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_NE (text.out.find (c.textLine), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P (
    Signals, Loudness,
    ::testing::Values (
        // The reference level: a stereo 1 kHz sine at -23 dBFS reads -23 LUFS.
        LoudnessCase { "Sine1kAtMinus23", []
            { return sine (-23, 1000.0 / 48000, 0); },
            -23.0, -23.0, -23.0, 0.1, "-23.0 LUFS integrated" },
        LoudnessCase { "FullScaleSine", []
            { return sine (0, 1000.0 / 48000, 0); },
            0.0, 0.0, 0.0, 0.1, "0.0 dBFS sample" },
        // A quarter-rate sine sampled 45 degrees off its peaks: every sample is
        // 3 dB under the peak the reconstructed wave reaches between them.
        LoudnessCase { "InterSamplePeak", []
            { return sine (0, 0.25, 45); },
            anyLevel, -3.01, 0.0, 0.2, "-3.0 dBFS sample" },
        LoudnessCase { "Silence", []
            { juce::AudioBuffer<float> a (2, 48000 * 2); a.clear(); return a; },
            noLevel, noLevel, noLevel, 0,
            "-inf LUFS integrated" }),
    [] (const auto& test)
    { return std::string (test.param.name); });

//==============================================================================
// Widening raises the side: a signal in the left channel only, under the
// ceiling on the way in, peaks above it once WIDTH doubles the side.
struct CeilingCase
{
    const char* name;
    std::vector<juce::String> ceiling;
    bool warns;
};

void PrintTo (const CeilingCase& c, std::ostream* os) { *os << c.name; }

class Ceiling : public ::testing::TestWithParam<CeilingCase>
{
};

TEST_P (Ceiling, WarnsWhenTheOutputTruePeakCrossesItAndRendersAnyway)
{
    const auto& c = GetParam();
    TempFolder folder;
    auto clip = sine (-2, 1000.0 / 48000, 0, 2.0);
    clip.clear (1, 0, clip.getNumSamples());
    writeWav (folder.file ("in.wav"), clip);

    std::vector<juce::String> args { "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName(), "--bits", "32",
        "--set", "width=200", "--set", "safe=off", "--set", "auto_match=off", "--set", "monoBelow=20" };
    args.insert (args.end(), c.ceiling.begin(), c.ceiling.end());

    const auto text = runOrvane (args);
    ASSERT_EQ (text.exitCode, 0) << text.err;
    EXPECT_EQ (text.err.find ("ceiling") != std::string::npos, c.warns) << text.err;
    EXPECT_EQ (readAudio (folder.file ("out.wav")).getNumSamples(), clip.getNumSamples());
    bool inputLine = false; // one channel at -2 dBFS
    for (const auto& line : juce::StringArray::fromLines (juce::String (text.out)))
        inputLine = inputLine || (line.trim().startsWith ("input") && line.contains ("-5.0 LUFS") && line.contains ("-2.0 dBFS"));
    EXPECT_TRUE (inputLine) << text.out;

    args.push_back ("--json");
    const auto json = runOrvane (args);
    ASSERT_EQ (json.exitCode, 0) << json.err;
    const auto file = parseJson (json.out)["files"][0];
    EXPECT_NEAR ((double) file["in"]["truePeakDbtp"], -2.0, 0.1);
    EXPECT_NEAR ((double) file["out"]["truePeakDbtp"], 20 * std::log10 (1.5) - 2.0, 0.1); // left: mid + 2 side = 1.5 x
    EXPECT_EQ ((bool) file["overCeiling"], c.warns);
}

INSTANTIATE_TEST_SUITE_P (Render, Ceiling,
    ::testing::Values (CeilingCase { "Default", {}, true }, CeilingCase { "Off", { "--ceiling", "off" }, false },
        CeilingCase { "AboveThePeak", { "--ceiling", "2" }, false },
        CeilingCase { "Lowered", { "--ceiling=-6" }, true }),
    [] (const auto& test)
    { return std::string (test.param.name); });
