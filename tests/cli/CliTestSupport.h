#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::clitest
{
struct RunResult
{
    int exitCode = -1;
    std::string out, err;
};

// Runs the built program with these arguments, stdout and stderr captured apart
// (so stderr is a pipe, as in a script).
RunResult runOrvane (const std::vector<juce::String>& args);

// The program started and left running, for a test that acts while it works.
class RunningOrvane
{
public:
    explicit RunningOrvane (const std::vector<juce::String>& args);
    ~RunningOrvane();
    void signal (int number) const; // e.g. SIGINT, as Ctrl-C sends it
    RunResult wait(); // collects the output and the exit code

private:
    int pid = -1;
    int outFd = -1, errFd = -1;
    RunResult result;
};

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::StringArray names() const; // every entry, hidden ones included
    const juce::File& path() const { return folder; }

private:
    juce::File folder;
};

// Writes a WAV of the given channels (32-bit float unless bits says otherwise).
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate = 48000.0, int bits = 32);
void writeAudioFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
    double sampleRate, int bits, int quality = 0);

// Reads any file the program writes; fails the test when it cannot.
juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr);

// Stereo noise built as independent mid and side, side at `sideGain` times the
// mid's level: every octave band then has the left/right correlation
// (1 - g^2) / (1 + g^2).
juce::AudioBuffer<float> midSideNoise (double seconds, double sideGain, double sampleRate = 48000.0, juce::int64 seed = 7);

juce::var parseJson (const std::string& text);
} // namespace orvane::clitest
