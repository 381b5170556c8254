/*
 * Turns --set texts into normalised parameter values, applies them, and renders parameter values
 * and the parameter table as text. resolveAssignments finds each parameter, chooses a parser by
 * type (choice, switch, otherwise number), and converts the plain value to 0..1 through the
 * parameter's own range. applyAssignments later looks each stored identifier up again and sets the
 * value. Only RangedAudioParameter instances are visible anywhere here.
 */
#include "cli/ParameterAssignment.h"
#include "cli/CliError.h"
#include "plugin/ParameterTable.h"

#include <cmath>
#include <optional>

namespace orvane::cli
{
namespace
{
// Parameters that are not ranged are left out. The list is rebuilt on every call, and every lookup
// and identifier list comes from it.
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

// The unit suffix is removed in any case: with the label "Hz", "80 hz" becomes "80". strtod must
// then consume every byte, so "80x" fails. "inf" and "nan" parse but fail the finiteness check,
// and text left empty by the stripping fails too.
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
    // Trimmed and lowercased first, so "ON " and "True" both count.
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
    // Digits only and at most three of them, which keeps getIntValue in range. With three choices,
    // "2" selects index 2 and "7" fails.
    if (t.isNotEmpty() && t.containsOnly ("0123456789") && t.length() < 4)
        if (const int index = t.getIntValue(); index < choices.size())
            return index;
    return std::nullopt;
}

juce::String rangeText (const juce::NormalisableRange<float>& range)
{
    return formatNumber (range.start) + " to " + formatNumber (range.end);
}
} // namespace

juce::String formatNumber (double value, int maxDecimals)
{
    if (! std::isfinite (value))
        return value > 0 ? "inf" : (value < 0 ? "-inf" : "nan");
    // The fixed-decimal text is trimmed only when it has a point: 89.44 gives "89.4400" and then
    // "89.44". 100 gives "100.0000", then "100.", then "100". Without the point check, a plain
    // "100" would lose its zeros.
    auto text = juce::String (value, maxDecimals);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.00001 rounds to "-0.0000" and trims to "-0", which is shown as 0.
    if (text == "-0")
        text = "0";
    return text;
}

// The exact spelling is tried first; the case-insensitive pass only runs when no identifier
// matches exactly.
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

        // Only the first '=' splits, so a value may itself contain '='. The identifier is trimmed
        // here; the value is trimmed by each parser.
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
        auto* param = findParameter (processor, id);
        if (param == nullptr)
            failUsage ("unknown parameter \"" + id + "\"; valid identifiers: " + identifiers (processor).joinIntoString (", "));

        // Refused even though it resolves like any other parameter.
        if (param->paramID == orvane::ids::assistRun)
            failUsage ("assist_run is the host's trigger for an ASSIST run; 'orvane analyse' runs ASSIST on the file");

        // bad throws through failUsage, so the code after each bad() call never dereferences an
        // empty optional.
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
            // The choice index goes through the parameter's range, as a host's index would.
            normalised = param->convertTo0to1 ((float) *index);
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        {
            const auto on = parseSwitch (valueText);
            if (! on)
                bad ("on, off, true, false, 1 or 0");
            // A switch is stored directly as 0 or 1.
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

        // The parameter's own identifier is stored, not the user's spelling, so the exact-match
        // pass finds it again when the value is applied.
        result.push_back ({ param->paramID, normalised });
    }
    return result;
}

// The order is kept, so a later --set of the same parameter overrides an earlier one. An
// identifier that no longer resolves is skipped.
void applyAssignments (juce::AudioProcessor& processor, const std::vector<Assignment>& assignments)
{
    for (const auto& assignment : assignments)
        if (auto* param = findParameter (processor, assignment.paramId))
            param->setValueNotifyingHost (assignment.normalised);
}

juce::String plainText (juce::RangedAudioParameter& parameter)
{
    // The plain value is derived from the current normalised value. For a choice, the index is
    // truncated and clamped into the list, so an out-of-range value still names a valid choice.
    const float plain = parameter.convertFrom0to1 (parameter.getValue());
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return choice->choices[juce::jlimit (0, choice->choices.size() - 1, (int) plain)];
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return plain >= 0.5f ? "on" : "off";
    return formatNumber (plain);
}

juce::String describeParameters()
{
    struct Row
    {
        juce::String id, name, kind, range, step, def, unit;
    };
    // The header is the first row and is measured for column widths like the data rows.
    std::vector<Row> rows { { "identifier", "name", "kind", "range", "step", "default", "unit" } };

    for (const auto& spec : kr::paramTable)
    {
        Row row { spec.id, spec.name, {}, {}, "-", {}, spec.unit };
        switch (spec.kind)
        {
            case kr::ParamKind::choice:
            {
                row.kind = "choice";
                juce::StringArray indexed;
                for (size_t i = 0; i < spec.choices.size(); ++i)
                    indexed.add (juce::String ((int) i) + ":" + spec.choices[i]);
                row.range = indexed.joinIntoString (" ");
                // A choice's default is stored as its index.
                row.def = spec.choices[(size_t) spec.defaultValue];
                break;
            }
            case kr::ParamKind::toggle:
                row.kind = "switch";
                row.range = "off, on";
                row.def = spec.defaultValue >= 0.5f ? "on" : "off";
                break;
            case kr::ParamKind::number:
            default:
                row.kind = "float";
                row.range = formatNumber (spec.minimum) + " to " + formatNumber (spec.maximum) + " "
                    + (spec.scale == kr::Scale::logarithmic ? "logarithmic" : "linear");
                row.step = spec.step > 0.0f ? formatNumber (spec.step) : juce::String ("continuous");
                row.def = formatNumber (spec.defaultValue);
                break;
        }
        if (row.unit.isEmpty())
            row.unit = "-";
        rows.push_back (row);
    }

    // Each of the six columns is as wide as its longest cell plus two spaces: if the longest
    // identifier has 10 characters, every identifier is padded to 12. The unit comes last and is
    // not padded.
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
