#pragma once

#include "cli/AnalysisReport.h"

namespace orvane::cli
{
// The report as a readable table.
juce::String writeTextReport (const AnalysisReport& report);

// The report as one JSON object.
juce::String writeJsonReport (const AnalysisReport& report);
juce::var jsonReport (const AnalysisReport& report);

// The per-octave correlation bars as an SVG document, drawn like the page's
// band display: the same geometry, colours and safe floor.
juce::String writeSvgPlot (const AnalysisReport& report);
} // namespace orvane::cli
