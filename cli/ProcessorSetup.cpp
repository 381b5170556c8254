/*
 * Reads and checks a run's settings once, then applies them to each new processor. readSettings
 * uses a throwaway probe processor to check the state blob's tag, reach the user presets and
 * resolve the --set values, so bad settings are refused before any audio is opened. applySettings
 * replays state, factory program, user preset and assignments in that order, each later step
 * overriding the earlier ones.
 */
#include "cli/ProcessorSetup.h"
#include "cli/AudioFileIO.h"
#include "cli/CliError.h"

#include <cstring>

namespace orvane::cli
{
Settings readSettings (const Options& options)
{
    Settings settings;
    OrvaneProcessor probe;

    if (options.stateFile.isNotEmpty())
    {
        // Relative paths are resolved against the working directory.
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (options.stateFile);
        if (! file.existsAsFile())
            failIo (file.getFullPathName() + ": no such state file");
        if (! file.loadFileAsData (settings.state))
            failIo (file.getFullPathName() + ": cannot read");

        // The processor ignores an unusable blob without a word; here that would
        // silently process at the defaults.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (settings.state.getData(), (int) settings.state.getSize());
        // The blob's root tag must equal the probe's state type, in any case; a blob that cannot
        // be parsed also fails.
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (probe.params.state.getType().toString()))
            failIo (file.getFullPathName() + ": not a saved Orvane state");
    }

    if (options.preset.isNotEmpty())
    {
        const auto choice = resolvePreset (options.preset, probe.userPresets);
        settings.factoryPreset = choice.factory;
        settings.userPreset = choice.settings;
    }

    // Resolved against the probe's parameters, so every usage error is raised here, before any
    // audio is read.
    settings.assignments = resolveAssignments (probe, options.assignments);
    return settings;
}

void applySettings (OrvaneProcessor& processor, const Settings& settings)
{
    if (settings.state.getSize() > 0)
        processor.setStateInformation (settings.state.getData(), (int) settings.state.getSize());
    // A factory preset becomes the current program, so a saved state names it.
    if (settings.factoryPreset >= 0)
        processor.setCurrentProgram (settings.factoryPreset);
    if (settings.userPreset)
        processor.parameters.apply (*settings.userPreset);
    // Applied last, so --set values override both the state and the preset.
    applyAssignments (processor, settings.assignments);
}

PresetChoice resolvePreset (const juce::String& text, const kr::UserPresets& userPresets)
{
    // Factory names win over files and user presets. The text is trimmed only for this comparison.
    for (int i = 0; i < kr::numFactoryPresets; ++i)
        if (text.trim().equalsIgnoreCase (kr::factoryPresets[(size_t) i].name))
            return { i, std::nullopt };

    const auto readOrFail = [] (const juce::File& file)
    {
        kr::Settings preset;
        if (const auto result = kr::UserPresets::readFile (file, preset); result.failed())
            failIo (result.getErrorMessage());
        return PresetChoice { -1, preset };
    };

    // An existing file comes next, so it takes precedence over a user preset with a matching name.
    if (const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text); file.existsAsFile())
        return readOrFail (file);

    const auto names = userPresets.list();
    for (const auto& name : names)
        if (name.equalsIgnoreCase (kr::UserPresets::sanitiseName (text)))
            return readOrFail (userPresets.fileFor (name));

    juce::StringArray factory;
    for (const auto& preset : kr::factoryPresets)
        factory.add (juce::String ("\"") + preset.name + "\"");
    // The error lists every factory preset; when there are no user presets, it names the folder it
    // searched.
    failUsage ("no preset or preset file \"" + text + "\"; factory presets: " + factory.joinIntoString (", ")
        + (names.isEmpty() ? juce::String ("; no user presets in ") + userPresets.folder().getFullPathName()
                           : "; user presets: " + names.joinIntoString (", ")));
}

juce::String describePresets (const kr::UserPresets& userPresets)
{
    int width = 0;
    // The width of the longest factory name, so that every description starts in the same column.
    for (const auto& preset : kr::factoryPresets)
        width = std::max (width, (int) std::strlen (preset.name));

    juce::String text = "factory presets (--preset NAME):\n";
    for (const auto& preset : kr::factoryPresets)
        text << "  " << juce::String (preset.name).paddedRight (' ', width + 2) << preset.about << "\n";

    const auto names = userPresets.list();
    text << "user presets in " << userPresets.folder().getFullPathName() << (names.isEmpty() ? ": none\n" : ":\n");
    for (const auto& name : names)
        text << "  " << name << "\n";
    return text;
}

void saveState (OrvaneProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    writeFileAtomically (file, blob.getData(), blob.getSize());
}
} // namespace orvane::cli
