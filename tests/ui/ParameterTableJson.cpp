// Writes the plug-in's parameter table and the band, ASSIST and preset facts the page also
// shows as JSON on standard output, for the check that holds the page's copies of
// them to the plug-in's; with the argument "presets", the factory presets instead
// (plain values: choices by index).
#include "assist/AnswerLaw.h"
#include "engine/BandLayout.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "JsonText.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace
{
// The shortest text that reads back as the same number: 0.1, not 0.100000001.
template<typename Number>
std::string number (Number value)
{
    // With no format argument, to_chars writes the shortest text that reads back to the same
    // value; 32 characters hold any float or double written that way.
    char buffer[32];
    // to_chars writes no terminating null, so the string is built from the range up to the
    // returned end pointer.
    const auto end = std::to_chars (buffer, buffer + sizeof (buffer), value).ptr;
    return { buffer, end };
}

template<typename List>
std::string array (const List& values)
{
    std::string out = "[";
    for (const auto& v : values)
        out += (out.size() > 1 ? "," : "") + number (v);
    return out + "]";
}

const char* kindName (kr::ParamKind kind)
{
    switch (kind)
    {
        // Any kind not named here, number included, falls to the default and is written as
        // "number".
        case kr::ParamKind::toggle: return "toggle";
        case kr::ParamKind::choice: return "choice";
        case kr::ParamKind::number:
        default: return "number";
    }
}
} // namespace

std::string presetsJson()
{
    std::string json = "[\n";
    for (const auto& preset : kr::factoryPresets)
    {
        // The values are indexed by parameter, but only those isSetting accepts are written, keyed
        // by the parameter's id.
        const auto values = kr::settingsOf (preset);
        std::string fields;
        for (int i = 0; i < kr::numParams; ++i)
            if (kr::isSetting ((kr::Param) i))
                fields += (fields.empty() ? "" : ",") + quoted (kr::paramTable[(size_t) i].id) + ":" + number (values[(size_t) i]);
        // Comparing the element's address with the first element's puts the comma and newline
        // before every preset but the first.
        json += std::string (&preset == kr::factoryPresets.data() ? "" : ",\n") + "{\"name\":" + quoted (preset.name)
            + ",\"about\":" + quoted (preset.about) + ",\"values\":{" + fields + "}}";
    }
    return json + "\n]\n";
}

int main (int argc, char** argv)
{
    // Only the exact argument "presets" selects the preset list; any other argument falls through
    // to the parameter table.
    if (argc > 1 && std::string_view (argv[1]) == "presets")
    {
        std::fputs (presetsJson().c_str(), stdout);
        return 0;
    }

    std::string json = "{\"parameters\":[\n";
    for (const auto& s : kr::paramTable)
    {
        std::string choices;
        // A parameter with no choices gets an empty "choices":[] array.
        for (const auto* text : s.choices)
            choices += (choices.empty() ? "" : ",") + quoted (text);

        json += std::string (&s == kr::paramTable.data() ? "" : ",\n") + "{\"id\":" + quoted (s.id)
            + ",\"versionHint\":" + std::to_string (s.versionHint) + ",\"name\":" + quoted (s.name)
            + ",\"kind\":" + quoted (kindName (s.kind)) + ",\"minimum\":" + number (s.minimum)
            + ",\"maximum\":" + number (s.maximum) + ",\"step\":" + number (s.step)
            + ",\"scale\":" + quoted (s.scale == kr::Scale::logarithmic ? "logarithmic" : "linear")
            + ",\"default\":" + number (s.defaultValue) + ",\"unit\":" + quoted (s.unit)
            + ",\"choices\":[" + choices + "]}";
    }
    // regionOf is a function of the band, so its results are gathered into an array first for
    // array() to write.
    std::array<int, kr::stereo::layout::numBands> regions {};
    for (int band = 0; band < kr::stereo::layout::numBands; ++band)
        regions[(size_t) band] = kr::stereo::layout::regionOf (band);

    json += "\n],\n\"assistMargins\":" + array (kr::assistMargins) + ",\n\"numBands\":" + number (kr::stereo::layout::numBands) + ",\n\"regionOfBand\":" + array (regions)
        + ",\n\"monoBelowOffHz\":" + number (kr::stereo::layout::monoBelowOffHz)
        + ",\n\"presetNameLength\":" + number (kr::maxPresetNameLength) + "\n}\n";
    std::fputs (json.c_str(), stdout);
    return 0;
}
