#include "cli/ProcessorSetup.h"
#include "cli/AudioFileIO.h"
#include "cli/CliError.h"

namespace orvane::cli
{
Settings readSettings (const Options& options)
{
    Settings settings;
    OrvaneProcessor probe;

    if (options.stateFile.isNotEmpty())
    {
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (options.stateFile);
        if (! file.existsAsFile())
            failIo (file.getFullPathName() + ": no such state file");
        if (! file.loadFileAsData (settings.state))
            failIo (file.getFullPathName() + ": cannot read");

        // The processor ignores an unusable blob without a word; here that would
        // silently process at the defaults.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (settings.state.getData(), (int) settings.state.getSize());
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (probe.params.state.getType().toString()))
            failIo (file.getFullPathName() + ": not a saved Orvane state");
    }

    settings.assignments = resolveAssignments (probe, options.assignments);
    return settings;
}

void applySettings (OrvaneProcessor& processor, const Settings& settings)
{
    if (settings.state.getSize() > 0)
        processor.setStateInformation (settings.state.getData(), (int) settings.state.getSize());
    applyAssignments (processor, settings.assignments);
}

void saveState (OrvaneProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    writeFileAtomically (file, blob.getData(), blob.getSize());
}
} // namespace orvane::cli
