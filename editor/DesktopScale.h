#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How large the desktop wants windows drawn, from what it tells its programs: the
// XSETTINGS daemon (as GNOME, KDE and others run one), the X resources, and the
// toolkit's environment variables, which the web view's own toolkit reads as well.
namespace orvane::desktop
{
struct ScaleHints
{
    juce::String gdkScale; // GDK_SCALE: whole device pixels per pixel
    juce::String gdkDpiScale; // GDK_DPI_SCALE: a factor on the text resolution
    std::optional<int> windowScalingFactor; // XSETTINGS Gdk/WindowScalingFactor
    std::optional<int> xftDpi; // XSETTINGS Xft/DPI, in 1024ths of a dot per inch
    juce::String resources; // the X resources (RESOURCE_MANAGER), for Xft.dpi
};

// Beyond this a hint is taken for a mistake rather than a screen.
inline constexpr double maxScale = 4.0;

// Device pixels per pixel, 1 to maxScale. The resolution (Xft/DPI, else the Xft.dpi
// resource, else 96 dpi) over 96 dpi, times GDK_DPI_SCALE, already includes the
// whole-pixel window scale on the desktops that set both, as GNOME and KDE do; so
// the larger of the two counts, never their product.
double scaleOf (const ScaleHints& hints);

// The Xft.dpi value of X resource text, if it has one.
std::optional<double> xftDpiOf (const juce::String& resources);

// The hints this process sees: its environment and, with a display, the X server's.
ScaleHints currentHints();
} // namespace orvane::desktop
