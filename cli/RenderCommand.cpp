/*
 * Runs the render command. runRender checks every path, either planning a batch or checking a
 * single IN/OUT pair, and reads the settings once. It then gives renderFile to runBatch, prints
 * one of four report formats, and warns about clipping and the ceiling. Each renderFile builds its
 * own processor, host, meters and writer, and for each block reads, meters, processes, meters
 * again and writes. It commits the output only after the last block.
 */
#include "cli/AudioFileIO.h"
#include "cli/Batch.h"
#include "cli/BatchReport.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Loudness.h"
#include "cli/OfflineHost.h"
#include "cli/ProcessorSetup.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>

namespace orvane::cli
{
namespace
{
// One file through a processor of its own. Throws CliError when the file cannot
// be used or written; the output then does not exist.
RenderResult renderFile (const juce::File& inFile, const juce::File& outFile, const Settings& settings, const Options& options,
    const juce::File& stateOut, std::atomic<juce::int64>& samplesDone)
{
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
    // No tempo is given, so the play head reports none.
    OfflineHost host (processor, input.sampleRate(), options.blockSize, std::nullopt);
    LoudnessMeter before (channels, input.sampleRate()), after (channels, input.sampleRate());

    // One buffer holding every input channel is reused for every block. The host processes only
    // the first two; the other channels pass to the meters and the output unchanged.
    juce::AudioBuffer<float> block (channels, options.blockSize);
    for (juce::int64 position = 0; position < length;)
    {
        // The last block is shorter: a length of 10000 with a block size of 4096 gives blocks of
        // 4096, 4096 and 1808.
        const int n = (int) juce::jmin<juce::int64> (options.blockSize, length - position);
        // Checked before each block and once after the loop, so an interrupt always stops before
        // commit.
        checkInterrupted();
        input.read (block, position, n);
        before.add (block, n);
        host.process (block, n);
        // As processed: a 24-bit file clips what lies beyond full scale, which
        // the clip count reports on its own.
        after.add (block, n);
        output.write (block, n);
        position += n;
        // Counter shared with runBatch, updated as each block finishes.
        samplesDone += n;
    }
    checkInterrupted();

    output.commit();
    // The state is saved only after the audio is committed, so a render that fails leaves no state
    // file.
    if (stateOut != juce::File())
        saveState (processor, stateOut);

    RenderResult result;
    result.in = before.figures();
    result.out = after.figures();
    result.clippedSamples = output.clippedSamples();
    return result;
}

void print (const juce::String& text)
{
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    std::fflush (stdout);
}

// Inputs in other formats, and FLAC at 32 bits, which FLAC cannot hold, come out as WAV.
juce::String outputName (const juce::String& name, int bits)
{
    // The leading "/" lets the name be parsed as a path to read its extension. "mix.flac" at 24
    // bits is kept, at 32 bits it becomes "mix.wav", and "take.aiff" becomes "take.wav".
    const auto ext = juce::File::createFileWithoutCheckingPath ("/" + name).getFileExtension().toLowerCase();
    if (ext == ".wav" || ext == ".wave" || (ext == ".flac" && bits == 24))
        return name;
    // A name with no extension has an empty ext, so it simply gains ".wav".
    return name.dropLastCharacters (ext.length()) + ".wav";
}

// Plans every output before any audio is read, so a batch that would overwrite
// an input, or write two inputs to one file, is refused whole.
void planOutputs (std::vector<BatchItem>& items, const juce::File& outDir, int bits)
{
    // Files by device and inode, so a link or another spelling of an input is
    // caught without comparing every output with every input.
    auto identity = [] (const juce::File& file) -> std::optional<std::pair<dev_t, ino_t>>
    {
        struct stat info
        {
        };
        // An output that does not exist yet has no identity and cannot match an input.
        if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;
        return std::pair { info.st_dev, info.st_ino };
    };
    std::map<std::pair<dev_t, ino_t>, juce::File> inputs;
    for (const auto& item : items)
        if (const auto id = identity (item.input))
            inputs.emplace (*id, item.input);

    std::set<juce::String> targets;
    for (auto& item : items)
    {
        item.output = outDir.getChildFile (outputName (item.name, bits));
        if (const auto id = identity (item.output); id && inputs.count (*id) > 0)
            failUsage (item.output.getFullPathName() + " would overwrite the input " + inputs.at (*id).getFullPathName()
                + "; choose another --out-dir");
        // Full paths catch two inputs mapped to one name: "a.aiff" and "a.wav" both become
        // "a.wav".
        if (! targets.insert (item.output.getFullPathName()).second)
            failUsage ("two inputs would both be written to " + item.output.getFullPathName());
        OutputFile::checkTarget (item.output, bits);
    }
    // Folders are created only after every item has passed its checks, so a refused batch creates
    // none.
    for (const auto& item : items)
        if (! item.output.getParentDirectory().createDirectory())
            failIo (item.output.getParentDirectory().getFullPathName() + ": cannot create the folder");
}

void warnAboutOutputs (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<RenderResult>& results, const Options& options)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Only finished files get warnings.
        if (outcomes[i].status != Outcome::done)
            continue;
        const auto& r = results[i];
        const auto name = items[i].output.getFullPathName();
        if (r.clippedSamples > 0)
            std::fprintf (stderr, "orvane: warning: %s: %lld samples beyond full scale were clipped in the %d-bit output; --bits 32 keeps them\n",
                name.toRawUTF8(), (long long) r.clippedSamples, options.bits);
        if (exceedsCeiling (r.out, options.ceiling))
            std::fprintf (stderr, "orvane: warning: %s: true peak %s dBTP is above the ceiling of %s dBTP\n", name.toRawUTF8(),
                levelText (r.out.truePeakDbtp, 2).toRawUTF8(), levelText (*options.ceiling, 1).toRawUTF8());
    }
}
} // namespace

int runRender (const Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const bool batch = options.isBatch();
    const auto outDir = batch ? cwd.getChildFile (options.outDir) : juce::File();
    const auto stateOut = options.saveStateFile.isNotEmpty() ? cwd.getChildFile (options.saveStateFile) : juce::File();

    // Everything that can be refused is refused before any audio is read.
    std::vector<BatchItem> items;
    if (batch)
    {
        if (outDir.existsAsFile())
            failUsage ("--out-dir " + outDir.getFullPathName() + " is a file, not a folder");
        items = collectInputs (options, outDir);
        planOutputs (items, outDir, options.bits);
    }
    else
    {
        const auto inFile = cwd.getChildFile (options.files[0]);
        const auto outFile = cwd.getChildFile (options.files[1]);
        // Checked by file identity rather than spelling, before anything is read.
        if (isSameFile (inFile, outFile))
            failUsage ("OUT is the same file as IN; write to another file");
        if (stateOut != juce::File() && (isSameFile (stateOut, inFile) || isSameFile (stateOut, outFile)))
            failUsage ("--save-state must name a file other than IN and OUT");
        if (stateOut != juce::File() && ! stateOut.getParentDirectory().isDirectory())
            failIo (stateOut.getParentDirectory().getFullPathName() + ": no such folder");
        OutputFile::checkTarget (outFile, options.bits);
        items.push_back ({ inFile, inFile.getFileName(), outFile });
    }
    // Read after the paths are checked, once for all jobs; each job applies them to its own
    // processor.
    const auto settings = readSettings (options);

    std::vector<RenderResult> results (items.size());
    const auto outcomes = runBatch (items, jobCount (options, items.size()), "rendering", options.quiet,
        [&] (size_t i, std::atomic<juce::int64>& samplesDone)
        {
            results[i] = renderFile (items[i].input, items[i].output, settings, options, stateOut, samplesDone);
        });

    // A single file's failure is rethrown with its own exit code and message, so no report is
    // printed. A batch reports its failures in the report instead.
    if (! batch && outcomes.front().status != Outcome::done)
        throw CliError { outcomes.front().exitCode, outcomes.front().error };

    // JSON wins over CSV, then the batch summary, then the single-file block.
    if (options.json)
        print (writeRenderJson (items, outcomes, results, options.ceiling));
    else if (options.csv)
        print (writeRenderCsv (items, outcomes, results, options.ceiling));
    else if (batch)
        print (writeRenderSummary (items, outcomes, results, options.ceiling));
    else
        print (writeRenderBlock (items.front(), results.front(), options.ceiling));
    // Warnings go to standard error after the report, so standard output holds only the report.
    warnAboutOutputs (items, outcomes, results, options);
    return batchExitCode (outcomes);
}
} // namespace orvane::cli
