// Writes the plug-in's parameter table and the band and ASSIST facts the page also
// shows as JSON on standard output, for the check that holds the page's copies of
// them to the plug-in's.
#include "assist/AnswerLaw.h"
#include "engine/BandLayout.h"
#include "plugin/ParameterTable.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>

namespace
{
std::string quoted (std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The shortest text that reads back as the same number: 0.1, not 0.100000001.
template<typename Number>
std::string number (Number value)
{
    char buffer[32];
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
        case kr::ParamKind::toggle: return "toggle";
        case kr::ParamKind::choice: return "choice";
        case kr::ParamKind::number:
        default: return "number";
    }
}
} // namespace

int main()
{
    std::string json = "{\"parameters\":[\n";
    for (const auto& s : kr::paramTable)
    {
        std::string choices;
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
    std::array<int, kr::stereo::layout::numBands> regions {};
    for (int band = 0; band < kr::stereo::layout::numBands; ++band)
        regions[(size_t) band] = kr::stereo::layout::regionOf (band);

    json += "\n],\n\"assistMargins\":" + array (kr::assistMargins) + ",\n\"regionOfBand\":" + array (regions)
        + ",\n\"monoBelowOffHz\":" + number (kr::stereo::layout::monoBelowOffHz) + "\n}\n";
    std::fputs (json.c_str(), stdout);
    return 0;
}
