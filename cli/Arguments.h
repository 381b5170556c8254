#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvane::cli
{
// A common delivery ceiling: a true peak a decibel under full scale leaves room
// for the overs a lossy encoder adds.
inline constexpr double defaultCeilingDbtp = -1.0;

// The command line, checked for shape only: files and parameter values are
// checked by the commands that use them.
struct Options
{
    juce::String command; // "render", "analyse", "params", "presets", "make-demo", "help", "version"
    juce::StringArray files; // positional arguments
    juce::StringArray assignments; // "ID=VALUE", in the order given
    juce::String stateFile, saveStateFile, plotFile;
    juce::String preset; // a factory or user preset's name, or a preset file
    int blockSize = 512;
    int bits = 24;
    std::optional<double> bpm;
    bool json = false;
    bool csv = false;
    bool quiet = false;

    // Several files at once: renders go into outDir under their own names.
    juce::String outDir;
    bool recursive = false;
    int jobs = 0; // 0: one per core

    // The output's true peak above this draws a warning; none with --ceiling off.
    std::optional<double> ceiling = defaultCeilingDbtp;

    // A batch prints a summary; "render IN OUT" and "analyse IN" print one report.
    bool isBatch() const { return outDir.isNotEmpty() || recursive || (command == "analyse" && files.size() > 1); }
};

// Host block sizes stay within this; the analysis reads the mono-loss windows
// once per block and relies on a block holding fewer than the engine's 29.
inline constexpr int maxBlockSize = 16384;

// Throws CliError (exitUsage) on an unknown command or option, a missing or
// malformed option value, or the wrong number of files.
Options parseArguments (const juce::StringArray& args);

juce::String usageText();
} // namespace orvane::cli
