/*
 * Turns ASSIST status codes and band centre frequencies into the words and labels that the reports
 * print.
 */
#include "cli/AnalysisReport.h"

#include "assist/AssistEngine.h"

#include <cmath>

namespace orvane::cli
{
// Gives the identifier form used in JSON; any code outside the four known statuses becomes
// "unknown".
juce::String statusName (int status)
{
    switch (status)
    {
        case kr::AssistEngine::answered: return "answered";
        case kr::AssistEngine::noSignal: return "noSignal";
        case kr::AssistEngine::fullScale: return "fullScale";
        case kr::AssistEngine::timedOut: return "timedOut";
        default: return "unknown";
    }
}

// Gives the readable form used in text reports, with the same fallback to "unknown".
juce::String statusText (int status)
{
    switch (status)
    {
        case kr::AssistEngine::answered: return "answered";
        case kr::AssistEngine::noSignal: return "no signal";
        case kr::AssistEngine::fullScale: return "full scale";
        case kr::AssistEngine::timedOut: return "timed out";
        default: return "unknown";
    }
}

// Gives whole hertz below 1 kHz and tenths of a kilohertz above it, dropping a ".0": 24.4 gives
// "24", 1550 gives "1.6k", 2000 gives "2k".
juce::String bandLabel (double hz)
{
    // Halves round up, as on the page.
    if (hz >= 1000.0)
    {
        // Counts hundreds of hertz, rounded: 12500 Hz gives 125, which is not a multiple of ten,
        // so the label is "12.5k".
        const double tenths = std::floor (hz / 100.0 + 0.5);
        const auto whole = ((long long) tenths) % 10 == 0;
        return (whole ? juce::String ((int) (tenths / 10.0)) : juce::String (tenths / 10.0, 1)) + "k";
    }
    return juce::String ((int) std::floor (hz + 0.5));
}
} // namespace orvane::cli
