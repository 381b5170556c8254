#include "cli/AudioFileIO.h"
#include "cli/CliError.h"
#include "cli/Interrupt.h"
#include "cli/Commands.h"
#include "cli/OfflineHost.h"
#include "cli/ProcessorSetup.h"
#include "cli/Progress.h"

#include <cstdio>

namespace orvane::cli
{
int runRender (const Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inFile = cwd.getChildFile (options.files[0]);
    const auto outFile = cwd.getChildFile (options.files[1]);
    const auto stateOut = options.saveStateFile.isNotEmpty() ? cwd.getChildFile (options.saveStateFile) : juce::File();

    // Everything that can be refused is refused before any audio is read.
    if (isSameFile (inFile, outFile))
        failUsage ("OUT is the same file as IN; write to another file");
    if (stateOut != juce::File() && (isSameFile (stateOut, inFile) || isSameFile (stateOut, outFile)))
        failUsage ("--save-state must name a file other than IN and OUT");
    if (stateOut != juce::File() && ! stateOut.getParentDirectory().isDirectory())
        failIo (stateOut.getParentDirectory().getFullPathName() + ": no such folder");
    OutputFile::checkTarget (outFile, options.bits);
    const auto settings = readSettings (options);

    InputFile input (inFile);
    if (input.numChannels() < 2)
        failIo (inFile.getFullPathName() + ": the input is mono; Orvane processes stereo (two or more channels)");

    OrvaneProcessor processor;
    applySettings (processor, settings);

    const int channels = input.numChannels();
    const auto length = input.lengthInSamples();
    // A WAV's own metadata (a broadcast extension's time reference, cues) stays
    // valid: same rate, same length.
    const bool wavInput = input.formatName().startsWithIgnoreCase ("WAV");
    OutputFile output (outFile, input.sampleRate(), channels, options.bits, wavInput ? input.metadata() : juce::StringPairArray());
    OfflineHost host (processor, input.sampleRate(), options.blockSize, std::nullopt);

    juce::AudioBuffer<float> block (channels, options.blockSize);
    Progress progress ("rendering", length, options.quiet);
    for (juce::int64 position = 0; position < length;)
    {
        const int n = (int) juce::jmin<juce::int64> (options.blockSize, length - position);
        checkInterrupted();
        input.read (block, position, n);
        host.process (block, n);
        output.write (block, n);
        position += n;
        progress.update (position);
    }
    progress.finish();

    output.commit();
    if (output.clippedSamples() > 0)
        std::fprintf (stderr, "orvane: warning: %lld samples beyond full scale were clipped in the %d-bit output; --bits 32 keeps them\n",
                      (long long) output.clippedSamples(), options.bits);
    if (stateOut != juce::File())
        saveState (processor, stateOut);
    return exitOk;
}
} // namespace orvane::cli
