#pragma once

#include "plugin/ParameterTable.h"

#include <array>
#include <string_view>

// The factory presets, written once: the host's program list, the LV2 bundle's
// presets, the command line and the page all read them from here. Standard
// library only, like the parameter table beside it.
namespace kr
{
// One complete setting: every parameter's plain value (in its unit, 0 or 1 for a
// switch, the index for a choice), in table order.
using Settings = std::array<float, numParams>;

// The table's defaults as a setting.
constexpr Settings defaultSettings()
{
    Settings s {};
    for (size_t i = 0; i < paramTable.size(); ++i)
        s[i] = paramTable[i].defaultValue;
    return s;
}

// assist_run only starts an ASSIST run; no preset, slot or preset file holds it.
constexpr bool isSetting (Param p) { return p != Param::assistRun; }

inline constexpr int numSettingParams = numParams - 1;

struct PresetValue
{
    Param param;
    float value;
};

struct FactoryPreset
{
    const char* name; // the host shows it; no quotes or backslashes (Turtle labels)
    const char* about;
    std::array<PresetValue, numSettingParams> values;
};

namespace presetValues
{
constexpr PresetValue set (Param p, float plain) { return { p, plain }; }
constexpr PresetValue on (Param p) { return { p, 1.0f }; }
constexpr PresetValue off (Param p) { return { p, 0.0f }; }

// A choice by its text; a text that is not one of the choices fails to compile.
constexpr PresetValue pick (Param p, std::string_view text)
{
    const auto& texts = spec (p).choices;
    for (size_t i = 0; i < texts.size(); ++i)
        if (text == texts[i])
            return { p, (float) i };
    throw "not one of the parameter's choices";
}

// The table's defaults, written out from the table rather than restated.
constexpr std::array<PresetValue, numSettingParams> defaults()
{
    std::array<PresetValue, numSettingParams> values {};
    size_t n = 0;
    for (int i = 0; i < numParams; ++i)
        if (isSetting ((Param) i))
            values[n++] = { (Param) i, paramTable[(size_t) i].defaultValue };
    return values;
}
} // namespace presetValues

// Program 0 is the plug-in as a fresh instance starts; hosts show it first.
inline constexpr std::array factoryPresets {
    FactoryPreset { "Default", "The plug-in as a fresh instance starts: every parameter at its default.",
        presetValues::defaults() },
    FactoryPreset { "Neutral", "Passes the mix unchanged: a reference to compare the others with.",
        { { presetValues::set (Param::width, 100.0f), presetValues::set (Param::monoBelow, 20.0f),
            presetValues::off (Param::safe), presetValues::set (Param::output, 0.0f),
            presetValues::set (Param::trimLow, 0.0f), presetValues::set (Param::trimMid, 0.0f),
            presetValues::set (Param::trimHigh, 0.0f), presetValues::pick (Param::audition, "OFF"),
            presetValues::on (Param::autoMatch), presetValues::pick (Param::assistIntensity, "MODERATE"),
            presetValues::on (Param::tuneOn), presetValues::pick (Param::tuneKey, "G"),
            presetValues::pick (Param::pitch, "440") } } },
    FactoryPreset { "Gentle Master", "A little more width for a finished mix, with SAFE keeping it mono-compatible.",
        { { presetValues::set (Param::width, 115.0f), presetValues::set (Param::monoBelow, 100.0f),
            presetValues::on (Param::safe), presetValues::set (Param::output, 0.0f),
            presetValues::set (Param::trimLow, 0.0f), presetValues::set (Param::trimMid, 0.0f),
            presetValues::set (Param::trimHigh, 5.0f), presetValues::pick (Param::audition, "OFF"),
            presetValues::on (Param::autoMatch), presetValues::pick (Param::assistIntensity, "MILD"),
            presetValues::on (Param::tuneOn), presetValues::pick (Param::tuneKey, "G"),
            presetValues::pick (Param::pitch, "440") } } },
    FactoryPreset { "Wide Master", "A clearly wider master: more air on top, the lows kept narrow, SAFE on.",
        { { presetValues::set (Param::width, 140.0f), presetValues::set (Param::monoBelow, 120.0f),
            presetValues::on (Param::safe), presetValues::set (Param::output, 0.0f),
            presetValues::set (Param::trimLow, -10.0f), presetValues::set (Param::trimMid, 0.0f),
            presetValues::set (Param::trimHigh, 10.0f), presetValues::pick (Param::audition, "OFF"),
            presetValues::on (Param::autoMatch), presetValues::pick (Param::assistIntensity, "MODERATE"),
            presetValues::on (Param::tuneOn), presetValues::pick (Param::tuneKey, "G"),
            presetValues::pick (Param::pitch, "440") } } },
    FactoryPreset { "Tight Low End", "The width left alone, everything below 150 Hz folded to the centre.",
        { { presetValues::set (Param::width, 100.0f), presetValues::set (Param::monoBelow, 150.0f),
            presetValues::on (Param::safe), presetValues::set (Param::output, 0.0f),
            presetValues::set (Param::trimLow, -20.0f), presetValues::set (Param::trimMid, 0.0f),
            presetValues::set (Param::trimHigh, 0.0f), presetValues::pick (Param::audition, "OFF"),
            presetValues::on (Param::autoMatch), presetValues::pick (Param::assistIntensity, "MODERATE"),
            presetValues::on (Param::tuneOn), presetValues::pick (Param::tuneKey, "G"),
            presetValues::pick (Param::pitch, "440") } } },
    FactoryPreset { "Ambient Extra Wide", "Very wide pads and textures; SAFE still guards the mono fold.",
        { { presetValues::set (Param::width, 190.0f), presetValues::set (Param::monoBelow, 80.0f),
            presetValues::on (Param::safe), presetValues::set (Param::output, 0.0f),
            presetValues::set (Param::trimLow, -10.0f), presetValues::set (Param::trimMid, 10.0f),
            presetValues::set (Param::trimHigh, 20.0f), presetValues::pick (Param::audition, "OFF"),
            presetValues::on (Param::autoMatch), presetValues::pick (Param::assistIntensity, "AGGRESSIVE"),
            presetValues::on (Param::tuneOn), presetValues::pick (Param::tuneKey, "G"),
            presetValues::pick (Param::pitch, "440") } } },
    FactoryPreset { "Mid-Side Check", "AUDITION DIFF: hear only the side of the mix as it comes in.",
        { { presetValues::set (Param::width, 100.0f), presetValues::set (Param::monoBelow, 20.0f),
            presetValues::off (Param::safe), presetValues::set (Param::output, 0.0f),
            presetValues::set (Param::trimLow, 0.0f), presetValues::set (Param::trimMid, 0.0f),
            presetValues::set (Param::trimHigh, 0.0f), presetValues::pick (Param::audition, "DIFF"),
            presetValues::on (Param::autoMatch), presetValues::pick (Param::assistIntensity, "MODERATE"),
            presetValues::on (Param::tuneOn), presetValues::pick (Param::tuneKey, "G"),
            presetValues::pick (Param::pitch, "440") } } },
};

inline constexpr int numFactoryPresets = (int) factoryPresets.size();

// The longest name a preset (a user's file, or the one a state names) may have.
inline constexpr int maxPresetNameLength = 64;

// The complete setting a preset gives.
constexpr Settings settingsOf (const FactoryPreset& preset)
{
    auto s = defaultSettings();
    for (const auto& v : preset.values)
        s[(size_t) v.param] = v.value;
    return s;
}

// Whether two settings are the same as the parameters hold them: every setting
// within a ten-thousandth of its range, since a value read back from a parameter
// may differ from the one written in its last digits.
constexpr bool sameSetting (const Settings& x, const Settings& y)
{
    for (size_t i = 0; i < paramTable.size(); ++i)
    {
        if (! isSetting ((Param) i))
            continue;
        const float d = x[i] > y[i] ? x[i] - y[i] : y[i] - x[i];
        if (! (d <= 1.0e-4f * (paramTable[i].maximum - paramTable[i].minimum)))
            return false;
    }
    return true;
}

// The preset with this name (exact match), or -1.
constexpr int factoryPresetIndex (std::string_view name)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        if (name == factoryPresets[(size_t) i].name)
            return i;
    return -1;
}

namespace detail
{
constexpr bool legal (const ParamSpec& s, float v)
{
    if (! (v >= s.minimum && v <= s.maximum))
        return false;
    if (s.step <= 0.0f)
        return true;
    const float steps = (v - (s.scale == Scale::logarithmic ? 0.0f : s.minimum)) / s.step;
    const float whole = (float) (long long) (steps + 0.5f);
    return steps - whole < 1.0e-3f && whole - steps < 1.0e-3f;
}

constexpr bool presetsAreComplete()
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        const std::string_view name (preset.name);
        if (name.empty() || name.find_first_of ("\"\\") != std::string_view::npos)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (name == factoryPresets[j].name)
                return false;

        std::array<int, numParams> seen {};
        for (const auto& v : preset.values)
        {
            if (! isSetting (v.param) || ++seen[(size_t) v.param] != 1 || ! legal (spec (v.param), v.value))
                return false;
        }
    }
    return true;
}
// Each preset names every setting parameter once, with a legal value, under a name
// of its own that a Turtle label can hold.
static_assert (presetsAreComplete(), "every factory preset gives every setting once, legally, under a unique name");
} // namespace detail
} // namespace kr
