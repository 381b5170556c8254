#pragma once

#include "assist/AssistEngine.h"

#include <array>

namespace kr
{

// Everything the proposed WIDTH depends on, read when a capture is judged.
struct AnswerInputs
{
    std::array<double, 10> midEnergy {}, sideEnergy {}, centres {};
    double monoBelowHz = 20.0;
    double trimLow = 0.0, trimMid = 0.0, trimHigh = 0.0;
    float marginChoice = 0.0f; // raw "assist_intensity" value
};

// Target correlation of the critical band for each "assist_intensity" choice, in
// the choices' order (MILD, MODERATE, AGGRESSIVE). The page states these figures;
// a test holds its copy to this one.
inline constexpr std::array<double, 3> assistMargins { 0.30, 0.15, 0.00 };

// The margin of an "assist_intensity" value; out-of-range values take the nearest end.
double marginFor (float assistIntensityValue) noexcept;

// The WIDTH (whole percent in [0, 200]) at which the third most critical
// octave band reaches the margin.
AssistEngine::Result answerLaw (const AnswerInputs& in) noexcept;

} // namespace kr
