#include "cli/ParameterAssignment.h"
#include "cli/CliError.h"

#include <cmath>
#include <optional>

namespace orvane::cli
{
namespace
{
juce::Array<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    juce::Array<juce::RangedAudioParameter*> result;
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            result.add (ranged);
    return result;
}

juce::StringArray identifiers (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* param : rangedParameters (processor))
        ids.add (param->paramID);
    return ids;
}

std::optional<double> parseNumber (const juce::String& text, const juce::String& unit)
{
    auto body = text.trim();
    if (unit.isNotEmpty() && body.endsWithIgnoreCase (unit))
        body = body.dropLastCharacters (unit.length()).trimEnd();

    const auto utf8 = body.toStdString();
    if (utf8.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<bool> parseSwitch (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "on" || t == "true" || t == "1")
        return true;
    if (t == "off" || t == "false" || t == "0")
        return false;
    return std::nullopt;
}

std::optional<int> parseChoice (const juce::String& text, const juce::StringArray& choices)
{
    const auto t = text.trim();
    // Text first: "pitch=432" names the choice "432", not an index.
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].equalsIgnoreCase (t))
            return i;
    if (t.isNotEmpty() && t.containsOnly ("0123456789") && t.length() < 4)
        if (const int index = t.getIntValue(); index < choices.size())
            return index;
    return std::nullopt;
}

juce::String rangeText (const juce::NormalisableRange<float>& range)
{
    return formatNumber (range.start) + " to " + formatNumber (range.end);
}

// The range's mapping, read from its behaviour: the layout is the only source.
juce::String mappingText (const juce::NormalisableRange<float>& range)
{
    const double mid = range.convertFrom0to1 (0.5f);
    if (std::abs (mid - 0.5 * (range.start + range.end)) < 1e-3 * (range.end - range.start))
        return "linear";
    if (range.start > 0 && std::abs (mid - std::sqrt ((double) range.start * range.end)) < 1e-3 * (range.end - range.start))
        return "logarithmic";
    return "skewed";
}

juce::String stepText (const juce::NormalisableRange<float>& range)
{
    if (range.interval > 0)
        return formatNumber (range.interval);
    // No interval: a range may still snap through its own legal-value function.
    const float probe = range.start + 0.4f * (range.end - range.start) + 0.37f;
    const float snapped = range.snapToLegalValue (probe);
    if (juce::exactlyEqual (snapped, probe))
        return "continuous";
    if (juce::exactlyEqual (snapped, std::round (probe)))
        return "1";
    return "snapped";
}
} // namespace

juce::String formatNumber (double value, int maxDecimals)
{
    if (! std::isfinite (value))
        return value > 0 ? "inf" : (value < 0 ? "-inf" : "nan");
    auto text = juce::String (value, maxDecimals);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    if (text == "-0")
        text = "0";
    return text;
}

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& paramId)
{
    for (auto* param : rangedParameters (processor))
        if (param->paramID == paramId)
            return param;
    // Identifiers differ by more than case, so any-case input is unambiguous.
    for (auto* param : rangedParameters (processor))
        if (param->paramID.equalsIgnoreCase (paramId))
            return param;
    return nullptr;
}

std::vector<Assignment> resolveAssignments (juce::AudioProcessor& processor, const juce::StringArray& texts)
{
    std::vector<Assignment> result;
    for (const auto& text : texts)
    {
        if (! text.containsChar ('='))
            failUsage ("--set needs ID=VALUE, not \"" + text + "\"; identifiers: " + identifiers (processor).joinIntoString (", "));

        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
        auto* param = findParameter (processor, id);
        if (param == nullptr)
            failUsage ("unknown parameter \"" + id + "\"; valid identifiers: " + identifiers (processor).joinIntoString (", "));

        if (param->paramID == "assist_run")
            failUsage ("assist_run is the host's trigger for an ASSIST run; 'orvane analyse' runs ASSIST on the file");

        const auto bad = [&] (const juce::String& expected)
        {
            failUsage ("bad value \"" + valueText + "\" for " + param->paramID + ": expected " + expected);
        };

        float normalised = 0.0f;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        {
            const auto index = parseChoice (valueText, choice->choices);
            if (! index)
                bad ("one of " + choice->choices.joinIntoString (", ") + " (or an index 0 to " + juce::String (choice->choices.size() - 1) + ")");
            normalised = param->convertTo0to1 ((float) *index);
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        {
            const auto on = parseSwitch (valueText);
            if (! on)
                bad ("on, off, true, false, 1 or 0");
            normalised = *on ? 1.0f : 0.0f;
        }
        else
        {
            const auto& range = param->getNormalisableRange();
            const auto number = parseNumber (valueText, param->getLabel());
            if (! number)
                bad ("a number from " + rangeText (range) + (param->getLabel().isNotEmpty() ? " " + param->getLabel() : juce::String()));
            // Clamped and snapped exactly as a host's value would be.
            const float plain = (float) juce::jlimit ((double) range.start, (double) range.end, *number);
            normalised = param->convertTo0to1 (plain);
        }

        result.push_back ({ param->paramID, normalised });
    }
    return result;
}

void applyAssignments (juce::AudioProcessor& processor, const std::vector<Assignment>& assignments)
{
    for (const auto& assignment : assignments)
        if (auto* param = findParameter (processor, assignment.paramId))
            param->setValueNotifyingHost (assignment.normalised);
}

juce::String plainText (juce::RangedAudioParameter& parameter)
{
    const float plain = parameter.convertFrom0to1 (parameter.getValue());
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return choice->choices[juce::jlimit (0, choice->choices.size() - 1, (int) plain)];
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return plain >= 0.5f ? "on" : "off";
    return formatNumber (plain);
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    struct Row
    {
        juce::String id, name, kind, range, step, def, unit;
    };
    std::vector<Row> rows { { "identifier", "name", "kind", "range", "step", "default", "unit" } };

    for (auto* param : rangedParameters (processor))
    {
        Row row { param->paramID, param->getName (64), {}, {}, "-", {}, param->getLabel() };
        const float def = param->convertFrom0to1 (param->getDefaultValue());
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        {
            row.kind = "choice";
            juce::StringArray indexed;
            for (int i = 0; i < choice->choices.size(); ++i)
                indexed.add (juce::String (i) + ":" + choice->choices[i]);
            row.range = indexed.joinIntoString (" ");
            row.def = choice->choices[juce::jlimit (0, choice->choices.size() - 1, (int) def)];
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        {
            row.kind = "switch";
            row.range = "off, on";
            row.def = def >= 0.5f ? "on" : "off";
        }
        else
        {
            const auto& range = param->getNormalisableRange();
            row.kind = "float";
            row.range = rangeText (range) + " " + mappingText (range);
            row.step = stepText (range);
            row.def = formatNumber (def);
        }
        if (row.unit.isEmpty())
            row.unit = "-";
        rows.push_back (row);
    }

    int widths[6] {};
    for (const auto& row : rows)
    {
        const juce::String* cells[] { &row.id, &row.name, &row.kind, &row.range, &row.step, &row.def };
        for (int c = 0; c < 6; ++c)
            widths[c] = std::max (widths[c], cells[c]->length());
    }

    juce::String text;
    for (const auto& row : rows)
    {
        const juce::String* cells[] { &row.id, &row.name, &row.kind, &row.range, &row.step, &row.def };
        for (int c = 0; c < 6; ++c)
            text << cells[c]->paddedRight (' ', widths[c] + 2);
        text << row.unit << "\n";
    }
    return text;
}
} // namespace orvane::cli
