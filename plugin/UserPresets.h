#pragma once

#include <juce_core/juce_core.h>

#include "plugin/FactoryPresets.h"

namespace kr
{
// The user's own presets: one small XML file per preset, named after it, in one
// folder. Every call reads or writes the folder afresh, so two instances of the
// plug-in and the command line see each other's changes. A file that cannot be
// used gives a message that names it and changes nothing. Message thread (or any
// one thread); never the audio thread.
class UserPresets
{
public:
    // XDG_CONFIG_HOME (or ~/.config) on Linux, Application Support on macOS, the
    // roaming application data on Windows; then <maker>/Orvane/Presets.
    static juce::File defaultFolder();

    explicit UserPresets (juce::File folder = defaultFolder());

    const juce::File& folder() const noexcept { return where; }

    // The names of the presets in the folder, sorted without regard to case.
    juce::StringArray list() const;

    // Writes the setting under the name (sanitised; replacing a preset of that name).
    juce::Result save (const juce::String& name, const Settings& settings) const;
    juce::Result load (const juce::String& name, Settings& settings) const;
    // Refuses a new name that another preset already has.
    juce::Result rename (const juce::String& from, const juce::String& to) const;
    juce::Result remove (const juce::String& name) const;

    // The file a name is kept in, always directly inside the folder; a name with
    // nothing usable left gives a file that does not exist.
    juce::File fileFor (const juce::String& name) const;

    // A name as a file may carry it: no path separators, control or reserved
    // characters, no leading dots or trailing dots and blanks, at most 64 characters.
    // Empty when nothing usable is left.
    static juce::String sanitiseName (const juce::String& name);

    // Any preset file (the command line's --preset FILE). Parameters the file does
    // not give take their defaults; unknown elements, attributes and parameters (a
    // newer version's) are ignored; numbers beyond a range are clamped to it (the
    // parameter snaps them to its step when the setting is applied). A file
    // that is not a preset, is too large, or holds a value of the wrong kind is
    // refused whole, with `settings` unchanged.
    static juce::Result readFile (const juce::File& file, Settings& settings);

    // The same for the file's text (at most `size` bytes, up to a zero byte).
    static juce::Result parse (const char* text, size_t size, Settings& settings);

    // The text a save writes.
    static juce::String toText (const Settings& settings);

    static constexpr const char* extension = ".xml";
    // A preset file is well under a kilobyte.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;
    static constexpr int formatVersion = 1;

private:
    juce::File where;
};
} // namespace kr
