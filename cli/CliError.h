#pragma once

#include <juce_core/juce_core.h>

namespace orvane::cli
{
// Exit codes: scripts tell a mistake in the command line from a file that
// could not be read or written.
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1, // input/output or format errors
    exitUsage = 2 // bad command line
};

// A failure that ends the command with a one-line message on standard error.
struct CliError
{
    int exitCode;
    juce::String message;
};

[[noreturn]] inline void failUsage (const juce::String& message) { throw CliError { exitUsage, message }; }
[[noreturn]] inline void failIo (const juce::String& message) { throw CliError { exitFailure, message }; }
} // namespace orvane::cli
