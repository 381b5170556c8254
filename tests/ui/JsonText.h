#pragma once

#include <string>
#include <string_view>

// A text as a JSON string, for the programs that write the plug-in's tables for the
// page's checks. Their texts are plain ASCII; quotes and backslashes are escaped.
inline std::string quoted (std::string_view text)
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
