#include "plugin/SafeXml.h"
#include "plugin/StrictUtf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace orvane
{
namespace
{
// Our documents hold a few dozen elements; anything near this is not one of ours.
constexpr long maxElements = 4096;
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, int size)
{
    if (text == nullptr || size < 1)
        return {};

    const auto n = (int) (std::find (text, text + size, '\0') - text); // the text ends at a zero byte
    if (n == 0 || ! isStrictUtf8 (text, n))
        return {};

    const std::string_view view (text, (size_t) n);
    const auto start = view.find_first_not_of (" \t\r\n");
    const auto instruction = view.find ("<?");
    if (instruction != std::string_view::npos
        && (instruction != start || view.find ("<?", instruction + 2) != std::string_view::npos))
        return {};

    if (std::count (view.begin(), view.end(), '<') > maxElements)
        return {};

    // The framework's reader peeks a few characters ahead of "<" and "<!" without
    // stopping at the end of the text; trailing blanks, which XML ignores, keep those
    // peeks inside the string.
    return juce::parseXML (juce::String::fromUTF8 (text, n) + juce::String::repeatedString (" ", 16));
}

std::optional<double> wholeNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    const char* first = utf8.data();
    const char* last = utf8.data() + utf8.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);
    if (utf8.empty() || error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace orvane
