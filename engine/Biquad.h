#pragma once

#include <cmath>
#include <numbers>

namespace kr::stereo
{

// One second-order section in transposed direct form II, coefficients divided by a0.
// A new section is the identity. The design setters write coefficients only, so a
// filter can be retuned mid-stream and carry on from its current state.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;

    double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept
    {
        s1 = 0;
        s2 = 0;
    }

    // Butterworth low-pass, Q = 1/sqrt(2).
    void setLowpass (double frequency, double sampleRate) noexcept
    {
        const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
        const double cosw = std::cos (w);
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 - cosw) * 0.5 / a0;
        b1 = (1.0 - cosw) / a0;
        b2 = b0;
        a1 = -2.0 * cosw / a0;
        a2 = (1.0 - alpha) / a0;
    }

    // Butterworth high-pass, Q = 1/sqrt(2).
    void setHighpass (double frequency, double sampleRate) noexcept
    {
        const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
        const double cosw = std::cos (w);
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 + cosw) * 0.5 / a0;
        b1 = -(1.0 + cosw) / a0;
        b2 = b0;
        a1 = -2.0 * cosw / a0;
        a2 = (1.0 - alpha) / a0;
    }

    // Band-pass with 0 dB peak gain, Q = 0.91 (one octave band per cascade of two).
    void setBandpass (double frequency, double sampleRate) noexcept
    {
        const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
        const double cosw = std::cos (w);
        const double alpha = std::sin (w) / 1.82;
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b1 = 0.0;
        b2 = -alpha / a0;
        a1 = -2.0 * cosw / a0;
        a2 = (1.0 - alpha) / a0;
    }
};

} // namespace kr::stereo
