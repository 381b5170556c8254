#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace orvane::cli
{
// One "--set ID=VALUE", resolved to the parameter's own identifier and the
// normalised value a host would send for it.
struct Assignment
{
    juce::String paramId;
    float normalised;
};

// Resolves every "ID=VALUE" against the processor's parameters. Floats are
// clamped and snapped by the parameter's own range (an optional unit such as
// "80Hz" or "150%" is accepted); switches take on/off/true/false/1/0; choices take
// their text (any case) or index. Throws CliError (exitUsage) naming the valid
// identifiers or values.
std::vector<Assignment> resolveAssignments (juce::AudioProcessor& processor, const juce::StringArray& texts);

// Sets each value through the parameter object, as a host does.
void applyAssignments (juce::AudioProcessor& processor, const std::vector<Assignment>& assignments);

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& paramId);

// The plain value of a parameter as text, in its own terms: "150", "on", "MONO".
juce::String plainText (juce::RangedAudioParameter& parameter);

// The table printed by 'orvane params', read from the plug-in's parameter table.
juce::String describeParameters();

// Shortest decimal form of a number: 100, 0.1, 89.44.
juce::String formatNumber (double value, int maxDecimals = 4);
} // namespace orvane::cli
