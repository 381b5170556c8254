#pragma once

#include "editor/PageLink.h"
#include "editor/PageProtocol.h"
#include "plugin/ViewModel.h"

#include <functional>

namespace orvane
{
// The page's header: presets, A/B and undo. Handles their events, and sends what
// the header shows whenever it changed. Owns the user's preset names (read again
// whenever the page or a preset action may have changed them, never on the tick)
// and the last preset action's failure.
class SessionHeader
{
public:
    // beforeAction: ends any open edit, so that every action here is a step of its own.
    SessionHeader (kr::SessionView& session, PageLink& link, std::function<void()> beforeAction);

    // The session call, if anything it shows changed.
    void send();
    // A (re)loaded page: the user's presets are read again.
    void pageReloaded() { refreshUserPresets(); }

    page::Session session() const;

private:
    // An action that changes parameters in a step of its own; a preset action's
    // outcome refreshes the list.
    void act (const char* name, std::function<void (const juce::var&)> action, bool presetAction);
    void refreshUserPresets();
    // A preset action's outcome: a failure's message stays on the page until the next.
    void note (const juce::Result& result);

    kr::SessionView& model;
    PageLink& link;
    std::function<void()> beforeAction;
    const juce::StringArray factoryPresetNames { model.factoryPresetNames() };
    juce::StringArray userPresetNames;
    juce::String presetNote;
};
} // namespace orvane
