#pragma once

#include "cli/Arguments.h"
#include "cli/ParameterAssignment.h"

#include "plugin/PluginProcessor.h"
#include "plugin/UserPresets.h"

#include <optional>

namespace orvane::cli
{
// The settings of a run, read and checked before any audio is touched.
struct Settings
{
    juce::MemoryBlock state; // empty when no --state was given
    int factoryPreset = -1; // the --preset named a factory preset
    std::optional<kr::Settings> userPreset; // the --preset named a user preset or a file
    std::vector<Assignment> assignments; // the --set values, in order
};

// Reads the --state blob (throws CliError exitFailure if unreadable or not a
// saved state of this plug-in), the --preset (exitUsage for an unknown name,
// exitFailure for a file that is not a usable preset) and resolves the --set
// values (exitUsage).
Settings readSettings (const Options& options);

// The state first, then the preset, then the --set values: the processor starts at them.
void applySettings (OrvaneProcessor& processor, const Settings& settings);

// What a --preset names: a factory preset (any case), else an existing file, else
// a user preset in the user's presets folder (any case).
struct PresetChoice
{
    int factory = -1;
    std::optional<kr::Settings> settings;
};
PresetChoice resolvePreset (const juce::String& text, const kr::UserPresets& userPresets);

// The text 'orvane presets' prints.
juce::String describePresets (const kr::UserPresets& userPresets);

// Writes getStateInformation() to the --save-state file.
void saveState (OrvaneProcessor& processor, const juce::File& file);
} // namespace orvane::cli
