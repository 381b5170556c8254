#pragma once

#include "cli/Arguments.h"
#include "cli/ParameterAssignment.h"

#include "plugin/PluginProcessor.h"

namespace orvane::cli
{
// The settings of a run, read and checked before any audio is touched.
struct Settings
{
    juce::MemoryBlock state; // empty when no --state was given
    std::vector<Assignment> assignments; // the --set values, in order
};

// Reads the --state blob (throws CliError exitFailure if unreadable or not a
// saved state of this plug-in) and resolves the --set values (exitUsage).
Settings readSettings (const Options& options);

// The state first, then the --set values: the processor starts at them.
void applySettings (OrvaneProcessor& processor, const Settings& settings);

// Writes getStateInformation() to the --save-state file.
void saveState (OrvaneProcessor& processor, const juce::File& file);
} // namespace orvane::cli
