/*
 * Checks the parameter list a fresh processor gives the host: its order, IDs, version hints, names
 * and units, then each default and its display text, then how normalised values map to plain ones
 * through each range and step. Each test builds its own processor, reads values back as plain
 * numbers through raw, and writes normalised values through the param helper.
 */
#include "plugin/PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using test_support::raw;

namespace
{

// Looks the parameter up by its ID in p.params, so tests can write normalised values and read
// text.
juce::RangedAudioParameter& param (OrvaneProcessor& p, const char* id) { return *p.params.getParameter (id); }
} // namespace

TEST (ParameterSet, FourteenParametersInCreationOrderWithNamesAndVersions)
{
    OrvaneProcessor p;
    struct Row
    {
        const char* id;
        int version;
        const char* name;
        const char* label;
    };
    // Rows follow the host's index order, so a reordered parameter fails at its index; version
    // hint 1 marks the first four and 2 the rest.
    const Row rows[] = {
        { "width", 1, "Width", "%" },
        { "monoBelow", 1, "Mono Below", "Hz" },
        { "safe", 1, "Safe", "" },
        { "output", 1, "Output", "dB" },
        { "trim_low", 2, "Trim Low", "%" },
        { "trim_mid", 2, "Trim Mid", "%" },
        { "trim_high", 2, "Trim High", "%" },
        { "audition", 2, "Audition", "" },
        { "auto_match", 2, "Output Match", "" },
        { "assist_intensity", 2, "ASSIST Margin", "" },
        { "assist_run", 2, "ASSIST Run", "" },
        { "tuneOn", 2, "Tune", "" },
        { "tuneKey", 2, "Key", "" },
        { "pitch", 2, "Pitch", "" },
    };
    const auto& list = p.getParameters();
    ASSERT_EQ (list.size(), 14);
    for (int i = 0; i < 14; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), rows[i].id);
        EXPECT_EQ (ranged->getVersionHint(), rows[i].version) << rows[i].id;
        // A length of 100 is long enough that no name here is cut short.
        EXPECT_EQ (ranged->getName (100), rows[i].name);
        EXPECT_EQ (ranged->getLabel(), rows[i].label) << rows[i].id;
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
    }
}

TEST (ParameterSet, FreshInstanceDefaults)
{
    OrvaneProcessor p;
    struct Row
    {
        const char* id;
        float plain;
        const char* text;
    };
    const Row rows[] = {
        { "width", 100, "100 %" },
        { "monoBelow", 120, "120 Hz" },
        { "safe", 1, "On" },
        { "output", 0, "0.0 dB" },
        { "trim_low", 0, "0 %" },
        { "trim_mid", 0, "0 %" },
        { "trim_high", 0, "0 %" },
        { "audition", 0, "OFF" },
        { "auto_match", 1, "On" },
        { "assist_intensity", 1, "MODERATE" },
        { "assist_run", 0, "Off" },
        { "tuneOn", 1, "On" },
        { "tuneKey", 10, "G" },
        { "pitch", 0, "440" },
    };
    for (const auto& r : rows)
    {
        EXPECT_FLOAT_EQ (raw (p, r.id), r.plain) << r.id;
        if (r.text != nullptr)
        {
            EXPECT_EQ (param (p, r.id).getCurrentValueAsText(), r.text) << r.id;
        }
    }
    // MONO BELOW's 120 Hz default on its logarithmic 20 to 400 Hz range sits at log(120/20) /
    // log(400/20), about 0.598; WIDTH's 100 on the linear 0 to 220 range sits at 100/220, about
    // 0.455.
    EXPECT_NEAR (param (p, "monoBelow").getValue(), std::log (6.0) / std::log (20.0), 1e-6);
    EXPECT_NEAR (param (p, "width").getValue(), 100.0 / 220.0, 1e-6);
}

TEST (ParameterSet, NormalisedValuesMapThroughRangesAndSteps)
{
    OrvaneProcessor p;
    struct Case
    {
        const char* id;
        float normalised;
        float plain;
    };
    // On the logarithmic range, the midpoint 0.5 gives 20 × √20 ≈ 89.4 Hz, which snaps to the
    // whole Hz 89.
    const Case cases[] = {
        { "width", 0.5f, 110.0f },
        { "width", 0.0f, 0.0f },
        { "width", 1.0f, 220.0f },
        { "monoBelow", 0.5f, 89.0f },
        { "monoBelow", 0.0f, 20.0f },
        { "monoBelow", 1.0f, 400.0f },
        { "output", 0.5042f, 0.1f },
        { "output", 0.0f, -12.0f },
        { "trim_mid", 0.75f, 25.0f },
        { "tuneKey", 1.0f, 11.0f },
        { "tuneKey", 0.0f, 0.0f },
        { "pitch", 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        param (p, c.id).setValueNotifyingHost (c.normalised);
        // The 1e-4 tolerance covers the float error left after the range snaps each value to its
        // step.
        EXPECT_NEAR (raw (p, c.id), c.plain, 1e-4) << c.id << " at " << c.normalised;
    }

    // The list of keys starts at A.
    auto& key = dynamic_cast<juce::AudioParameterChoice&> (param (p, "tuneKey"));
    // Because the list starts at A, index 10 is G, the KEY default shown as "G".
    EXPECT_EQ (key.choices[0], "A");
    EXPECT_EQ (key.choices[10], "G");

    // Below and above the logarithmic range clamp to its ends; legal values are whole Hz.
    auto& mono = param (p, "monoBelow");
    EXPECT_FLOAT_EQ (mono.convertTo0to1 (5.0f), 0.0f);
    EXPECT_FLOAT_EQ (mono.convertTo0to1 (900.0f), 1.0f);
    // 119.6 Hz is not a legal value, so the round trip snaps it to the nearest whole Hz, 120.
    EXPECT_FLOAT_EQ (mono.convertFrom0to1 (mono.convertTo0to1 (119.6f)), 120.0f);
}
