// The framework's X11 declarations (its XSETTINGS reader among them) come with its
// module header only when asked for, and bring Xlib's macros; hence a file of its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DesktopScale.h"

#include <algorithm>
#include <cmath>

namespace orvane::desktop
{
namespace
{
constexpr double baseDpi = 96.0;

std::optional<double> positive (double value)
{
    return std::isfinite (value) && value > 0.0 ? std::optional<double> (value) : std::nullopt;
}
} // namespace

std::optional<double> xftDpiOf (const juce::String& resources)
{
    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto text = line.trim();
        if (text.upToFirstOccurrenceOf (":", false, false).trim() == "Xft.dpi")
            return positive (text.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue());
    }
    return std::nullopt;
}

double scaleOf (const ScaleHints& hints)
{
    // As the toolkit reads them: GDK_SCALE wins over the daemon, and a GDK_SCALE
    // that is no whole number above zero counts as 1.
    int windowScale = 1;
    if (hints.gdkScale.isNotEmpty())
        windowScale = std::max (1, hints.gdkScale.getIntValue());
    else if (hints.windowScalingFactor.has_value())
        windowScale = std::max (1, *hints.windowScalingFactor);

    auto dpi = baseDpi;
    if (const auto daemon = hints.xftDpi.has_value() ? positive (*hints.xftDpi / 1024.0) : std::nullopt)
        dpi = *daemon;
    else if (const auto resource = xftDpiOf (hints.resources))
        dpi = *resource;
    if (const auto factor = positive (hints.gdkDpiScale.getDoubleValue()))
        dpi *= *factor;

    return std::clamp (std::max ((double) windowScale, dpi / baseDpi), 1.0, maxScale);
}

ScaleHints currentHints()
{
    ScaleHints hints;
    hints.gdkScale = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {}).trim();
    hints.gdkDpiScale = juce::SystemStats::getEnvironmentVariable ("GDK_DPI_SCALE", {}).trim();

#if JUCE_LINUX || JUCE_BSD
    // Without a display (a host writing its plug-in descriptions) there is nothing
    // more to ask, and asking would try to open one.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return hints;

    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return hints;

    if (auto* settings = windowSystem->getXSettings())
    {
        // Read afresh: the framework follows changes only as its own event loop
        // sees them, which a host's loop may hold back.
        settings->update();
        using Type = juce::XWindowSystemUtilities::XSetting::Type;
        const auto factor = settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());
        if (factor.type == Type::integer)
            hints.windowScalingFactor = factor.integerValue;
        const auto dpi = settings->getSetting ("Xft/DPI");
        if (dpi.type == Type::integer)
            hints.xftDpi = dpi.integerValue;
    }

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    const juce::XWindowSystemUtilities::GetXProperty property (display, root, XA_RESOURCE_MANAGER, 0L, 1L << 20, false, XA_STRING);
    if (property.success && property.actualFormat == 8 && property.data != nullptr)
        hints.resources = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.data), (int) property.numItems);
#endif

    return hints;
}
} // namespace orvane::desktop
