#pragma once

#include "engine/Biquad.h"

namespace kr::stereo
{

// The coefficients of N lanes as parallel arrays; every lane starts as the identity.
template<int N>
struct LaneCoefficients
{
    double b0[N], b1[N], b2[N], a1[N], a2[N];

    LaneCoefficients() noexcept
    {
        for (int i = 0; i < N; ++i)
            setCoefficients (i, Biquad {});
    }

    void setCoefficients (int i, const Biquad& design) noexcept
    {
        b0[i] = design.b0;
        b1[i] = design.b1;
        b2[i] = design.b2;
        a1[i] = design.a1;
        a2[i] = design.a2;
    }
};

// N independent sections stored as parallel arrays, so one loop runs all of them
// side by side. Each lane does exactly the arithmetic of Biquad::process in the
// same order, so results are bit-identical to N separate Biquad objects.
template<int N>
struct BiquadBank : LaneCoefficients<N>
{
    static constexpr int size = N;
    using LaneCoefficients<N>::b0, LaneCoefficients<N>::b1, LaneCoefficients<N>::b2,
        LaneCoefficients<N>::a1, LaneCoefficients<N>::a2;

    double s1[N] {}, s2[N] {};

    Biquad section (int i) const noexcept { return { b0[i], b1[i], b2[i], a1[i], a2[i], s1[i], s2[i] }; }

    void clearState() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            s1[i] = 0;
            s2[i] = 0;
        }
    }

    // Every lane filters the same input sample.
    void process (double x, double* y) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            const double out = b0[i] * x + s1[i];
            s1[i] = b1[i] * x - a1[i] * out + s2[i];
            s2[i] = b2[i] * x - a2[i] * out;
            y[i] = out;
        }
    }
};

// Ten band-passes, each a cascade of two sections that share one set of
// coefficients (the square of one response makes the meter's octave band).
struct BandPassBank : LaneCoefficients<10>
{
    static constexpr int numBands = 10;
    static constexpr int numStages = 2;

    double s1[numStages][numBands] {}, s2[numStages][numBands] {};

    Biquad section (int band, int stage) const noexcept
    {
        return { b0[band], b1[band], b2[band], a1[band], a2[band], s1[stage][band], s2[stage][band] };
    }

    void clearState() noexcept
    {
        for (int st = 0; st < numStages; ++st)
            for (int b = 0; b < numBands; ++b)
            {
                s1[st][b] = 0;
                s2[st][b] = 0;
            }
    }

    // y[b] = band b of x, through both sections.
    void process (double x, double* y) noexcept
    {
        for (int b = 0; b < numBands; ++b)
        {
            const double first = b0[b] * x + s1[0][b];
            s1[0][b] = b1[b] * x - a1[b] * first + s2[0][b];
            s2[0][b] = b2[b] * x - a2[b] * first;

            const double second = b0[b] * first + s1[1][b];
            s1[1][b] = b1[b] * first - a1[b] * second + s2[1][b];
            s2[1][b] = b2[b] * first - a2[b] * second;
            y[b] = second;
        }
    }
};

} // namespace kr::stereo
