/*
 * Draws a one-line percentage bar on standard error and redraws it only when the whole percentage
 * changes. The bar is erased by finish or by the destructor. It is enabled only when not quiet,
 * when the total reaches minimumSamplesForBar, and when standard error is a terminal; once
 * disabled it stays off.
 */
#include "cli/Progress.h"

#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
// These macros map to the platform's own isatty and fileno spellings.
#define ORVANE_ISATTY _isatty
#define ORVANE_FILENO _fileno
#else
#include <unistd.h>
#define ORVANE_ISATTY isatty
#define ORVANE_FILENO fileno
#endif

namespace orvane::cli
{
// A bar flickering past on a short file is noise; below this it stays hidden.
static constexpr juce::int64 minimumSamplesForBar = 48000 * 5;

bool Progress::stderrIsTerminal()
{
    return ORVANE_ISATTY (ORVANE_FILENO (stderr)) != 0;
}

Progress::Progress (const juce::String& l, juce::int64 t, bool quiet)
    : label (l)
    , total (t)
    , enabled (! quiet && t >= minimumSamplesForBar && stderrIsTerminal())
{
}

Progress::~Progress() { finish(); }

void Progress::update (juce::int64 done)
{
    if (! enabled || total <= 0)
        return;
    // Computed in 64 bits and clamped: 120000 done of 480000 gives 25.
    const int percent = (int) juce::jlimit<juce::int64> (0, 100, done * 100 / total);
    if (percent != lastPercent)
        draw (percent);
}

void Progress::draw (int percent)
{
    lastPercent = percent;
    constexpr int width = 30;
    // Integer arithmetic: 25 percent fills 25 * 30 / 100 = 7 cells and leaves 23 dots.
    const int filled = percent * width / 100;
    juce::String bar;
    // The leading carriage return sends the cursor back to the line start, so each draw overwrites
    // the last.
    bar << "\r" << label << " [" << juce::String::repeatedString ("#", filled)
        << juce::String::repeatedString (".", width - filled) << "] " << percent << "%";
    std::fputs (bar.toRawUTF8(), stderr);
    std::fflush (stderr);
}

void Progress::finish()
{
    if (! enabled)
        return;
    // Cleared before erasing, so the destructor's finish after an explicit finish writes nothing.
    enabled = false;
    // Erase the bar so the next line starts clean.
    std::fputs ("\r\033[K", stderr);
    std::fflush (stderr);
}
} // namespace orvane::cli
