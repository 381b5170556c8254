#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvane::cli
{
class TrackingInputStream;

// An audio file opened for reading: WAV, AIFF, FLAC or Ogg Vorbis.
class InputFile
{
public:
    // Throws CliError (exitFailure) when the file is missing or not a readable audio file.
    explicit InputFile (const juce::File& file);
    ~InputFile();

    double sampleRate() const { return reader->sampleRate; }
    int numChannels() const { return (int) reader->numChannels; }
    juce::int64 lengthInSamples() const { return reader->lengthInSamples; }
    juce::String formatName() const { return reader->getFormatName(); }
    const juce::StringPairArray& metadata() const { return reader->metadataValues; }

    // Reads numSamples from position into channels 0... of the buffer. Throws
    // CliError (exitFailure) when the file ends before the length its header declares.
    void read (juce::AudioBuffer<float>& buffer, juce::int64 position, int numSamples);

private:
    juce::File file;
    TrackingInputStream* stream = nullptr; // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> reader;
};

// An audio file written under a temporary name in the target's folder and moved
// into place by commit(); destroyed without commit, it leaves nothing behind.
class OutputFile
{
public:
    // WAV (24-bit or 32-bit float) or FLAC (24-bit), chosen by the extension.
    // Throws CliError: exitUsage for an unsupported extension or depth,
    // exitFailure when the file cannot be created.
    // WAV metadata (broadcast extension, cues, ...) in the reader's form is
    // written back into a WAV output; FLAC output carries none.
    OutputFile (const juce::File& target, double sampleRate, int numChannels, int bits,
        const juce::StringPairArray& wavMetadata = {});
    ~OutputFile();

    void write (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Samples beyond full scale that an integer format had to clip.
    juce::int64 clippedSamples() const { return clipped; }

    // Finishes the file, checks it reads back whole, and moves it into place.
    void commit();

    // Throws CliError (exitUsage) when the target's extension or depth is not
    // one that can be written; lets a command refuse before reading any audio.
    static void checkTarget (const juce::File& target, int bits);

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 written = 0;
    juce::int64 clipped = 0;
    int numChannels = 0;
    bool clips = false;
};

// Writes the data under a temporary name and moves it into place.
void writeFileAtomically (const juce::File& target, const void* data, size_t size);

// The extensions of the formats InputFile reads (".wav", ".flac", ...), for
// picking audio files out of a folder.
juce::StringArray readableExtensions();

// True when both names lead to the same file (links included).
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace orvane::cli
