#pragma once

namespace orvane
{
// True when the n bytes are well-formed UTF-8: every sequence complete, continuation
// bytes 10xxxxxx, no overlong forms, no surrogates, nothing above U+10FFFF. The
// framework's own check accepts sequences its decoder then walks differently, past
// the end of the text, so outside text is checked with this before the framework
// reads it.
bool isStrictUtf8 (const char* text, int n);
} // namespace orvane
