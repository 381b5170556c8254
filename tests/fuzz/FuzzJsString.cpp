// Any text, valid UTF-8 or not, written as a script string literal: the result must
// be one double-quoted literal of printable ASCII whose escapes are all well-formed,
// and reading it back must give the text's UTF-16 units.
#include "editor/PageProtocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
[[noreturn]] void fail (const char* what, const juce::String& literal)
{
    std::fprintf (stderr, "INVARIANT BROKEN: %s: %s\n", what, literal.toRawUTF8());
    std::abort();
}

int hexDigit (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9') return (int) (c - '0');
    if (c >= 'a' && c <= 'f') return (int) (c - 'a' + 10);
    return -1; // upper case is not what the writer produces
}

// Reads the literal as a script engine would; fails on anything malformed.
std::vector<std::uint32_t> readLiteral (const juce::String& literal)
{
    auto p = literal.getCharPointer();
    if (p.getAndAdvance() != '"')
        fail ("does not start with a double quote", literal);

    std::vector<std::uint32_t> units;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            fail ("ends inside the literal", literal);
        if (c < 0x20 || c > 0x7e)
            fail ("holds a character outside printable ASCII", literal);
        if (c == '"')
            break;
        if (c != '\\')
        {
            units.push_back ((std::uint32_t) c);
            continue;
        }
        switch (p.getAndAdvance())
        {
            case 'n': units.push_back ('\n'); break;
            case 'r': units.push_back ('\r'); break;
            case '"': units.push_back ('"'); break;
            case '\\': units.push_back ('\\'); break;
            case 'u':
            {
                std::uint32_t u = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const auto d = hexDigit (p.getAndAdvance());
                    if (d < 0)
                        fail ("a \\u escape without four lower-case hex digits", literal);
                    u = u * 16 + (std::uint32_t) d;
                }
                units.push_back (u);
                break;
            }
            default:
                fail ("an unknown escape", literal);
        }
    }
    if (! p.isEmpty())
        fail ("text after the closing quote", literal);
    return units;
}

// The UTF-16 units of the code points the framework decodes from the text.
std::vector<std::uint32_t> utf16Of (const juce::String& text, bool& representable)
{
    std::vector<std::uint32_t> units;
    representable = true;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (std::uint32_t) p.getAndAdvance();
        if (c > 0x10ffff)
            representable = false; // only reachable from invalid UTF-8
        if (c <= 0xffff)
            units.push_back (c);
        else
        {
            units.push_back (0xd800 + (((c - 0x10000) >> 10) & 0x3ff));
            units.push_back (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
    }
    return units;
}

void check (const juce::String& text)
{
    const auto literal = orvane::page::jsString (text);
    const auto units = readLiteral (literal);
    bool representable = false;
    const auto expected = utf16Of (text, representable);
    if (representable && units != expected)
        fail ("reads back as another text", literal);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    // As a page value arrives: decoded from the bytes, whatever they hold.
    check (juce::String::fromUTF8 (bytes, (int) size));
    // Code points of any value, lone surrogates and values past U+10FFFF included.
    std::vector<juce::juce_wchar> points;
    for (std::size_t i = 0; i + 3 < size; i += 4)
        if (const auto c = (juce::juce_wchar) (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | ((data[i + 3] & 0x1f) << 24)); c != 0)
            points.push_back (c);
    points.push_back (0);
    check (juce::String (juce::CharPointer_UTF32 (points.data())));
    return 0;
}
