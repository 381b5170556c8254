#pragma once

#include "cli/Loudness.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::cli
{
inline constexpr int numBands = 10;

struct BandReport
{
    double centre = 0; // Hz
    double midDb = 0; // mean square of the band's mid, dB (floored at -120)
    double sideDb = 0; // the same for the unprocessed side
    double sideOutDb = 0; // the side after processing
    double corrIn = 1; // left/right correlation of the band before processing
    double corrOut = 1; // and after
    double heldGain = 1; // SAFE's limit, energy-weighted over the file; 1 = never limited
    bool held = false; // heldGain below 0.99, the threshold the page uses
};

struct AssistProposal
{
    juce::String margin; // "MILD", "MODERATE", "AGGRESSIVE"
    int status = 1; // kr::AssistEngine::Status
    int width = 0; // proposed WIDTH in percent; 0 without an answer
    bool fullScale = false;
};

struct AnalysisReport
{
    juce::String file;
    double sampleRate = 0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    int blockSize = 0;
    std::optional<double> bpm;

    // Every parameter's plain value as text, in layout order.
    std::vector<std::pair<juce::String, juce::String>> settings;
    double widthAsked = 100;
    double monoBelow = 20;

    std::array<BandReport, numBands> bands {};
    int worstBand = 0;
    double correlation = 1;
    double monoLossDb = 0;
    double given = 100;

    double captureSeconds = 0; // the run's planned capture length
    double capturedSeconds = 0; // what was captured when it was judged
    std::array<AssistProposal, 3> assist {};

    LoudnessFigures loudness; // of the input
};

// "answered", "noSignal", "timedOut" (JSON) and "answered", "no signal", "timed out" (text).
juce::String statusName (int status);
juce::String statusText (int status);

// Band label as the page writes it: 24, 196, 1.6k, 12.5k.
juce::String bandLabel (double hz);
} // namespace orvane::cli
