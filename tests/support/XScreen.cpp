/*
 * Drives an X display for window tests. It captures root-window pixels into a JUCE image, moves
 * the pointer and performs left-button drags through the XTest extension, and sets or clears the
 * root window's resource property. The display is opened once from DISPLAY. When that fails, every
 * method returns without effect and capture returns a blank image. Input calls flush after each
 * event and pause 30 ms, so each motion and press arrives as its own step.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace x_screen
{
namespace
{
::Display* dpy (void* d) { return static_cast<::Display*> (d); }

void pause() { std::this_thread::sleep_for (std::chrono::milliseconds (30)); }
} // namespace

Screen::Screen()
    : display (XOpenDisplay (nullptr))
{
}

Screen::~Screen()
{
    if (display != nullptr)
        XCloseDisplay (dpy (display));
}

juce::Image Screen::capture (juce::Rectangle<int> area)
{
    // The image is created cleared, so an early return hands back a black image of the requested
    // size.
    juce::Image out (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    if (display == nullptr || area.isEmpty())
        return out;

    auto* d = dpy (display);
    // Makes the server finish this connection's earlier requests before the pixels are read.
    XSync (d, False);
    auto* image = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
        (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return out;

    const juce::Image::BitmapData pixels (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = XGetPixel (image, x, y);
            // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. For
            // example, pixel 0xFF8040 gives red 0xFF, green 0x80 and blue 0x40.
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & image->red_mask) >> 16), (juce::uint8) ((p & image->green_mask) >> 8), (juce::uint8) (p & image->blue_mask)));
        }
    XDestroyImage (image);
    return out;
}

void Screen::moveTo (juce::Point<int> at)
{
    if (display == nullptr)
        return;
    // Screen -1 tells XTest to use the current screen.
    XTestFakeMotionEvent (dpy (display), -1, at.x, at.y, CurrentTime);
    XFlush (dpy (display));
    pause();
}

void Screen::drag (juce::Point<int> at, juce::Point<int> by, int steps)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    XTestFakeMotionEvent (d, -1, at.x, at.y, CurrentTime);
    XFlush (d);
    pause();
    // Presses button 1 at the start point; it is released only after the last step.
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XFlush (d);
    for (int i = 1; i <= steps; ++i)
    {
        pause();
        // Integer steps toward at + by. Starting at (100, 100) with by (50, 0) and 5 steps, the
        // pointer visits x = 110, 120, 130, 140, 150 and ends exactly at the target. With steps <=
        // 0 the press and release both happen at the start.
        XTestFakeMotionEvent (d, -1, at.x + by.x * i / steps, at.y + by.y * i / steps, CurrentTime);
        XFlush (d);
    }
    pause();
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XFlush (d);
}

void Screen::setResources (const juce::String& text)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    const auto root = DefaultRootWindow (d);
    // Empty text removes the property instead of storing an empty string.
    if (text.isEmpty())
        XDeleteProperty (d, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty (d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*> (text.toRawUTF8()), (int) text.getNumBytesAsUTF8());
    // Waits until the server has applied the change, so the next step sees it.
    XSync (d, False);
}
} // namespace x_screen
