#include "editor/PageLink.h"
#include "editor/PageEvents.h"

namespace orvane
{
PageLink::PageLink()
{
    // The bridge script's own hello, and the page's tooltip switch (its tooltips are
    // its own), need nothing from the editor.
    on (page::event::warmup, [] (const juce::var&) {});
    on (page::event::helpTooltips, [] (const juce::var&) {});
}

void PageLink::send (const juce::String& script)
{
    sentThisTick = true;
    if (evaluate)
        evaluate (script);
}

void PageLink::sendIfChanged (const char* channel, juce::String script)
{
    auto& last = lastSent[channel];
    if (script == last)
        return;
    send (script);
    last = std::move (script);
}

void PageLink::on (const char* name, Handler handler)
{
    handlers[juce::String (name)] = std::move (handler);
}

void PageLink::receive (const juce::var& payload)
{
    // Only text can name an event; converting other values to text is not even safe for all of them.
    const auto bindValue = payload.isObject() ? payload.getProperty ("bind", {}) : juce::var();
    if (! bindValue.isString())
        return;
    const auto name = bindValue.toString();
    const auto value = payload.getProperty ("value", {});

    if (name == page::event::ready)
    {
        readyPending = true;
        return;
    }
    if (const auto found = handlers.find (name); found != handlers.end())
        found->second (value);
}

bool PageLink::takeReady()
{
    if (! readyPending)
        return false;
    readyPending = false;
    confirmed = true;
    return true;
}
} // namespace orvane
