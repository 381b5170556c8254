#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

namespace orvane
{
// The editor's line to its page: every script leaves through send, every page
// event arrives through receive and goes to the one handler its name has, and the
// ready handshake (the page says it has its window.KR; the editor's next tick
// answers) is kept here. Knows nothing of what the scripts or events mean.
class PageLink
{
public:
    using Handler = std::function<void (const juce::var& value)>;

    PageLink();

    // Where scripts go: the web view, or a test's record. Dropped while none is set.
    std::function<void (const juce::String&)> evaluate;

    void send (const juce::String& script);
    // Sends a script whose text differs from the last one sent on this channel.
    void sendIfChanged (const char* channel, juce::String script);
    // A reloaded page has none of what was sent: every channel sends again.
    void forgetSent() { lastSent.clear(); }

    // The tick's account of whether it sent anything.
    void beginTick() { sentThisTick = false; }
    bool sentAnything() const noexcept { return sentThisTick; }

    // One handler per event name; a later one replaces it.
    void on (const char* name, Handler handler);
    // A page event {bind, value}: the ready event is noted for the next tick; any
    // other goes to its handler. A payload that is no object, or whose bind is not
    // text, or names no handler, is ignored.
    void receive (const juce::var& payload);

    // Takes a ready event that arrived since the last call; the page then counts as
    // confirmed for good (a reload says it again).
    bool takeReady();
    bool isConfirmed() const noexcept { return confirmed; }
    // A ready event waits for the tick: the page is as good as confirmed.
    bool readyWaiting() const noexcept { return readyPending; }

private:
    std::map<juce::String, Handler> handlers;
    std::map<std::string, juce::String> lastSent;
    bool sentThisTick = false;
    bool readyPending = false;
    bool confirmed = false;
};
} // namespace orvane
