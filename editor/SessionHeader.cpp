/*
 * Connects the page's header events to the session model and builds what the header shows. The
 * constructor registers each event with the link; act wraps every handler so that beforeAction
 * runs first, and a preset action rereads the user's preset names afterwards. note keeps the last
 * preset failure's message, and session() copies it into the snapshot with the preset label, A/B
 * slot and undo and redo names; send hands that snapshot to the link's sendIfChanged.
 */
#include "editor/SessionHeader.h"

#include <cmath>

namespace orvane
{
namespace
{
// Only a text can name a preset.
juce::String text (const juce::var& v) { return v.isString() ? v.toString() : juce::String(); }
} // namespace

SessionHeader::SessionHeader (kr::SessionView& s, PageLink& l, std::function<void()> before)
    : model (s)
    , link (l)
    , beforeAction (std::move (before))
{
    namespace ev = page::event;
    refreshUserPresets();

    // The user's presets may have changed in another instance.
    link.on (ev::presetRefresh, [this] (const juce::var&)
        { refreshUserPresets(); });

    act (
        ev::undo, [this] (const juce::var&)
        { model.undo(); },
        false);
    act (
        ev::redo, [this] (const juce::var&)
        { model.redo(); },
        false);
    act (
        ev::abSwitch, [this] (const juce::var&)
        { model.switchAb(); },
        false);
    act (
        ev::abCopy, [this] (const juce::var&)
        { model.copyAb (model.abSlot()); },
        false);
    act (
        ev::presetFactory, [this] (const juce::var& value)
        {
        const auto x = page::numberOf (value);
        // Only a whole number inside the factory list loads: 2.5, -1 or a value equal to the
        // list's size is ignored, and NaN fails the first test.
        if (x >= 0.0 && x < factoryPresetNames.size() && juce::exactlyEqual (x, std::floor (x)))
        {
            // A factory load returns no Result, so it clears any earlier failure's note itself.
            presetNote.clear();
            model.loadFactoryPreset ((int) x);
        } },
        true);
    act (
        ev::presetUser, [this] (const juce::var& value)
        { note (model.loadUserPreset (text (value))); },
        true);
    act (
        ev::presetSave, [this] (const juce::var& value)
        { note (model.saveUserPreset (text (value))); },
        true);
    act (
        ev::presetRename, [this] (const juce::var& value)
        { note (model.renameUserPreset (text (value.getProperty ("from", {})), text (value.getProperty ("to", {})))); },
        true);
    act (
        ev::presetRemove, [this] (const juce::var& value)
        { note (model.removeUserPreset (text (value))); },
        true);
}

void SessionHeader::act (const char* name, std::function<void (const juce::var&)> action, bool presetAction)
{
    link.on (name, [this, action = std::move (action), presetAction] (const juce::var& value)
        {
        // beforeAction must come first so that an open drag closes as its own step before this
        // action changes parameters.
        beforeAction();
        action (value);
        // Only preset actions can change the user's preset names, so undo, redo and A/B skip the
        // reread.
        if (presetAction)
            refreshUserPresets(); });
}

void SessionHeader::send()
{
    link.sendIfChanged (page::call::setSession, page::sessionJs (session()));
}

void SessionHeader::refreshUserPresets()
{
    userPresetNames = model.userPresetNames();
}

void SessionHeader::note (const juce::Result& result)
{
    presetNote = result.wasOk() ? juce::String() : result.getErrorMessage();
}

page::Session SessionHeader::session() const
{
    page::Session s;
    s.factory = factoryPresetNames;
    s.user = userPresetNames;
    const auto label = model.presetLabel();
    s.preset = label.name;
    s.userPreset = label.user;
    s.modified = label.modified;
    s.slotB = model.abSlot() == kr::AbSlot::b;
    const auto history = model.historyStatus();
    s.undo = history.undoName;
    s.redo = history.redoName;
    s.note = presetNote;
    return s;
}
} // namespace orvane
