/*
 * Builds a parameter layout straight from framework parameter objects, with the same identifiers,
 * version hints, names, ranges and defaults as the shared parameter table. Three small helpers
 * wrap the construction of float, switch and choice parameters. A custom range gives Mono Below
 * its logarithmic mapping. makeLayout adds fourteen parameters in a fixed order, and that order is
 * what hosts see and store.
 */
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The label becomes the unit text that hosts show after the value, such as "%" or "Hz".
std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, int version, const char* name,
    juce::NormalisableRange<float> range, float defaultValue,
    const char* label)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterBool> switchParam (const char* id, int version, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, version }, name, defaultValue);
}

// Every choice parameter gets version hint 2 here; float and switch helpers take theirs from the
// caller.
std::unique_ptr<juce::AudioParameterChoice> choiceParam (const char* id, const char* name,
    const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 2 }, name, choices, defaultIndex);
}

// Logarithmic 20..400 Hz with whole-Hz legal values; single precision on purpose,
// since the normalised positions hosts store depend on it.
juce::NormalisableRange<float> monoBelowRange()
{
    // From 0..1: t = 0.5 gives 20 · √20 ≈ 89.4, which the snap rounds to 89 Hz. Back to 0..1: 120
    // Hz gives log 6 / log 20 ≈ 0.598. A value below 20 is raised to 20 first, so the logarithm
    // never sees zero or a negative number.
    return { 20.0f, 400.0f,
        [] (float s, float e, float t)
        { return s * std::pow (e / s, juce::jlimit (0.0f, 1.0f, t)); },
        [] (float s, float e, float v)
        { return juce::jlimit (0.0f, 1.0f, std::log (std::max (v, s) / s) / std::log (e / s)); },
        [] (float, float, float v)
        { return std::round (v); } };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OrvaneProcessor::makeLayout()
{
    namespace id = orvane::ids;
    Layout layout;
    // Argument order is host order. Choice defaults are indexes into their lists: 10 picks "G" for
    // Key, and 1 picks "MODERATE" for the margin.
    layout.add (floatParam (id::width, 1, "Width", { 0.0f, 220.0f, 1.0f }, 100.0f, "%"),
        floatParam (id::monoBelow, 1, "Mono Below", monoBelowRange(), 120.0f, "Hz"),
        switchParam (id::safe, 1, "Safe", true),
        floatParam (id::output, 1, "Output", { -12.0f, 12.0f, 0.1f }, 0.0f, "dB"),
        floatParam (id::trimLow, 2, "Trim Low", { -50.0f, 50.0f, 1.0f }, 0.0f, "%"),
        floatParam (id::trimMid, 2, "Trim Mid", { -50.0f, 50.0f, 1.0f }, 0.0f, "%"),
        floatParam (id::trimHigh, 2, "Trim High", { -50.0f, 50.0f, 1.0f }, 0.0f, "%"),
        choiceParam (id::audition, "Audition", { "OFF", "MONO", "DIFF" }, 0),
        switchParam (id::autoMatch, 2, "Output Match", true),
        choiceParam (id::assistIntensity, "ASSIST Margin", { "MILD", "MODERATE", "AGGRESSIVE" }, 1),
        switchParam (id::assistRun, 2, "ASSIST Run", false),
        switchParam (id::tuneOn, 2, "Tune", true),
        choiceParam (id::tuneKey, "Key", { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" }, 10),
        choiceParam (id::pitch, "Pitch", { "440", "432" }, 0));
    return layout;
}
