/*
 * Checks that scaleOf turns what a desktop reports into one editor scale, and that xftDpiOf reads
 * the Xft.dpi value from resource text. The inputs are a daemon's whole-pixel factor and
 * resolution, the GDK_SCALE and GDK_DPI_SCALE strings, and X resource text. Each case is a table
 * row checked in a loop.
 */
#include <gtest/gtest.h>

#include "editor/DesktopScale.h"

using orvane::desktop::ScaleHints;

// What desktops say, and the scale the editor must open at.
TEST (DesktopScale, FromWhatTheDesktopSays)
{
    struct Case
    {
        const char* what;
        ScaleHints hints;
        double scale;
    };
    // Builds hints as a settings daemon reports them, with nothing from the environment or
    // resources.
    const auto daemon = [] (int factor, int dpi)
    {
        ScaleHints h;
        h.windowScalingFactor = factor;
        // The resolution is stored times 1024, so daemon (1, 144) holds 147456.
        h.xftDpi = dpi * 1024;
        return h;
    };
    // Adds the environment strings and resource text to hints built by daemon or left empty.
    const auto with = [] (ScaleHints h, const char* gdkScale, const char* gdkDpiScale, const char* resources)
    {
        h.gdkScale = gdkScale;
        h.gdkDpiScale = gdkDpiScale;
        h.resources = resources;
        return h;
    };
    // The resolution already includes the whole-pixel factor and is measured against 96 dpi. So
    // 144 / 96 gives 1.5 and 240 / 96 gives 2.5, and a factor of 2 with 192 dpi yields 2, not 4.
    const Case cases[] = {
        { "nothing said", {}, 1.0 },
        { "GNOME at 100 %", daemon (1, 96), 1.0 },
        { "GNOME at 200 %: the resolution includes the whole-pixel scale", daemon (2, 192), 2.0 },
        { "GNOME at 150 % on X11: whole-pixel scale 1, resolution 144", daemon (1, 144), 1.5 },
        { "GNOME at 125 %", daemon (1, 120), 1.25 },
        { "GNOME at 200 % with large text", daemon (2, 240), 2.5 },
        { "a whole-pixel scale without a resolution", daemon (2, 96), 2.0 },
        { "KDE at 200 %: GDK_SCALE=2 and GDK_DPI_SCALE=0.5 undo the double text size", with (daemon (1, 192), "2", "0.5", ""), 2.0 },
        { "the Xft.dpi resource and GDK_SCALE=2", with ({}, "2", "", "Xft.dpi:\t192\n"), 2.0 },
        { "the Xft.dpi resource alone", with ({}, "", "", "Xcursor.size: 48\nXft.dpi: 144\n"), 1.5 },
        { "the daemon's resolution wins over the resource", with (daemon (1, 120), "", "", "Xft.dpi: 192\n"), 1.25 },
        { "GDK_SCALE wins over the daemon's whole-pixel scale", with (daemon (2, 96), "1", "", ""), 1.0 },
        { "GDK_DPI_SCALE on its own", with ({}, "", "1.5", ""), 1.5 },
        { "a GDK_SCALE that is no whole number counts as 1", with ({}, "abc", "", ""), 1.0 },
        { "a resolution below 96 dpi never shrinks the editor", daemon (1, 72), 1.0 },
        { "an absurd resolution is capped", daemon (1, 96000), orvane::desktop::maxScale },
        { "a negative or zero resolution is ignored", with (daemon (1, 0), "", "-2", "Xft.dpi: -5\n"), 1.0 },
    };
    // The case's text names the row that fails.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (orvane::desktop::scaleOf (c.hints), c.scale) << c.what;
}

TEST (DesktopScale, XftDpiOfResourceText)
{
    EXPECT_EQ (orvane::desktop::xftDpiOf ("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"), 192.0);
    // Spaces around the key and colon are allowed, and the value may be fractional.
    EXPECT_EQ (orvane::desktop::xftDpiOf ("  Xft.dpi : 120.5 "), 120.5);
    // The key must match exactly: Xft.dpix and a wildcard *dpi are both rejected.
    EXPECT_FALSE (orvane::desktop::xftDpiOf ("Xft.dpix: 192\n*dpi: 192\n").has_value());
    EXPECT_FALSE (orvane::desktop::xftDpiOf ("Xft.dpi: none\n").has_value());
    EXPECT_FALSE (orvane::desktop::xftDpiOf ("").has_value());
}
