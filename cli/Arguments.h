#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvane::cli
{
// The command line, checked for shape only: files and parameter values are
// checked by the commands that use them.
struct Options
{
    juce::String command;           // "render", "analyse", "params", "make-demo", "help"
    juce::StringArray files;        // positional arguments
    juce::StringArray assignments;  // "ID=VALUE", in the order given
    juce::String stateFile, saveStateFile, plotFile;
    int blockSize = 512;
    int bits = 24;
    std::optional<double> bpm;
    bool json = false;
    bool quiet = false;
};

// Host block sizes stay within this; the analysis reads the mono-loss windows
// once per block and relies on a block holding fewer than the engine's 29.
inline constexpr int maxBlockSize = 16384;

// Throws CliError (exitUsage) on an unknown command or option, a missing or
// malformed option value, or the wrong number of files.
Options parseArguments (const juce::StringArray& args);

juce::String usageText();
} // namespace orvane::cli
