#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace orvane
{
// XML from outside the plug-in (a host's saved state, a preset file), or nothing.
// Reads at most `size` bytes and stops at a zero byte. Beyond the framework's own
// checks this refuses texts that its reader cannot take safely: invalid UTF-8 (its
// decoder reads past the end of the text), a processing instruction after the
// declaration (it never returns), and absurd numbers of elements (it recurses once
// per nesting level).
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, int size);

// An attribute's whole text (surrounding white space aside, a leading "+" allowed)
// as one finite decimal number, or nothing: the framework's own reading takes
// "12abc" as 12 and "1e999" as infinity.
std::optional<double> wholeNumber (const juce::String& text);
} // namespace orvane
