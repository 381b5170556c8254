/*
 * Decides whether a new web view really started, and builds the native notice shown when it did
 * not. The notice is a read-only, borderless text editor over a dark fill, so its install
 * instructions can be selected and copied.
 */
#include "editor/WebViewFallback.h"

namespace orvane
{
bool webViewStarted (const juce::WebBrowserComponent& browser)
{
#if JUCE_LINUX || JUCE_BSD
    // On Linux and BSD, an embedded child window means the web view's process came up; elsewhere a
    // made web view counts as started.
    return browser.getNumChildComponents() > 0;
#else
    juce::ignoreUnused (browser);
    return true;
#endif
}

juce::String WebViewMissingNotice::message()
{
    return "The Orvane editor needs WebKitGTK, and this computer does not have it.\n"
           "\n"
           "Install it with your distribution's package manager, then open the editor again:\n"
           "\n"
           "    Debian, Ubuntu: sudo apt install libwebkit2gtk-4.1-0\n"
           "    Fedora: sudo dnf install webkit2gtk4.1\n"
           "    Arch Linux: sudo pacman -S webkit2gtk-4.1\n"
           "\n"
           "Orvane itself works without it: the host's own controls show and change every parameter.";
}

WebViewMissingNotice::WebViewMissingNotice()
{
    setComponentID (componentId);
    setOpaque (true);

    text.setMultiLine (true, true);
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (false);
    text.setWantsKeyboardFocus (false);
    text.setFont (juce::FontOptions (16.0f));
    // Transparent background and outline let the dark fill from paint show through the text.
    text.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    text.setText (message(), false);
    addAndMakeVisible (text);
}

void WebViewMissingNotice::parentSizeChanged()
{
    // Keeps filling the parent after the editor is resized, not only at creation.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void WebViewMissingNotice::resized()
{
    text.setBounds (getLocalBounds().reduced (48));
}

void WebViewMissingNotice::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1f24));
}
} // namespace orvane
