/*
 * Implements the analyse command: each input file is read block by block and sent down three
 * paths. A neutral ImageEngine on a copy of the raw pair measures the input's own per-band
 * figures. A second processor runs an ASSIST capture until it is judged. The processor with the
 * user's settings gives the output meters, and loudness is taken from the raw block. After the
 * file ends, both meters are finished into the report's band rows. runAnalyse checks the plot
 * path, analyses every input through runBatch and prints one report, or a combined output and
 * batch exit code for several files.
 */
#include "cli/AnalysisReport.h"
#include "cli/AudioFileIO.h"
#include "cli/Batch.h"
#include "cli/BatchReport.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/FileMeters.h"
#include "cli/Loudness.h"
#include "cli/Interrupt.h"
#include "cli/OfflineHost.h"
#include "cli/ProcessorSetup.h"
#include "cli/ReportWriters.h"
#include "engine/BandLayout.h"

#include <cmath>
#include <cstdio>

namespace orvane::cli
{
namespace
{
// The mono-loss windows are read once per block; below this rate a block of the
// largest size would hold more windows than the engine keeps.
constexpr double minimumAnalysisRate = 8000.0;

// Mean squares at or below 1e-12 read as -120 dB rather than reaching log10 of zero; 1e-4 gives
// -40 dB.
double levelDb (double meanSquare) { return meanSquare > 1e-12 ? 10.0 * std::log10 (meanSquare) : -120.0; }

// The same band filters on the unprocessed pair: an engine at WIDTH 100, no trims,
// MONO BELOW off and SAFE off passes the side unchanged, so its band meters read
// the input's own per-octave correlation.
kr::stereo::EngineParams neutralSettings (kr::stereo::EngineParams p)
{
    // Only these fields change; everything else in the snapshot carries over to the neutral engine
    // unchanged.
    p.width = 100;
    p.trimLow = p.trimMid = p.trimHigh = 0;
    p.monoBelow = kr::spec (kr::Param::monoBelow).minimum; // off
    p.safe = false;
    p.outputDb = 0;
    p.audition = 0;
    p.assistActive = false;
    return p;
}

// An ASSIST run on a processor of its own: during a run SAFE lets go, and the
// report's meters are meant to show SAFE as it acts in playback.
class OfflineAssistRun
{
public:
    // The tempo, when given, is set before startAssist, so the run starts with it already known.
    OfflineAssistRun (OrvaneProcessor& p, std::optional<double> bpm)
        : run (p.assistRun)
    {
        // What the processor would have read from the play head by now.
        if (bpm)
            run.setHostTempo (*bpm);
        run.startAssist();
    }

    // False once judge has run, which stops feeding the assisted processor and keeps the capture
    // from being judged a second time after the file ends.
    bool listening() const { return ! judged; }
    bool captureComplete() const { return run.captureComplete(); }

    // Judges the capture when it is complete or the file has ended, as the run
    // cycle does at the capture's end or its time-out, then asks the answer law
    // once per margin.
    void judge (AnalysisReport& report)
    {
        judged = true;
        // finish is called exactly once per file, guarded by judged.
        const auto verdict = run.finish();
        report.captureSeconds = run.lengths().captureSeconds;
        report.capturedSeconds = verdict.capturedSeconds;

        // On an answered capture each of the three margins asks answerFor with its index;
        // otherwise all three proposals carry the verdict's own failing status and width.
        const bool answers = verdict.result.status == kr::AssistEngine::answered;
        const auto margins = kr::spec (kr::Param::assistIntensity).choices;
        for (int i = 0; i < 3; ++i)
        {
            auto& proposal = report.assist[(size_t) i];
            proposal.margin = margins[(size_t) i];
            proposal.fullScale = verdict.fullScale;
            const auto outcome = answers ? run.answerFor (i) : verdict.result;
            proposal.status = outcome.status;
            // Rounded to the nearest whole percent, halves away from zero.
            proposal.width = (int) std::lround (outcome.width);
        }
    }

private:
    kr::AssistRun& run;
    bool judged = false;
};
// The whole analysis of one file. Throws CliError when the file cannot be
// used; counts the samples it has read into samplesDone.
AnalysisReport analyseFile (const juce::File& inFile, const Settings& settings, const Options& options,
    std::atomic<juce::int64>& samplesDone)
{
    InputFile input (inFile);
    // Only channels 0 and 1 go to the neutral and assist paths; the metered processor and the
    // loudness meter get every channel.
    if (input.numChannels() < 2)
        failIo (inFile.getFullPathName() + ": the input is mono; Orvane analyses stereo (two or more channels)");
    // Below this rate the mono-loss windows of one block would overflow what the engine keeps.
    if (input.sampleRate() < minimumAnalysisRate)
        failIo (inFile.getFullPathName() + ": sample rate " + juce::String (input.sampleRate()) + " Hz is below 8 kHz");

    const double rate = input.sampleRate();
    const int blockSize = options.blockSize;

    // Two processors with the same settings: the run changes how SAFE acts on assisted, so metered
    // alone feeds the report's meters.
    OrvaneProcessor metered, assisted;
    applySettings (metered, settings);
    applySettings (assisted, settings);

    AnalysisReport report;
    report.file = inFile.getFileName();
    report.sampleRate = rate;
    report.numChannels = input.numChannels();
    report.lengthInSamples = input.lengthInSamples();
    report.blockSize = blockSize;
    report.bpm = options.bpm;
    // Records each ranged parameter's identifier with its plain-text value.
    for (auto* param : metered.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            report.settings.emplace_back (ranged->paramID, plainText (*ranged));

    const auto snapshot = metered.parameters.snapshot();
    report.widthAsked = snapshot.width;
    report.monoBelow = snapshot.monoBelow;
    const auto centres = metered.parameters.bandCentres();

    OfflineHost meteredHost (metered, rate, blockSize, options.bpm);
    OfflineHost assistHost (assisted, rate, blockSize, options.bpm);

    const auto neutral = std::make_unique<kr::stereo::ImageEngine>();
    const auto neutralParams = neutralSettings (snapshot);
    neutral->prepare (rate, neutralParams);
    const std::atomic<int> noRun { 0 };

    OfflineAssistRun run (assisted, options.bpm);
    FileMeters meteredStats, neutralStats;
    LoudnessMeter loudness (input.numChannels(), rate);

    const auto length = input.lengthInSamples();
    juce::AudioBuffer<float> block (input.numChannels(), blockSize), copy (2, blockSize);
    // n is blockSize except at the end: a length of 1000 at blockSize 512 gives blocks of 512 and
    // 488.
    for (juce::int64 position = 0; position < length;)
    {
        const int n = (int) juce::jmin<juce::int64> (blockSize, length - position);
        // Checked once per block, so an interrupt is seen within one block.
        checkInterrupted();
        input.read (block, position, n);
        loudness.add (block, n);

        {
            juce::ScopedNoDenormals noDenormals;
            // copy is shared: the neutral pass writes into it, so the assist path below copies the
            // raw channels again.
            for (int ch = 0; ch < 2; ++ch)
                copy.copyFrom (ch, 0, block, ch, 0, n);
            neutral->process (copy.getWritePointer (0), copy.getWritePointer (1), n, neutralParams, noRun);
            neutralStats.addBlock (*neutral, n);
        }

        if (run.listening())
        {
            for (int ch = 0; ch < 2; ++ch)
                copy.copyFrom (ch, 0, block, ch, 0, n);
            assistHost.process (copy, n);
            if (run.captureComplete())
                run.judge (report);
        }

        // Runs after both copies were taken from block, so they hold the raw input even if this
        // call writes into block.
        meteredHost.process (block, n);
        meteredStats.addBlock (metered.engine, n);

        position += n;
        samplesDone += n;
    }

    // The file ended before the capture was complete: the partial capture is judged, as the run
    // cycle does at its time-out.
    if (run.listening())
        run.judge (report);

    // The neutral meters are finished at WIDTH 100, the metered ones at the asked width.
    const auto in = neutralStats.finish (*neutral, 100.0);
    const auto out = meteredStats.finish (metered.engine, snapshot.width);

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = report.bands[(size_t) b];
        band.centre = centres[(size_t) b];
        band.midDb = levelDb (in.midEnergy[(size_t) b]);
        band.sideDb = levelDb (in.sideEnergy[(size_t) b]);
        band.sideOutDb = levelDb (out.sideEnergy[(size_t) b]);
        band.corrIn = in.bandCorr[(size_t) b];
        band.corrOut = out.bandCorr[(size_t) b];
        band.heldGain = out.bandHeld[(size_t) b];
        band.held = band.heldGain < kr::stereo::layout::heldGainBelow;
        // The strict comparison keeps the lower-numbered band when two bands tie at the lowest
        // output correlation.
        if (band.corrOut < report.bands[(size_t) report.worstBand].corrOut)
            report.worstBand = b;
    }
    report.correlation = out.correlation;
    report.monoLossDb = out.monoLoss;
    report.given = out.given;
    report.loudness = loudness.figures();
    return report;
}

void print (const juce::String& text)
{
    // Writes the UTF-8 bytes as they are and flushes, so each report appears in full before the
    // next.
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    std::fflush (stdout);
}
} // namespace

int runAnalyse (const Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The plot path is taken relative to the working directory and checked before any file is
    // analysed.
    const auto plotFile = options.plotFile.isNotEmpty() ? cwd.getChildFile (options.plotFile) : juce::File();
    if (plotFile != juce::File() && isSameFile (plotFile, cwd.getChildFile (options.files[0])))
        failUsage ("--plot must name a file other than IN");
    if (plotFile != juce::File() && ! plotFile.getParentDirectory().isDirectory())
        failIo (plotFile.getParentDirectory().getFullPathName() + ": no such folder");
    const auto settings = readSettings (options);
    const auto items = collectInputs (options);

    // Sized up front so that each job writes only its own index.
    std::vector<AnalysisReport> reports (items.size());
    const auto outcomes = runBatch (items, jobCount (options, items.size()), "analysing", options.quiet,
        [&] (size_t i, std::atomic<juce::int64>& samplesDone)
        {
            reports[i] = analyseFile (items[i].input, settings, options, samplesDone);
        });

    if (! options.isBatch())
    {
        const auto& outcome = outcomes.front();
        // A single failed file is rethrown with its own exit code and message.
        if (outcome.status != Outcome::done)
            throw CliError { outcome.exitCode, outcome.error };
        const auto& report = reports.front();
        if (plotFile != juce::File())
        {
            const auto svg = writeSvgPlot (report);
            writeFileAtomically (plotFile, svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        }
        if (options.csv)
            print (writeAnalyseCsv (items, outcomes, reports));
        else
            print (options.json ? writeJsonReport (report) : writeTextReport (report));
        return exitOk;
    }

    // JSON wins over CSV when both are asked for.
    if (options.json)
        print (writeAnalyseJson (items, outcomes, reports));
    else if (options.csv)
        print (writeAnalyseCsv (items, outcomes, reports));
    else
    {
        // In text mode only finished files get a full report; failed ones appear only in the
        // summary.
        for (size_t i = 0; i < items.size(); ++i)
            if (outcomes[i].status == Outcome::done)
                print (writeTextReport (reports[i]) + "\n");
        print (writeAnalyseSummary (items, outcomes, reports));
    }
    return batchExitCode (outcomes);
}
} // namespace orvane::cli
