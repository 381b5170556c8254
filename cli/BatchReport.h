#pragma once

#include "cli/AnalysisReport.h"
#include "cli/Batch.h"
#include "cli/Loudness.h"

#include <optional>
#include <vector>

namespace orvane::cli
{
struct RenderResult
{
    LoudnessFigures in, out;
    juce::int64 clippedSamples = 0;
};

// A level in dB with its sign, or "-inf" for none.
juce::String levelText (double db, int decimals = 1);

// The figures as a JSON object; none is null, as JSON has no infinity.
juce::var loudnessJson (const LoudnessFigures& figures);

// True when there is a ceiling and the true peak is above it.
bool exceedsCeiling (const LoudnessFigures& figures, std::optional<double> ceiling);

// 0 when every item was done, else 1.
int batchExitCode (const std::vector<Outcome>& outcomes);

// One render: its input and output figures as a short block.
juce::String writeRenderBlock (const BatchItem& item, const RenderResult& result, std::optional<double> ceiling);

// Every item of a batch, one row each, ending with the counts.
juce::String writeRenderSummary (const std::vector<BatchItem>&, const std::vector<Outcome>&, const std::vector<RenderResult>&, std::optional<double> ceiling);
juce::String writeRenderJson (const std::vector<BatchItem>&, const std::vector<Outcome>&, const std::vector<RenderResult>&, std::optional<double> ceiling);
juce::String writeRenderCsv (const std::vector<BatchItem>&, const std::vector<Outcome>&, const std::vector<RenderResult>&, std::optional<double> ceiling);

juce::String writeAnalyseSummary (const std::vector<BatchItem>&, const std::vector<Outcome>&, const std::vector<AnalysisReport>&);
juce::String writeAnalyseJson (const std::vector<BatchItem>&, const std::vector<Outcome>&, const std::vector<AnalysisReport>&);
juce::String writeAnalyseCsv (const std::vector<BatchItem>&, const std::vector<Outcome>&, const std::vector<AnalysisReport>&);
} // namespace orvane::cli
