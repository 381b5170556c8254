#include "plugin/SafeXml.h"
#include "plugin/StrictUtf8.h"

#include <algorithm>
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
} // namespace orvane
