#pragma once

// What a person at the screen does and sees, for tests of the editor in a real
// window: the pixels the X server shows (the web view's window, another process's,
// included) and pointer input through the XTEST extension, which reaches that
// window as real device events. A connection of its own, apart from the framework's.

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace x_screen
{
class Screen
{
public:
    Screen();
    ~Screen();

    bool isOpen() const noexcept { return display != nullptr; }

    // The screen's pixels in a rectangle of the root window, as RGB.
    juce::Image capture (juce::Rectangle<int> area);

    // Moves the pointer without a button.
    void moveTo (juce::Point<int> at);

    // Press the left button at a point, move it by (dx, dy) in `steps` steps, release.
    void drag (juce::Point<int> at, juce::Point<int> by, int steps);

    // Replaces the root window's X resources (what xrdb sets); empty text removes them.
    void setResources (const juce::String& text);

private:
    void* display = nullptr;
};
} // namespace x_screen
