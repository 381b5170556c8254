#include "assist/AnswerLaw.h"
#include "engine/BandLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kr
{

namespace
{

// A band must carry more than -70 dB of the total energy to count...
constexpr double relevance = 1e-7;
// ...and its side more than -90 dB of the band's own energy.
constexpr double sideFloor = 1e-9;
constexpr double noAnswerWidth = 200.0;

double trimForBand (const AnswerInputs& in, std::size_t band) noexcept
{
    switch (stereo::layout::regionOf ((int) band))
    {
        case 0: return in.trimLow;
        case 1: return in.trimMid;
        default: return in.trimHigh;
    }
}

} // namespace

double marginFor (float assistIntensityValue) noexcept
{
    // Compared as a truncated value rather than cast, so NaN or huge values
    // cannot hit an undefined int conversion.
    const double index = std::trunc (static_cast<double> (assistIntensityValue));
    if (index >= 2.0)
        return assistMargins[2];
    if (index >= 1.0)
        return assistMargins[1];
    return assistMargins[0];
}

AssistEngine::Result answerLaw (const AnswerInputs& in) noexcept
{
    const double m = marginFor (in.marginChoice);
    const bool monoBelowOn = stereo::layout::monoBelowIsOn (in.monoBelowHz);

    std::array<double, 10> total {};
    double sum = 0.0;
    for (std::size_t i = 0; i < 10; ++i)
    {
        total[i] = in.midEnergy[i] + in.sideEnergy[i];
        sum += total[i];
    }
    const double threshold = relevance * sum;

    std::array<double, 10> candidates {};
    std::size_t count = 0;

    for (std::size_t i = 0; i < 10; ++i)
    {
        const double a = in.midEnergy[i];
        const double b = in.sideEnergy[i];
        const double t = total[i];
        if (! (t > threshold))
            continue;

        // Share of the side energy the MONO BELOW high-pass leaves in the band.
        double k = 1.0;
        if (monoBelowOn)
        {
            if (! (in.centres[i] > in.monoBelowHz))
                continue;
            const double x = in.centres[i] / in.monoBelowHz;
            const double x4 = x * x * x * x;
            k = x4 / (1.0 + x4);
        }

        const double keptSide = monoBelowOn ? k * b : b;
        // Also guarantees b > 0, so the width below never divides by zero.
        if (! (keptSide > sideFloor * t))
            continue;

        // 100 g for the side gain g at which (A - g^2 B) / (A + g^2 B) = m.
        double w = 100.0 * std::sqrt ((1.0 - m) * a / ((1.0 + m) * b));
        if (monoBelowOn)
            w /= std::sqrt (k);

        const double candidate = w - trimForBand (in, i);
        // A NaN trim would make the sort below undefined.
        if (std::isnan (candidate))
            continue;
        candidates[count++] = candidate;
    }

    double width = noAnswerWidth;
    if (count >= 3)
    {
        std::sort (candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t> (count));
        width = candidates[2];
    }

    width = std::round (std::clamp (width, 0.0, noAnswerWidth));
    return { AssistEngine::answered, static_cast<float> (width) };
}

} // namespace kr
