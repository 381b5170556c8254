/*
 * Turns the positional arguments into a list of batch items, picks a thread count, and runs a
 * per-item work function on a pool of threads while the calling thread draws progress.
 * collectInputs expands folders, only with --recursive, into name-sorted audio files and fails
 * when nothing is found. runBatch first sums each input's declared length for the progress total,
 * then hands out indexes through a shared atomic counter so each item is taken once. Each worker
 * writes only its item's slot of the outcome vector, and the last worker to finish wakes the
 * waiting caller.
 */
#include "cli/Batch.h"
#include "cli/AudioFileIO.h"
#include "cli/CliError.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane::cli
{
namespace
{
juce::int64 declaredLength (const juce::File& file)
{
    // A file that cannot be opened fails in its job, with the reason.
    try
    {
        return InputFile (file).lengthInSamples();
    }
    catch (const CliError&)
    {
        // Zero samples in the progress total, so an unreadable file lowers the total instead of
        // stopping the batch before it starts.
        return 0;
    }
}
} // namespace

std::vector<BatchItem> collectInputs (const Options& options, const juce::File& exclude)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto extensions = readableExtensions();
    std::vector<BatchItem> items;
    for (const auto& arg : options.files)
    {
        const auto path = cwd.getChildFile (arg);
        // A non-folder argument is kept as given, without checking that it exists or is audio;
        // opening it happens in its own job.
        if (! path.isDirectory())
        {
            items.push_back ({ path, path.getFileName(), {} });
            continue;
        }
        if (! options.recursive)
            failUsage (arg + " is a folder; add --recursive to take the audio files in it and below");

        // An output folder inside the input folder holds earlier renders, not
        // inputs. (One that is the input folder itself is caught as overwriting.)
        const bool skipExcluded = exclude != juce::File() && exclude.isAChildOf (path);
        std::vector<BatchItem> found;
        for (const auto& entry : juce::RangedDirectoryIterator (path, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        {
            const auto file = entry.getFile();
            // The extension match ignores case, so ".WAV" is taken as well as ".wav"; hidden files
            // were already skipped by the walk.
            if (extensions.contains (file.getFileExtension(), true) && ! (skipExcluded && file.isAChildOf (exclude)))
                found.push_back ({ file, file.getRelativePathFrom (path), {} });
        }
        // The walk's order is the file system's; the summary's is the names'.
        std::sort (found.begin(), found.end(), [] (const BatchItem& a, const BatchItem& b)
            { return a.name.compareNatural (b.name) < 0; });
        // Sorting is per folder only, so the arguments keep their command-line order: "b.wav dir"
        // gives b.wav first, then dir's files by name.
        items.insert (items.end(), found.begin(), found.end());
    }
    if (items.empty())
        failIo ("no audio files found in " + options.files.joinIntoString (", "));
    return items;
}

int jobCount (const Options& options, size_t items)
{
    const int wanted = options.jobs > 0 ? options.jobs : juce::jmax (1, juce::SystemStats::getNumCpus());
    // For example, no --jobs on 8 cores with 3 items gives min(8, 3) = 3; zero items still gives
    // 1.
    return (int) juce::jmin<size_t> ((size_t) wanted, juce::jmax<size_t> (1, items));
}

std::vector<Outcome> runBatch (const std::vector<BatchItem>& items, int threads, const juce::String& label, bool quiet,
    const std::function<void (size_t, std::atomic<juce::int64>&)>& work)
{
    std::vector<Outcome> outcomes (items.size());
    juce::int64 total = 0;
    for (const auto& item : items)
        total += declaredLength (item.input);

    std::atomic<size_t> next { 0 };
    std::atomic<juce::int64> samplesDone { 0 };
    std::mutex mutex;
    std::condition_variable finished;
    int running = threads;

    auto worker = [&]
    {
        for (;;)
        {
            // Checked before an index is taken, so items never taken stay notStarted in the
            // summary.
            if (interruptRequested())
                break;
            const size_t i = next++;
            if (i >= items.size())
                break;
            auto& outcome = outcomes[i];
            try
            {
                work (i, samplesDone);
                outcome.status = Outcome::done;
            }
            catch (const CliError& error)
            {
                // A failure raised while an interrupt is pending counts as an interruption, not as
                // a failure of the file.
                outcome = { interruptRequested() ? Outcome::interrupted : Outcome::failed, error.message, error.exitCode };
            }
            catch (const std::exception& error)
            {
                outcome = { Outcome::failed, error.what(), exitFailure };
            }
        }
        // Counting down under the lock the caller waits with means the notification cannot fall
        // between its predicate check and its wait.
        const std::lock_guard lock (mutex);
        --running;
        finished.notify_all();
    };

    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (worker);

    {
        Progress progress (label, total, quiet);
        std::unique_lock lock (mutex);
        // The 100 ms timeout refreshes the bar about ten times a second; the loop ends once every
        // worker has counted itself out.
        while (! finished.wait_for (lock, std::chrono::milliseconds (100), [&]
            { return running == 0; }))
            progress.update (samplesDone.load());
    }
    // Workers have all signalled by now, but each std::thread must still be joined before it is
    // destroyed.
    for (auto& thread : pool)
        thread.join();
    return outcomes;
}

juce::String outcomeName (Outcome::Status status)
{
    switch (status)
    {
        case Outcome::done: return "ok";
        case Outcome::failed: return "failed";
        case Outcome::interrupted: return "interrupted";
        case Outcome::notStarted: break;
    }
    return "not started";
}
} // namespace orvane::cli
