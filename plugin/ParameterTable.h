#pragma once

#include "plugin/ParameterIds.h"

#include <array>
#include <span>
#include <string_view>

// The plug-in's parameters, written once: identifier, version hint, name, range,
// default, choices and unit of each, in the order hosts see them. The layout, the
// engine's settings, the saved state, the editor, the command line and the page's
// check all read them from here. Standard library only, so that programs without
// the framework can read it too.
namespace kr
{
// The parameters in layout order; a value is the row of its parameter in the table.
enum class Param
{
    width,
    monoBelow,
    safe,
    output,
    trimLow,
    trimMid,
    trimHigh,
    audition,
    autoMatch,
    assistIntensity,
    assistRun,
    tuneOn,
    tuneKey,
    pitch,
};

inline constexpr int numParams = 14;

enum class ParamKind
{
    number, // a float in its unit
    toggle, // off / on, plain values 0 and 1
    choice // the index of one of its choices
};

// How a number's range maps onto the host's 0..1.
enum class Scale
{
    linear,
    logarithmic // by ratio; legal values are whole multiples of the step
};

struct ParamSpec
{
    const char* id;
    int versionHint;
    const char* name;
    ParamKind kind;
    float minimum;
    float maximum;
    float step; // 0: continuous
    Scale scale;
    float defaultValue; // plain: in the unit, 0 or 1 for a toggle, the index for a choice
    const char* unit;
    std::span<const char* const> choices;
};

namespace choices
{
inline constexpr const char* audition[] = { "OFF", "MONO", "DIFF" };
inline constexpr const char* assistIntensity[] = { "MILD", "MODERATE", "AGGRESSIVE" };
inline constexpr const char* tuneKey[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
inline constexpr const char* pitch[] = { "440", "432" };
} // namespace choices

namespace detail
{
constexpr ParamSpec number (const char* id, int version, const char* name, float minimum, float maximum, float step,
    float defaultValue, const char* unit, Scale scale = Scale::linear)
{
    return { id, version, name, ParamKind::number, minimum, maximum, step, scale, defaultValue, unit, {} };
}

constexpr ParamSpec toggle (const char* id, int version, const char* name, bool on)
{
    return { id, version, name, ParamKind::toggle, 0.0f, 1.0f, 1.0f, Scale::linear, on ? 1.0f : 0.0f, "", {} };
}

// Choices were added in the second version of the set.
constexpr ParamSpec choice (const char* id, const char* name, std::span<const char* const> texts, int defaultIndex)
{
    return { id, 2, name, ParamKind::choice, 0.0f, (float) texts.size() - 1.0f, 1.0f, Scale::linear,
        (float) defaultIndex, "", texts };
}
} // namespace detail

// FROZEN as far as hosts can see: identifiers, version hints, names, ranges and the
// order are stored in projects and automation lanes. Append, never reorder.
inline constexpr std::array<ParamSpec, numParams> paramTable { {
    detail::number (orvane::ids::width, 1, "Width", 0.0f, 220.0f, 1.0f, 100.0f, "%"),
    // The lowest value switches MONO BELOW off.
    detail::number (orvane::ids::monoBelow, 1, "Mono Below", 20.0f, 400.0f, 1.0f, 120.0f, "Hz", Scale::logarithmic),
    detail::toggle (orvane::ids::safe, 1, "Safe", true),
    detail::number (orvane::ids::output, 1, "Output", -12.0f, 12.0f, 0.1f, 0.0f, "dB"),
    detail::number (orvane::ids::trimLow, 2, "Trim Low", -50.0f, 50.0f, 1.0f, 0.0f, "%"),
    detail::number (orvane::ids::trimMid, 2, "Trim Mid", -50.0f, 50.0f, 1.0f, 0.0f, "%"),
    detail::number (orvane::ids::trimHigh, 2, "Trim High", -50.0f, 50.0f, 1.0f, 0.0f, "%"),
    detail::choice (orvane::ids::audition, "Audition", choices::audition, 0),
    detail::toggle (orvane::ids::autoMatch, 2, "Output Match", true),
    detail::choice (orvane::ids::assistIntensity, "ASSIST Margin", choices::assistIntensity, 1),
    detail::toggle (orvane::ids::assistRun, 2, "ASSIST Run", false),
    detail::toggle (orvane::ids::tuneOn, 2, "Tune", true),
    detail::choice (orvane::ids::tuneKey, "Key", choices::tuneKey, 10),
    detail::choice (orvane::ids::pitch, "Pitch", choices::pitch, 0),
} };

constexpr const ParamSpec& spec (Param p) { return paramTable[(size_t) p]; }

// The parameter with this identifier (exact match), or -1.
constexpr int paramIndex (std::string_view id)
{
    for (int i = 0; i < numParams; ++i)
        if (id == paramTable[(size_t) i].id)
            return i;
    return -1;
}

constexpr Param paramOf (std::string_view id) { return (Param) paramIndex (id); }

namespace detail
{
constexpr bool rowsFollowTheEnum()
{
    constexpr const char* inOrder[] = { orvane::ids::width, orvane::ids::monoBelow, orvane::ids::safe, orvane::ids::output,
        orvane::ids::trimLow, orvane::ids::trimMid, orvane::ids::trimHigh, orvane::ids::audition, orvane::ids::autoMatch,
        orvane::ids::assistIntensity, orvane::ids::assistRun, orvane::ids::tuneOn, orvane::ids::tuneKey, orvane::ids::pitch };
    for (int i = 0; i < numParams; ++i)
        if (std::string_view (paramTable[(size_t) i].id) != inOrder[i])
            return false;
    return std::size (inOrder) == numParams;
}
static_assert (rowsFollowTheEnum(), "the table's rows follow Param");
} // namespace detail
} // namespace kr
