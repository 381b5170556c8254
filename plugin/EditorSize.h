#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

// The editor's size, written once: the page's design size and how far the user
// may scale it. The saved state, the processor and the editor read it from here.
namespace kr::editor_size
{
inline constexpr int designWidth = 1024;
inline constexpr int designHeight = 600;

// Of the design size, before the desktop's own scale.
inline constexpr double minScale = 0.75;
inline constexpr double maxScale = 2.0;
inline constexpr double defaultScale = 1.0;

// A scale the editor can open at: clamped to the limits; nothing for a value that
// is no number at all.
inline std::optional<double> usableScale (double scale)
{
    if (! std::isfinite (scale))
        return std::nullopt;
    return std::clamp (scale, minScale, maxScale);
}
} // namespace kr::editor_size
