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

// Target correlation of the critical band for an "assist_intensity" value:
// MILD 0.30, MODERATE 0.15, AGGRESSIVE 0.00.
double marginFor (float assistIntensityValue) noexcept;

// The WIDTH (whole percent in [0, 200]) at which the third most critical
// octave band reaches the margin.
AssistEngine::Result answerLaw (const AnswerInputs& in) noexcept;

} // namespace kr
