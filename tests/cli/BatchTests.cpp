/*
 * Drives the tool's render and analyse commands over several inputs and checks how batches behave.
 * A file that fails does not stop the rest, output bytes do not depend on --jobs, folders are
 * walked with --recursive and keep their layout under --out-dir, runs that would overwrite inputs
 * are refused, and SIGINT cleans up. Helpers join argument lists, list every file under a folder
 * as sorted relative paths, and find a report line by its start. Each test builds its inputs in a
 * TempFolder and reads results from stdout, exit codes and the output folder.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace orvane::clitest;

namespace
{
// Takes the first list by value, so calls can be nested without touching the caller's vectors.
std::vector<juce::String> concat (std::vector<juce::String> a, const std::vector<juce::String>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

juce::String path (const juce::File& f) { return f.getFullPathName(); }

// Names of the files below a folder, hidden ones included, as paths relative to it.
juce::StringArray allBelow (const juce::File& folder)
{
    juce::StringArray names;
    // Recurses into subfolders, lists files only and follows no symlinks; hidden entries are
    // included so unfinished outputs show up.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getRelativePathFrom (folder));
    // Sorting makes the result comparable with a fixed StringArray whatever the directory order.
    names.sort (false);
    return names;
}

// Returns a pointer into lines, valid only while that array lives, or nullptr when no line starts
// with start.
const juce::String* findLine (const juce::StringArray& lines, const juce::String& start)
{
    for (const auto& line : lines)
        if (line.startsWith (start))
            return &line;
    return nullptr;
}
} // namespace

// A batch goes on past files it cannot use, names each with its reason, and
// leaves nothing of them in the output folder.
TEST (Batch, BrokenFilesAreNamedWhileTheOthersComplete)
{
    TempFolder folder;
    writeWav (folder.file ("a.wav"), midSideNoise (1.0, 0.5, 48000.0, 1));
    writeWav (folder.file ("c.wav"), midSideNoise (1.0, 0.5, 48000.0, 2));
    juce::MemoryBlock whole;
    // A 24-bit WAV is written, read back and its first half saved as b-truncated.wav; the full
    // file is then deleted.
    writeWav (folder.file ("whole.wav"), midSideNoise (1.0, 0.5), 48000.0, 24);
    ASSERT_TRUE (folder.file ("whole.wav").loadFileAsData (whole));
    ASSERT_TRUE (folder.file ("b-truncated.wav").replaceWithData (whole.getData(), whole.getSize() / 2));
    folder.file ("whole.wav").deleteFile();
    folder.file ("b-text.wav").replaceWithText ("not audio\n");
    {
        juce::AudioBuffer<float> mono (1, 4800);
        mono.clear();
        writeWav (folder.file ("b-mono.wav"), mono);
    }

    // Each broken input is paired with the text its report line must contain.
    const std::pair<const char*, const char*> broken[] { { "b-truncated.wav", "truncated" }, { "b-text.wav", "not a readable audio file" },
        { "b-mono.wav", "mono" } };
    std::vector<juce::String> inputs { path (folder.file ("a.wav")) };
    for (const auto& [name, reason] : broken)
        inputs.push_back (path (folder.file (name)));
    inputs.push_back (path (folder.file ("c.wav")));
    const auto outDir = folder.file ("out");

    for (const auto* command : { "render", "analyse" })
    {
        auto args = concat ({ command }, inputs);
        // Only render gets --out-dir and two jobs; analyse writes no audio files.
        if (juce::String (command) == "render")
            args = concat (args, { "--out-dir", path (outDir), "--jobs", "2" });

        const auto text = runOrvane (args);
        // Exit code 1 goes with at least one failed file, while the good files are still reported
        // ok.
        EXPECT_EQ (text.exitCode, 1) << command << ": " << text.err;
        const auto lines = juce::StringArray::fromLines (juce::String (text.out));
        for (const auto& [name, reason] : broken)
        {
            const auto* line = findLine (lines, juce::String ("  ") + name);
            ASSERT_NE (line, nullptr) << command << " " << name << " not in:\n"
                                      << text.out;
            EXPECT_TRUE (line->contains ("failed") && line->contains (reason)) << *line;
        }
        for (const auto* good : { "a.wav", "c.wav" })
        {
            const auto* line = findLine (lines, juce::String ("  ") + good);
            ASSERT_NE (line, nullptr) << command << " " << good;
            EXPECT_TRUE (line->contains (" ok ")) << *line;
        }
        EXPECT_NE (text.out.find ("5 files: 2 ok, 3 failed"), std::string::npos) << text.out;

        const auto json = runOrvane (concat (args, { "--json" }));
        EXPECT_EQ (json.exitCode, 1);
        const auto files = parseJson (json.out)["files"];
        ASSERT_EQ (files.size(), 5);
        for (int i = 0; i < 5; ++i)
        {
            // The JSON lists files in input order, so only the first and last, a.wav and c.wav,
            // are ok, and only the failed ones carry an error.
            const bool good = i == 0 || i == 4;
            EXPECT_EQ (files[i]["status"].toString(), good ? "ok" : "failed") << command << " " << i;
            EXPECT_EQ (files[i]["error"].isVoid(), good) << command << " " << i;
        }
        EXPECT_FALSE ((bool) parseJson (json.out)["interrupted"]);
    }

    // Only the two good outputs are left, with no hidden or partial files, and c.wav keeps its
    // 48000 samples.
    EXPECT_EQ (allBelow (outDir), juce::StringArray ({ "a.wav", "c.wav" }));
    EXPECT_EQ (readAudio (outDir.getChildFile ("c.wav")).getNumSamples(), 48000);
}

// Files processed side by side come out exactly as one after another, and as
// the single-file form writes them.
TEST (Batch, ParallelJobsWriteTheSameBytes)
{
    TempFolder folder;
    std::vector<juce::String> inputs;
    for (int i = 0; i < 4; ++i)
    {
        const auto name = "take" + juce::String (i) + ".wav";
        // Four takes of 1.5 to 2.25 s with side levels 0.3 to 1.2, written as 24-bit WAV, so the
        // jobs differ in length and content.
        writeWav (folder.file (name), midSideNoise (1.5 + 0.25 * i, 0.3 * (i + 1), 48000.0, 10 + i), 48000.0, 24);
        inputs.push_back (path (folder.file (name)));
    }
    const std::vector<juce::String> settings { "--set", "width=180", "--block", "300" };

    for (const auto* jobs : { "1", "2" })
    {
        // Each jobs count renders into its own folder, jobs1 or jobs2.
        const auto result = runOrvane (concat (concat (concat ({ "render" }, inputs), settings), { "--out-dir", path (folder.file (juce::String ("jobs") + jobs)), "--jobs", jobs }));
        ASSERT_EQ (result.exitCode, 0) << result.err;
    }
    const auto single = runOrvane (concat ({ "render", inputs[2], path (folder.file ("single.wav")) }, settings));
    ASSERT_EQ (single.exitCode, 0) << single.err;

    for (int i = 0; i < 4; ++i)
    {
        const auto name = "take" + juce::String (i) + ".wav";
        juce::MemoryBlock one, two;
        ASSERT_TRUE (folder.file ("jobs1").getChildFile (name).loadFileAsData (one)) << name;
        ASSERT_TRUE (folder.file ("jobs2").getChildFile (name).loadFileAsData (two)) << name;
        // Compares whole files, headers included; take2 must also match the single-file render of
        // the same input.
        EXPECT_TRUE (one == two) << name;
        if (i == 2)
        {
            juce::MemoryBlock alone;
            ASSERT_TRUE (folder.file ("single.wav").loadFileAsData (alone));
            EXPECT_TRUE (alone == one);
        }
    }
}

// Folders: walked with --recursive, their layout kept under --out-dir, the
// output folder never read back as input, and no input ever overwritten.
TEST (Batch, FoldersKeepTheirLayoutAndInputsAreNeverOverwritten)
{
    TempFolder folder;
    const auto album = folder.file ("album");
    ASSERT_TRUE (album.getChildFile ("cd2").createDirectory());
    writeWav (album.getChildFile ("01.wav"), midSideNoise (0.5, 0.5));
    juce::AiffAudioFormat aiff;
    writeAudioFile (aiff, album.getChildFile ("cd2/01.aiff"), midSideNoise (0.5, 0.5), 44100.0, 24);
    album.getChildFile ("notes.txt").replaceWithText ("liner notes\n");
    const auto outDir = album.getChildFile ("wide");

    // outDir lies inside album, so the second recursive run would see the first run's WAVs unless
    // the output folder is skipped; three CSV rows show it read only two inputs and ignored
    // notes.txt.
    for (int run = 0; run < 2; ++run) // the second run must not take the first run's outputs as inputs
    {
        const auto result = runOrvane ({ "render", path (album), "--recursive", "--out-dir", path (outDir), "--csv" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto rows = juce::StringArray::fromLines (juce::String (result.out).trimEnd());
        ASSERT_EQ (rows.size(), 3) << result.out; // header and two files
        EXPECT_TRUE (rows[0].startsWith ("input,output,status,in_lufs"));
        EXPECT_TRUE (rows[1].contains (",ok,")) << rows[1];
    }
    EXPECT_EQ (allBelow (outDir), juce::StringArray ({ "01.wav", "cd2/01.wav" })); // AIFF comes out as WAV
    double rate = 0;
    // The AIFF held 24000 samples under a 44100 Hz header, and its output keeps both the count and
    // the rate.
    EXPECT_EQ (readAudio (outDir.getChildFile ("cd2/01.wav"), &rate).getNumSamples(), 24000);
    EXPECT_EQ (rate, 44100.0);

    const auto before = allBelow (album);
    struct Refusal
    {
        std::vector<juce::String> args;
        const char* mention;
    };
    // Each refusal must exit with code 2 and name the problem. An out-dir equal to an input's
    // folder would overwrite it, 01.wav and cd2/01.aiff would both map to 01.wav, and a folder
    // input needs --recursive.
    const Refusal refusals[] {
        { { "render", path (album.getChildFile ("01.wav")), "--out-dir", path (album) }, "overwrite" },
        { { "render", path (album), "--recursive", "--out-dir", path (album) }, "overwrite" },
        { { "render", path (album.getChildFile ("01.wav")), path (album.getChildFile ("cd2/01.aiff")), "--out-dir", path (folder.file ("o")) }, "both" },
        { { "render", path (album), "--out-dir", path (folder.file ("o")) }, "--recursive" },
        { { "analyse", path (album) }, "--recursive" },
    };
    for (const auto& r : refusals)
    {
        const auto result = runOrvane (r.args);
        EXPECT_EQ (result.exitCode, 2) << result.err;
        EXPECT_NE (result.err.find (r.mention), std::string::npos) << result.err;
    }
    // Refused runs leave the album listing unchanged and never create the folder o.
    EXPECT_EQ (allBelow (album), before);
    EXPECT_FALSE (folder.file ("o").exists());
}

// Ctrl-C in the middle of a batch: the running jobs stop, their unfinished
// files go, and the summary says what happened.
TEST (Batch, InterruptLeavesOnlyFinishedFiles)
{
    TempFolder folder;
    std::vector<juce::String> args { "render" };
    constexpr int count = 6;
    for (int i = 0; i < count; ++i)
    {
        const auto name = "long" + juce::String (i) + ".wav";
        // Twenty-second inputs keep each render going long enough to be interrupted mid-file.
        writeWav (folder.file (name), midSideNoise (20.0, 0.5, 48000.0, i));
        args.push_back (path (folder.file (name)));
    }
    const auto outDir = folder.file ("out");
    args = concat (args, { "--out-dir", path (outDir), "--jobs", "2" });

    RunningOrvane running (args);
    // Interrupt as soon as a render is under way: an unfinished file exists.
    bool started = false;
    // Polls up to 6000 times at 5 ms, about 30 s, for a name starting with a dot, taken here as
    // the mark of an output still being written.
    for (int i = 0; i < 6000 && ! started; ++i)
    {
        for (const auto& name : allBelow (outDir))
            started = started || name.startsWith (".");
        if (! started)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_TRUE (started);
    // SIGINT goes to the running process; wait then collects its exit code and output.
    running.signal (SIGINT);
    const auto result = running.wait();

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.out.find ("interrupted"), std::string::npos) << result.out;
    const auto left = allBelow (outDir);
    // Fewer than six outputs remain, none of them hidden, and each file left is complete at 20 s ×
    // 48000 = 960000 samples.
    EXPECT_LT (left.size(), count);
    for (const auto& name : left)
    {
        EXPECT_FALSE (name.startsWith (".")) << name;
        EXPECT_EQ (readAudio (outDir.getChildFile (name)).getNumSamples(), 20 * 48000) << name;
    }
}
