#pragma once

#include "cli/Arguments.h"

#include <atomic>
#include <functional>
#include <vector>

namespace orvane::cli
{
// One input of a run, and where its render goes.
struct BatchItem
{
    juce::File input;
    juce::String name; // as the summary shows it: the file name, or its path below a folder given with --recursive
    juce::File output; // render only
};

// The files the positional arguments name: files as given, folders (with
// --recursive) walked for audio files in name order, skipping `exclude` and
// everything under it. Throws CliError: exitUsage for a folder without
// --recursive, exitFailure when nothing is left to process.
std::vector<BatchItem> collectInputs (const Options& options, const juce::File& exclude = {});

struct Outcome
{
    enum Status
    {
        notStarted,
        done,
        failed,
        interrupted
    };
    Status status = notStarted;
    juce::String error;
    int exitCode = 0; // of a failure, as the single-file form exits with it
};

// Runs work (index, samplesDone) for every item on `threads` threads, each item
// once, and returns how each went. The calling thread draws one progress bar
// for all items (total: the samples their headers declare) and waits. After an
// interrupt, running items stop at their next block and no further item starts.
std::vector<Outcome> runBatch (const std::vector<BatchItem>& items, int threads, const juce::String& label, bool quiet,
    const std::function<void (size_t, std::atomic<juce::int64>&)>& work);

// One job per core unless --jobs says otherwise, and never more than there are items.
int jobCount (const Options& options, size_t items);

// "ok", "failed", "interrupted" or "not started", for the summaries.
juce::String outcomeName (Outcome::Status status);
} // namespace orvane::cli
