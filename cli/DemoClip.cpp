#include "cli/AudioFileIO.h"
#include "cli/CliError.h"
#include "cli/Commands.h"

#include <cmath>

namespace orvane::cli
{
// A short stereo mix for trying the tools without material of one's own: a
// near-mono bass, a half-correlated chord in the middle and a wide, bright top.
int runMakeDemo (const Options& options)
{
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.files[0]);
    constexpr double rate = 48000.0;
    constexpr int seconds = 8;
    constexpr int length = (int) rate * seconds;
    const double twoPi = juce::MathConstants<double>::twoPi;

    juce::AudioBuffer<float> mix (2, length);
    juce::Random random (20240611);
    double brightL = 0, brightR = 0, lastL = 0, lastR = 0, lowSide = 0, kickPhase = 0;
    const double chord[] { 220.0, 277.18, 329.63, 440.0 };

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double beat = std::fmod (t * 2.0, 1.0); // 120 bpm

        // Bass: the same in both channels, with a trace of low side.
        // The kick's pitch falls, so its phase is accumulated rather than computed from t.
        kickPhase = beat * 2.0 < 1.0 / rate ? 0.0 : kickPhase + twoPi * (45.0 + 40.0 * std::exp (-beat * 25.0)) / rate;
        const double kick = 0.35 * std::exp (-beat * 9.0) * std::sin (kickPhase);
        const double bass = 0.2 * std::sin (twoPi * 55.0 * t) + kick;
        lowSide += 0.002 * ((random.nextDouble() * 2 - 1) - lowSide);

        // Chord: each note placed with its own phase offset between the channels.
        double padL = 0, padR = 0;
        for (int k = 0; k < 4; ++k)
        {
            padL += 0.045 * std::sin (twoPi * chord[k] * t);
            padR += 0.045 * std::sin (twoPi * chord[k] * t + 0.2 * (k + 1));
        }

        // Top: independent noise per channel, differentiated to tilt it upwards,
        // shaped as eighth-note hats.
        const double hat = 0.5 + 0.5 * std::exp (-std::fmod (t * 4.0, 1.0) * 12.0);
        const double nL = random.nextDouble() * 2 - 1, nR = random.nextDouble() * 2 - 1;
        brightL = 0.5 * (nL - lastL);
        brightR = 0.5 * (nR - lastR);
        lastL = nL;
        lastR = nR;

        mix.setSample (0, i, (float) (bass + lowSide + padL + 0.25 * hat * brightL));
        mix.setSample (1, i, (float) (bass - lowSide + padR + 0.25 * hat * brightR));
    }

    // Short fades so the clip starts and ends without a click.
    const int fade = (int) (0.02 * rate);
    mix.applyGainRamp (0, fade, 0.0f, 1.0f);
    mix.applyGainRamp (length - fade, fade, 1.0f, 0.0f);

    OutputFile out (target, rate, 2, 24);
    out.write (mix, length);
    out.commit();
    return exitOk;
}
} // namespace orvane::cli
