/*
 * Runs the tool's analyse command on generated mid/side noise clips and checks its JSON, text and
 * SVG output against closed-form expectations. analyse() builds the argument list, requires a
 * clean exit and parses stdout as JSON. corrFor and equalBandAnswer give the correlation and
 * answer-law width expected for a side level or margin. Tests cover per-band correlation before
 * and after processing, the ASSIST proposal for each margin, capture length from tempo, SAFE
 * holding, runs without an answer, band tuning, parameter parsing and the plot's colours.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::clitest;

namespace
{
struct Analysis
{
    RunResult run;
    juce::var json;
};

// Failures are reported with EXPECT rather than ASSERT, so a bad run still returns and its output
// is parsed; the caller's extra arguments come after --json.
Analysis analyse (const juce::File& clip, std::vector<juce::String> extra)
{
    std::vector<juce::String> args { "analyse", clip.getFullPathName(), "--json" };
    args.insert (args.end(), extra.begin(), extra.end());
    Analysis a { runOrvane (args), {} };
    EXPECT_EQ (a.run.exitCode, 0) << a.run.err;
    EXPECT_EQ (a.run.err, "");
    a.json = parseJson (a.run.out);
    return a;
}

// Squares the side-to-mid amplitude ratio g and returns (1 − g²) / (1 + g²): g = 0.5 gives 0.75 /
// 1.25 = 0.6, g = 1 gives 0, and any g above 1 goes negative.
double corrFor (double sideToMidAmplitude)
{
    const double r = sideToMidAmplitude * sideToMidAmplitude;
    return (1 - r) / (1 + r);
}

// The answer law for a band whose mid and side energies are equal.
int equalBandAnswer (double margin) { return (int) std::lround (100 * std::sqrt ((1 - margin) / (1 + margin))); }

// The octave bands below 100 Hz hold few cycles in a dozen seconds, so their
// measured energies scatter more.
double tolerance (int band) { return band < 2 ? 0.08 : 0.03; }
} // namespace

//==============================================================================
struct CorrelationCase
{
    double sideGain; // side level relative to the mid
    double width; // WIDTH with SAFE off: the side is scaled by width / 100
};

class KnownCorrelation : public ::testing::TestWithParam<CorrelationCase>
{
};

TEST_P (KnownCorrelation, IsReportedPerBandBeforeAndAfterProcessing)
{
    const auto c = GetParam();
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (12.0, c.sideGain));
    // SAFE is off, monoBelow is at its 20 Hz floor and tuning is off, so every band of the fixed
    // grid sees only the plain width scaling.
    const auto a = analyse (folder.file ("clip.wav"), { "--set", "safe=off", "--set", "monoBelow=20", "--set", "tuneOn=off", "--set", "width=" + juce::String (c.width) });

    const double expectedIn = corrFor (c.sideGain);
    // The output side is the input side scaled by width / 100: sideGain 0.5 at width 150 gives g =
    // 0.75 and an expected corrOut of 0.4375 / 1.5625 = 0.28.
    const double expectedOut = corrFor (c.sideGain * c.width / 100);
    const auto* bands = a.json["bands"].getArray();
    ASSERT_NE (bands, nullptr);
    ASSERT_EQ (bands->size(), 10);
    // worst tracks the band with the lowest corrOut; the strict comparison keeps the earliest band
    // on ties, and worstBand must agree with it.
    int worst = 0;
    for (int b = 0; b < 10; ++b)
    {
        const auto& band = (*bands)[b];
        EXPECT_NEAR ((double) band["corrIn"], expectedIn, tolerance (b)) << "band " << b;
        EXPECT_NEAR ((double) band["corrOut"], expectedOut, tolerance (b)) << "band " << b;
        EXPECT_FALSE ((bool) band["held"]) << "band " << b;
        if ((double) band["corrOut"] < (double) (*bands)[worst]["corrOut"])
            worst = b;
        // Skipped for a silent side, whose log10(0) would be minus infinity; otherwise sideGain
        // 0.5, for example, puts the side 6.02 dB under the mid.
        if (c.sideGain > 0)
        {
            EXPECT_NEAR ((double) band["sideDb"] - (double) band["midDb"], 20 * std::log10 (c.sideGain), 1.0) << "band " << b;
        }
    }
    EXPECT_EQ ((int) a.json["worstBand"], worst);
    EXPECT_NEAR ((double) a.json["correlation"], expectedOut, 0.02);
    EXPECT_NEAR ((double) a.json["given"], c.width, 0.01); // SAFE off gives all that is asked
    // The expected loss is −10·log10(1 + g²), so g = 1 gives about −3.01 dB and g = 0 gives 0 dB.
    const double g = c.sideGain * c.width / 100;
    EXPECT_NEAR ((double) a.json["monoLossDb"], -10 * std::log10 (1 + g * g), 0.1);
}

// The cases cover a silent side, a side under and equal to the mid, and widths that both widen and
// narrow.
INSTANTIATE_TEST_SUITE_P (SideLevels, KnownCorrelation,
    ::testing::Values (CorrelationCase { 0.0, 150 }, CorrelationCase { 0.5, 100 },
        CorrelationCase { 0.5, 150 }, CorrelationCase { 1.0, 150 },
        CorrelationCase { 1.0, 40 }));

//==============================================================================
TEST (Analyse, AssistProposesTheAnswerLawWidthForEachMargin)
{
    // Equal mid and side power in every band: every band's candidate is the
    // worked value of the answer law, so the third smallest is too.
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (12.0, 1.0));
    const auto a = analyse (folder.file ("clip.wav"), { "--set", "monoBelow=20", "--set", "tuneOn=off" });

    const auto assist = a.json["assist"];
    // Margins 0.30, 0.15 and 0 give equal-band widths of 100·√(0.7/1.3) ≈ 73, 86 and 100; each
    // proposal may differ from these by up to 3.
    const std::pair<const char*, double> margins[] { { "MILD", 0.30 }, { "MODERATE", 0.15 }, { "AGGRESSIVE", 0.0 } };
    for (const auto& [name, margin] : margins)
    {
        const auto proposal = assist[name];
        EXPECT_EQ (proposal["status"].toString(), "answered") << name;
        EXPECT_FALSE ((bool) proposal["fullScale"]) << name;
        EXPECT_NEAR ((int) proposal["width"], equalBandAnswer (margin), 3) << name;
    }
    // Pins the worked number: 100·√(0.85/1.15) = 85.97, rounded to 86.
    EXPECT_EQ (equalBandAnswer (0.15), 86);
    // No tempo: the run captures 10 s, and the 12 s clip completes it.
    EXPECT_NEAR ((double) a.json["assistCapture"]["capturedSeconds"], 10.0, 0.02);
}

TEST (Analyse, TempoSetsTheCaptureLength)
{
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (6.0, 1.0));
    // The lengthsForTempo table maps 480 bpm to a 4 s capture, which the 6 s clip fills
    // completely; the JSON echoes the tempo as a double.
    const auto a = analyse (folder.file ("clip.wav"), { "--bpm", "480" });
    EXPECT_EQ ((double) a.json["assistCapture"]["seconds"], 4.0);
    EXPECT_NEAR ((double) a.json["assistCapture"]["capturedSeconds"], 4.0, 0.02);
    EXPECT_EQ (a.json["bpm"], juce::var (480.0));
}

TEST (Analyse, SafeHoldsTheBandsTheReportShows)
{
    // The ASSIST run lets go of SAFE while it listens; the meters must come from
    // playback as it is, with SAFE holding every band near the floor.
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (12.0, 1.0));
    // Width 220 at equal mid and side would put corrOut near (1 − 4.84) / (1 + 4.84) ≈ −0.66
    // without SAFE. The checks require every band held, with a gain under 0.6 and corrOut above
    // −0.1, while settings keep the requested 220 and given stays below 130.
    const auto a = analyse (folder.file ("clip.wav"), { "--set", "width=220", "--set", "monoBelow=20", "--set", "tuneOn=off" });

    const auto* bands = a.json["bands"].getArray();
    ASSERT_NE (bands, nullptr);
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_TRUE ((bool) (*bands)[b]["held"]) << "band " << b;
        EXPECT_LT ((double) (*bands)[b]["heldGain"], 0.6) << "band " << b;
        EXPECT_GT ((double) (*bands)[b]["corrOut"], -0.1) << "band " << b;
    }
    EXPECT_LT ((double) a.json["given"], 130.0);
    EXPECT_EQ ((double) a.json["width"], 220.0);
}

TEST (Analyse, OutcomesWithoutAnAnswer)
{
    TempFolder folder;
    juce::AudioBuffer<float> silence (2, 48000 * 3);
    silence.clear();
    writeWav (folder.file ("silence.wav"), silence);
    writeWav (folder.file ("short.wav"), midSideNoise (0.5, 1.0));

    // Three seconds of digital silence and a half-second noise clip must both give noSignal with
    // width 0 under every margin.
    for (const auto* name : { "silence.wav", "short.wav" })
    {
        const auto a = analyse (folder.file (name), {});
        for (const auto* margin : { "MILD", "MODERATE", "AGGRESSIVE" })
        {
            EXPECT_EQ (a.json["assist"][margin]["status"].toString(), "noSignal") << name << " " << margin;
            EXPECT_EQ ((int) a.json["assist"][margin]["width"], 0) << name << " " << margin;
        }
    }
}

TEST (Analyse, FullScaleCaptureStillAnswers)
{
    TempFolder folder;
    auto clip = midSideNoise (3.0, 1.0);
    // One full-scale sample on the left channel marks the capture fullScale, yet the width still
    // comes from the answer law: 86 is the MODERATE equal-band value, with 4 of slack.
    clip.setSample (0, 1000, 1.0f);
    writeWav (folder.file ("loud.wav"), clip);
    const auto a = analyse (folder.file ("loud.wav"), { "--set", "monoBelow=20", "--set", "tuneOn=off" });
    const auto moderate = a.json["assist"]["MODERATE"];
    EXPECT_EQ (moderate["status"].toString(), "answered");
    EXPECT_TRUE ((bool) moderate["fullScale"]);
    EXPECT_NEAR ((int) moderate["width"], 86, 4);
}

TEST (Analyse, BandCentresFollowTheTuning)
{
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (0.3, 0.5));
    struct Case
    {
        std::vector<juce::String> set;
        double first, sixth;
    };
    // Index 5 sits five octaves above index 0, so each sixth centre is 32 times the first: 24.5·32
    // = 784, 31.25·32 = 1000 and 27·32 = 864.
    const Case cases[] {
        { {}, 24.5, 784.0 }, // the default: G at 440
        { { "--set", "tuneOn=off" }, 31.25, 1000.0 }, // the fixed grid
        { { "--set", "tuneKey=a", "--set", "pitch=432" }, 27.0, 864.0 }, // any case, choice by text
    };
    for (const auto& c : cases)
    {
        const auto a = analyse (folder.file ("clip.wav"), c.set);
        const auto* bands = a.json["bands"].getArray();
        ASSERT_NE (bands, nullptr);
        EXPECT_NEAR ((double) (*bands)[0]["centre"], c.first, 0.01);
        EXPECT_NEAR ((double) (*bands)[5]["centre"], c.sixth, 0.1);
    }
}

TEST (Analyse, ValuesFollowTheParameterRules)
{
    // Clamped, snapped and read as a host's values are.
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (0.2, 0.5));
    struct Case
    {
        const char* set;
        const char* id;
        juce::var expected;
    };
    // The rows show width clamped to 0–220 and 150.4% read as 150, monoBelow rounded to whole
    // hertz with a 20 Hz floor, and output rounded to 0.1 dB. Unit suffixes are ignored, audition
    // is taken by name or index, pitch 0 reads as 440, booleans are read from OFF, 0 or true, and
    // parameter names match in any case.
    const Case cases[] {
        { "width=300", "width", 220.0 },
        { "width=-5", "width", 0.0 },
        { "width=150.4%", "width", 150.0 },
        { "monoBelow=80.6", "monoBelow", 81.0 },
        { "monoBelow=5", "monoBelow", 20.0 },
        { "monoBelow=90 Hz", "monoBelow", 90.0 },
        { "output=0.04", "output", 0.0 },
        { "output=-3.26dB", "output", -3.3 },
        { "audition=mono", "audition", "MONO" },
        { "audition=2", "audition", "DIFF" },
        { "pitch=432", "pitch", "432" },
        { "pitch=0", "pitch", "440" },
        { "safe=OFF", "safe", false },
        { "auto_match=0", "auto_match", false },
        { "tuneOn=true", "tuneOn", true },
        { "MONOBELOW=100", "monoBelow", 100.0 },
    };
    for (const auto& c : cases)
    {
        const auto a = analyse (folder.file ("clip.wav"), { "--set", c.set });
        const auto got = a.json["settings"][c.id];
        // Numbers compare within 1e-4; text and booleans compare through toString on both sides.
        if (c.expected.isDouble())
            EXPECT_NEAR ((double) got, (double) c.expected, 1e-4) << c.set;
        else
            EXPECT_EQ (got.toString(), c.expected.toString()) << c.set;
    }
}

//==============================================================================
TEST (Analyse, PlotIsWellFormedSvgInThePageColours)
{
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (12.0, 1.0));
    struct Case
    {
        std::vector<juce::String> set;
        const char* barFill;
        bool held;
    };
    // At width 150 the equal-level bands correlate near −0.38, under the floor, and at width 50
    // near 0.6, well above it. Any band at or under 0.05 takes #F4C0D1 whatever the case.
    const Case cases[] {
        { { "--set", "safe=off", "--set", "width=150" }, "#F4C0D1", false }, // under the floor
        { { "--set", "safe=off", "--set", "width=50" }, "#993556", false }, // well above it
        { { "--set", "width=220" }, "#D4537E", true }, // SAFE holding (at the floor colours only if at or under 0.05)
    };
    for (const auto& c : cases)
    {
        std::vector<juce::String> args { "--plot", folder.file ("plot.svg").getFullPathName(), "--set", "monoBelow=20", "--set", "tuneOn=off" };
        args.insert (args.end(), c.set.begin(), c.set.end());
        const auto a = analyse (folder.file ("clip.wav"), args);

        juce::XmlDocument document (folder.file ("plot.svg"));
        const auto svg = document.getDocumentElement();
        ASSERT_NE (svg, nullptr) << document.getLastParseError();
        EXPECT_EQ (svg->getTagName(), "svg");

        // The safe floor line.
        bool floorLine = false;
        // Any rect with fill #ED93B1 and height 2 inside a top-level g counts as the floor line.
        for (auto* e : svg->getChildIterator())
            if (e->hasTagName ("g"))
                for (auto* r : e->getChildWithTagNameIterator ("rect"))
                    floorLine = floorLine || (r->getStringAttribute ("fill") == "#ED93B1" && r->getStringAttribute ("height") == "2");
        EXPECT_TRUE (floorLine);

        const auto* bands = a.json["bands"].getArray();
        for (int b = 0; b < 10; ++b)
        {
            // Band columns are looked up by id band0 to band9, in the first top-level g only.
            const auto* column = svg->getChildByName ("g")->getChildByAttribute ("id", "band" + juce::String (b));
            ASSERT_NE (column, nullptr) << b;
            const double corr = (*bands)[b]["corrOut"];
            const auto expectedFill = corr <= 0.05 ? juce::String ("#F4C0D1") : juce::String (c.barFill);
            EXPECT_EQ (column->getChildByName ("rect")->getStringAttribute ("fill"), expectedFill) << "band " << b << " corr " << corr;
            bool heldMark = false;
            for (auto* t : column->getChildWithTagNameIterator ("text"))
                heldMark = heldMark || t->getAllSubText() == "HELD";
            // A HELD text inside a column must appear exactly when the JSON marks that band held,
            // and held must match the case.
            EXPECT_EQ (heldMark, (bool) (*bands)[b]["held"]) << "band " << b;
            EXPECT_EQ ((bool) (*bands)[b]["held"], c.held) << "band " << b;
        }
    }
}

TEST (Analyse, TextReportNamesTheProposals)
{
    TempFolder folder;
    writeWav (folder.file ("clip.wav"), midSideNoise (12.0, 1.0));
    // The widths to look for come from a JSON run with the same settings, so the text report must
    // agree with it.
    const auto json = analyse (folder.file ("clip.wav"), { "--set", "monoBelow=20" }).json;
    const auto result = runOrvane ({ "analyse", folder.file ("clip.wav").getFullPathName(), "--set", "monoBelow=20" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const auto* margin : { "MILD", "MODERATE", "AGGRESSIVE" })
    {
        const auto expected = juce::String (margin) + " " + juce::String ((int) json["assist"][margin]["width"]) + " %";
        bool found = false;
        for (const auto& line : juce::StringArray::fromLines (juce::String (result.out)))
        {
            // Splitting on whitespace and rejoining with single spaces makes the match blind to
            // column padding, so a padded MODERATE line with 86 % still equals the expected text.
            auto tokens = juce::StringArray::fromTokens (line, false);
            tokens.removeEmptyStrings();
            found = found || tokens.joinIntoString (" ") == expected;
        }
        EXPECT_TRUE (found) << expected << " not in:\n"
                            << result.out;
    }
}
