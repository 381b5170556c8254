/*
 * Measures whole-file loudness by passing each block to libebur128 in interleaved form, then
 * reading integrated loudness, loudness range and per-channel peaks back from the library's
 * running state. The library state lives in the private Library struct, whose destructor frees it
 * whenever the meter goes away, including when the constructor throws. add may be called any
 * number of times before figures.
 */
#include "cli/Loudness.h"
#include "cli/CliError.h"

#include <ebur128.h>

#include <cmath>

namespace orvane::cli
{
struct LoudnessMeter::Library
{
    ebur128_state* state = nullptr;
    // Runs whenever the meter is destroyed, and also when the constructor fails after make_unique,
    // because a fully built member is still destroyed.
    ~Library() { ebur128_destroy (&state); }
};

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate)
    : library (std::make_unique<Library>())
    , channels (numChannels)
{
    auto*& state = library->state;
    // The library takes a whole-number rate, so the rate is rounded: 44100.0 stays 44100. The four
    // modes ask for exactly the figures that figures() reads.
    state = ebur128_init ((unsigned int) numChannels, (unsigned long) std::lround (sampleRate),
        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    if (state == nullptr)
        failIo ("cannot measure loudness of " + juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= channels);
    // The vector keeps its capacity between calls, so it reallocates only when a longer block
    // arrives. Frame i of channel ch lands at i * channels + ch: with two channels, frame 3 of the
    // right channel is element 7.
    interleaved.resize ((size_t) (numSamples * channels));
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) (i * channels + ch)] = data[i];
    }
    // The count passed is frames, not floats; each frame holds one sample per channel.
    if (ebur128_add_frames_float (library->state, interleaved.data(), (size_t) numSamples) != EBUR128_SUCCESS)
        failIo ("the loudness meter ran out of memory");
}

LoudnessFigures LoudnessMeter::figures() const
{
    // A zero peak, which is digital silence, becomes none instead of the logarithm of zero.
    auto decibels = [] (double linear)
    { return linear > 0.0 ? 20.0 * std::log10 (linear) : LoudnessFigures::none; };

    auto* state = library->state;
    LoudnessFigures f;
    double value = 0;
    // Silence gives -HUGE_VAL, which is what "none" means.
    if (ebur128_loudness_global (state, &value) == EBUR128_SUCCESS && std::isfinite (value))
        f.integratedLufs = value;
    if (ebur128_loudness_range (state, &value) == EBUR128_SUCCESS && std::isfinite (value))
        f.rangeLu = value;

    // Both peaks start at zero, so a channel whose query fails cannot lower the result. The
    // maximum is taken in linear terms and converted to decibels once.
    double sample = 0, truePeak = 0;
    for (unsigned int ch = 0; ch < (unsigned int) channels; ++ch)
    {
        if (ebur128_sample_peak (state, ch, &value) == EBUR128_SUCCESS)
            sample = std::max (sample, value);
        if (ebur128_true_peak (state, ch, &value) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, value);
    }
    f.samplePeakDbfs = decibels (sample);
    // A true peak is never below the sample peak; the interpolator's ripple can
    // read a hair under a sample that sits on the peak.
    f.truePeakDbtp = decibels (std::max (truePeak, sample));
    return f;
}
} // namespace orvane::cli
