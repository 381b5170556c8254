#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <memory>
#include <vector>

namespace orvane::cli
{
// What a mastering engineer checks before signing off: integrated loudness and
// loudness range as EBU R 128 defines them, and the highest sample and true
// peak over all channels. Silence, or a file shorter than one gating block,
// has no integrated loudness and no peak: those read as minus infinity.
struct LoudnessFigures
{
    static constexpr double none = -std::numeric_limits<double>::infinity();
    double integratedLufs = none;
    double rangeLu = 0;
    double samplePeakDbfs = none;
    double truePeakDbtp = none;
};

// Whole-file loudness and peaks, measured by libebur128 with its standard
// channel map (left, right, centre, unused, surrounds).
class LoudnessMeter
{
public:
    // Throws CliError (exitFailure) when the library cannot measure this layout.
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    // Adds the first numSamples of every channel of the buffer the meter was made for.
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    LoudnessFigures figures() const;

private:
    struct Library; // the library's state, kept out of this header
    std::unique_ptr<Library> library;
    int channels;
    std::vector<float> interleaved;
};
} // namespace orvane::cli
