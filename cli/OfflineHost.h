#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace orvane::cli
{
// The transport an offline run reports: playing from the file's start, with a
// tempo only when one was given.
class OfflinePlayHead final : public juce::AudioPlayHead
{
public:
    OfflinePlayHead (double sampleRate, std::optional<double> bpm)
        : rate (sampleRate)
        , tempo (bpm)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override;

    juce::int64 samplePosition = 0;

private:
    double rate;
    std::optional<double> tempo;
};

// Drives one processor as a host does: play head, rate and block size, prepare,
// then blocks of at most the prepared size on the first two channels, with the
// processor's own parameters as they were set before prepare.
class OfflineHost
{
public:
    OfflineHost (juce::AudioProcessor& processor, double sampleRate, int blockSize, std::optional<double> bpm);
    ~OfflineHost();

    // Processes channels 0 and 1 of the buffer in place, numSamples <= blockSize.
    // Further channels are not passed to the processor and stay untouched.
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    OfflinePlayHead& playHead() { return head; }

private:
    juce::AudioProcessor& processor;
    OfflinePlayHead head;
    int blockSize;
    juce::MidiBuffer midi;
};
} // namespace orvane::cli
