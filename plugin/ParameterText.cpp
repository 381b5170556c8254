/*
 * Turns plain parameter values into display text and typed text back into plain values, driven
 * only by each parameter's row in the table. The row's kind picks between switch words, choice
 * names and numbers. For a number, the step sets the decimals, and a minimum below zero adds a
 * plus sign to positive values. Parsing lowers and trims the text once, then routes it by kind.
 * Numbers pass through leadingNumber, a unit check and snapToLegal, so every accepted value lands
 * on the parameter's grid.
 */
#include "plugin/ParameterText.h"
#include "engine/BandLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kr
{
namespace
{
constexpr std::string_view minusSign = "\xe2\x88\x92"; // U+2212

// Lowers every byte before trimming, so callers compare against lower-case texts; text of only
// whitespace yields an empty string.
std::string lowerTrimmed (std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += (char) std::tolower ((unsigned char) c);
    const auto first = out.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of (" \t\r\n");
    return out.substr (first, last - first + 1);
}

// A number in the given number of decimals, with U+2212 for negatives and a plus
// sign when asked; a value that rounds to zero prints as zero, unsigned.
std::string decimal (float value, int decimals, bool plusSign)
{
    const double scale = std::pow (10.0, decimals);
    // A value that rounds to (negative) zero compares neither below nor above zero,
    // so it takes no sign.
    const double rounded = std::round ((double) value * scale) / scale;
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, std::fabs (rounded));
    // With one decimal and a plus sign asked for, 1.26 rounds to 1.3 and prints "+1.3", while
    // −0.04 rounds to −0.0 and prints "0.0" with no sign.
    const std::string sign = rounded < 0.0 ? std::string (minusSign) : (plusSign && rounded > 0.0 ? "+" : "");
    return sign + buffer;
}

int decimalsOf (const ParamSpec& s)
{
    // Counts how many times the step must be multiplied by ten to reach about 1: step 0.1 gives 1
    // decimal, step 1 or 0 gives none, at most 6. The 0.999 bound absorbs float error in the
    // products.
    int decimals = 0;
    for (float step = s.step; step > 0.0f && step < 0.999f && decimals < 6; step *= 10.0f)
        ++decimals;
    return decimals;
}

// Only ranges reaching below zero show a plus sign, so Output reads "+3.0 dB" while Width reads
// "118 %".
bool signedRange (const ParamSpec& s) { return s.minimum < 0.0f; }

// The number at the start of a text ("-0,3", "1.5"), and what follows it.
std::optional<std::pair<double, std::string_view>> leadingNumber (std::string_view text)
{
    // Builds an ASCII copy with the sign first and then digits with at most one point, a comma
    // turned into '.'. It stops at the first other character and returns the remainder. For
    // example, "−0,3 dB" becomes "-0.3", value −0.3, rest " dB".
    std::string digits;
    size_t i = 0;
    if (text.substr (0, minusSign.size()) == minusSign)
    {
        digits += '-';
        i = minusSign.size();
    }
    else if (! text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        if (text[0] == '-')
            digits += '-';
        i = 1;
    }
    bool seenDigit = false, seenPoint = false;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (std::isdigit ((unsigned char) c))
        {
            digits += c;
            seenDigit = true;
        }
        else if ((c == '.' || c == ',') && ! seenPoint)
        {
            digits += '.';
            seenPoint = true;
        }
        else
            break;
    }
    if (! seenDigit)
        return std::nullopt;
    double value = 0.0;
    // Only the unsigned part is parsed; the sign is applied again on return.
    const auto* begin = digits.data() + (digits[0] == '-' ? 1 : 0);
    const auto result = std::from_chars (begin, digits.data() + digits.size(), value);
    // A digit run too long to fit a double fails here and yields nothing.
    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;
    return std::pair { digits[0] == '-' ? -value : value, text.substr (i) };
}

// Expects text already lowered and trimmed by parseValue. "off" maps to Mono Below's minimum, 20
// Hz. For a Hz parameter "2k" becomes 2000 and is then clamped to 400. A suffix that is neither
// empty nor the unit, such as "5 db" on a percent parameter, rejects the text.
std::optional<float> parseNumber (Param p, const std::string& text)
{
    const auto& s = spec (p);
    if (p == Param::monoBelow && text == "off")
        return s.minimum;
    const auto number = leadingNumber (text);
    if (! number.has_value())
        return std::nullopt;
    double value = number->first;
    auto rest = lowerTrimmed (number->second);
    const std::string unit = lowerTrimmed (s.unit);
    if (unit == "hz" && (rest == "k" || rest == "khz"))
        value *= 1000.0;
    else if (! rest.empty() && rest != unit)
        return std::nullopt;
    // Clamping in double before the cast keeps a huge typed number from overflowing float.
    return snapToLegal (p, (float) std::clamp (value, (double) s.minimum, (double) s.maximum));
}
} // namespace

// A linear grid counts steps from the minimum; a logarithmic grid uses whole multiples of the step
// from zero. Output 0.26: (0.26 + 12) / 0.1 = 122.6, which rounds to 123, giving −12 + 12.3 = 0.3.
// Mono Below 123.6 becomes 124. A step of 0 only clamps. The final clamp catches rounding past
// either end.
float snapToLegal (Param p, float plain)
{
    const auto& s = spec (p);
    const float clamped = std::clamp (plain, s.minimum, s.maximum);
    if (s.step <= 0.0f)
        return clamped;
    if (s.scale == Scale::logarithmic)
        return std::clamp (std::round (clamped / s.step) * s.step, s.minimum, s.maximum);
    return std::clamp (s.minimum + std::round ((clamped - s.minimum) / s.step) * s.step, s.minimum, s.maximum);
}

// Switches split at 0.5. A choice index is truncated and clamped, so 2.9 on Audition shows "DIFF".
// A number is snapped first, so Width 118.4 shows "118 %".
std::string valueText (Param p, float plain)
{
    const auto& s = spec (p);
    switch (s.kind)
    {
        case ParamKind::toggle:
            return plain >= 0.5f ? "On" : "Off";
        case ParamKind::choice:
        {
            const auto index = (size_t) std::clamp ((int) plain, 0, (int) s.choices.size() - 1);
            return s.choices[index];
        }
        case ParamKind::number:
        default:
            break;
    }
    // The fold's off setting reads as what it does rather than as a frequency.
    if (p == Param::monoBelow && ! stereo::layout::monoBelowIsOn (plain))
        return "Off";
    return decimal (snapToLegal (p, plain), decimalsOf (s), signedRange (s)) + " " + s.unit;
}

// Empty or all-whitespace text yields nothing. Switches take only on, off, 1 and 0. A choice
// matches its name in any case, so "mono" gives index 1. Everything else is read as a number.
std::optional<float> parseValue (Param p, std::string_view typed)
{
    const auto& s = spec (p);
    const auto text = lowerTrimmed (typed);
    if (text.empty())
        return std::nullopt;
    switch (s.kind)
    {
        case ParamKind::toggle:
            if (text == "on" || text == "1")
                return 1.0f;
            if (text == "off" || text == "0")
                return 0.0f;
            return std::nullopt;
        case ParamKind::choice:
            for (size_t i = 0; i < s.choices.size(); ++i)
                if (text == lowerTrimmed (s.choices[i]))
                    return (float) i;
            return std::nullopt;
        case ParamKind::number:
        default:
            return parseNumber (p, text);
    }
}
} // namespace kr
