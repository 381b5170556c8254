#pragma once

// Scaffolding for test programs that open the real editor in a window: they run as
// framework applications (a bare main() dies on the first X error under Xvfb) in a
// process group of their own, since the web view's helper processes can outlive
// their window.

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/WebUiEditor.h"

#include <csignal>
#include <unistd.h>

namespace window_test
{
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (WebUiEditor* editor)
        : juce::DocumentWindow ("Orvane", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setTopLeftPosition (20, 20);
        setVisible (true);
    }
};

// The application basics every such test shares.
class Application : public juce::JUCEApplication
{
public:
    explicit Application (juce::String programName)
        : name (std::move (programName))
    {
    }
    const juce::String getApplicationName() override { return name; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

protected:
    static bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

    // Started under setsid, the program leads its group: take any helper left behind along.
    static void endOwnProcessGroup()
    {
        if (getpgrp() == getpid())
        {
            std::signal (SIGTERM, SIG_IGN);
            kill (0, SIGTERM);
        }
    }

private:
    juce::String name;
};

// What START_JUCE_APPLICATION expands to; the plug-in's build settings rule the macro out.
template<class App>
int run (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new App(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
} // namespace window_test
