/*
 * Plays the host's part offline. The constructor sets up the processor in the order a host does.
 * process runs one block and advances the play head by its length, so the next getPosition reports
 * the file position of the following block.
 */
#include "cli/OfflineHost.h"

namespace orvane::cli
{
juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (true);
    info.setTimeInSamples (samplePosition);
    // Seconds are derived from the sample count: 96000 samples at 48000 Hz read as 2 s.
    info.setTimeInSeconds ((double) samplePosition / rate);
    if (tempo)
        info.setBpm (*tempo);
    return info;
}

OfflineHost::OfflineHost (juce::AudioProcessor& p, double sampleRate, int size, std::optional<double> bpm)
    : processor (p)
    , head (sampleRate, bpm)
    , blockSize (size)
{
    processor.setPlayHead (&head);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

OfflineHost::~OfflineHost()
{
    // Teardown runs in the reverse order of setup: resources first, then the play head is
    // detached.
    processor.releaseResources();
    processor.setPlayHead (nullptr);
}

void OfflineHost::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (numSamples <= blockSize && buffer.getNumChannels() >= 2);
    // The plug-in is stereo: it sees a two-channel view of the block.
    float* pair[] { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    // The buffer wraps the two existing channel pointers, so the processor writes straight into
    // the caller's buffer.
    juce::AudioBuffer<float> stereo (pair, 2, numSamples);
    midi.clear();
    processor.processBlock (stereo, midi);
    head.samplePosition += numSamples;
}
} // namespace orvane::cli
