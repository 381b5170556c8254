#pragma once

#include <juce_core/juce_core.h>

namespace orvane::cli
{
// A one-line progress bar on standard error, shown only when standard error is
// a terminal, so logs and pipes stay clean.
class Progress
{
public:
    Progress (const juce::String& label, juce::int64 total, bool quiet);
    ~Progress();

    void update (juce::int64 done);
    // Clears the bar; further updates draw nothing.
    void finish();

    static bool stderrIsTerminal();

private:
    void draw (int percent);

    juce::String label;
    juce::int64 total;
    bool enabled;
    int lastPercent = -1;
};
} // namespace orvane::cli
