#pragma once

#include "plugin/ParameterTable.h"

#include <optional>
#include <string>
#include <string_view>

// Each parameter's text, written once: what hosts show in their generic controls and
// automation lanes, what the page shows in a typed field and reads to a screen reader,
// and how a typed text turns back into a value. Standard library only.
namespace kr
{
// The text of a plain value: "118 %", "−0.3 dB" (U+2212), "120 Hz", "Off", a choice's
// name. Never a negative zero.
std::string valueText (Param p, float plain);

// The plain value a typed text means, clamped to the range and snapped to the step, or
// nothing when the text cannot be read. It takes bare numbers, numbers with the
// parameter's unit, a comma as the decimal sign, "k" for kHz, U+2212 as a minus, and
// words: "off" and "on" for switches (and "off" for MONO BELOW), a choice's name in
// any case.
std::optional<float> parseValue (Param p, std::string_view typed);

// A plain value on the parameter's grid: clamped to the range, on the nearest step.
float snapToLegal (Param p, float plain);
} // namespace kr
