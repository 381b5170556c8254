#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace orvane
{
// Whether a freshly made web view got its browser. On Linux the framework opens
// WebKitGTK in the plug-in's own process first and starts the web view's process
// only when that worked; when the process is up, its window is embedded as the
// component's one child. Without either the component stays an empty white box and
// scripts sent to it go nowhere useful, so the editor drops it.
bool webViewStarted (const juce::WebBrowserComponent& browser);

// What the editor shows when no web view can be made: what to install, in a plain
// native text the user can select and copy. It keeps to its parent's size.
class WebViewMissingNotice : public juce::Component
{
public:
    WebViewMissingNotice();

    static constexpr const char* componentId = "orvane.webview-missing";
    static juce::String message();

    void parentSizeChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    juce::TextEditor text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebViewMissingNotice)
};
} // namespace orvane
