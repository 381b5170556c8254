/*
 * Helpers shared by the command-line tests. They start the built program as a child process with
 * stdout and stderr on separate pipes, make per-test scratch folders that are deleted afterwards,
 * write and read audio through JUCE's formats, build repeatable stereo noise and parse JSON
 * output. A RunningOrvane owns one child from construction until wait() drains both pipes and
 * reaps it, and runOrvane does that whole cycle in one call. Problems are reported through gtest
 * from inside the helpers rather than by return codes.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane::clitest
{
RunningOrvane::RunningOrvane (const std::vector<juce::String>& args)
{
    // The strings must outlive the spawn, because argv holds pointers into them. posix_spawn does
    // no PATH search, so argv[0] must be a usable path to the program.
    std::vector<std::string> storage { ORVANE_PROGRAM };
    for (const auto& a : args)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    int outPipe[2], errPipe[2];
    // If either pipe cannot be made, pid stays -1, so signal, wait and the destructor do nothing
    // and the result keeps exitCode -1.
    if (pipe (outPipe) != 0 || pipe (errPipe) != 0)
    {
        ADD_FAILURE() << "pipe failed";
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // In the child, the write ends become stdout and stderr, and the read ends are closed so that
    // only the parent holds them.
    posix_spawn_file_actions_adddup2 (&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, outPipe[0]);
    posix_spawn_file_actions_addclose (&actions, errPipe[0]);

    pid_t child = 0;
    const int spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // The parent must drop its own write ends, or the reads in wait() would never see end-of-file
    // after the child exits.
    close (outPipe[1]);
    close (errPipe[1]);
    if (spawned != 0)
    {
        close (outPipe[0]);
        close (errPipe[0]);
        ADD_FAILURE() << "cannot start " << argv[0];
        return;
    }
    // These are set only after a successful spawn, and pid > 0 is what marks a live child for the
    // other members.
    pid = child;
    outFd = outPipe[0];
    errFd = errPipe[0];
}

RunningOrvane::~RunningOrvane()
{
    // Reaps the child and closes the pipes even when a test never calls wait().
    if (pid > 0)
        wait();
}

void RunningOrvane::signal (int number) const
{
    if (pid > 0)
        kill (pid, number);
}

RunResult RunningOrvane::wait()
{
    // A second call, or a call after a failed start, returns the stored result without waiting
    // again.
    if (pid <= 0)
        return result;

    // Both pipes are drained together, so the child cannot block on a full stderr pipe while the
    // parent waits on stdout, or the other way round.
    pollfd fds[2] { { outFd, POLLIN, 0 }, { errFd, POLLIN, 0 } };
    std::string* sinks[2] { &result.out, &result.err };
    int open = 2;
    while (open > 0)
    {
        if (poll (fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i)
        {
            // An entry set to -1 has been closed, and poll skips negative descriptors.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const auto n = read (fds[i].fd, buffer, sizeof (buffer));
            if (n > 0)
                sinks[i]->append (buffer, (size_t) n);
            else
            {
                close (fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    waitpid (pid, &status, 0);
    // Marking the child as gone makes later wait() calls and the destructor return at once.
    pid = -1;
    // Follows the shell's convention for a signal death, so a child killed by SIGINT (2) reports
    // 130.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return result;
}

RunResult runOrvane (const std::vector<juce::String>& args)
{
    // wait() clears pid, so the temporary's destructor has nothing left to do.
    return RunningOrvane (args).wait();
}

TempFolder::TempFolder()
{
    // CTest runs several of these processes at once: a random name, and a
    // directory creation that fails if another process got there first.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (;;)
    {
        folder = temp.getChildFile ("orvane_cli_test_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        // The 0700 mkdir fails with EEXIST on a name clash, and the loop then tries a fresh random
        // name; any other error ends the loop with a failure.
        if (mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            break;
        if (errno != EEXIST)
        {
            ADD_FAILURE() << "cannot create " << folder.getFullPathName();
            break;
        }
    }
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

juce::StringArray TempFolder::names() const
{
    juce::StringArray result;
    // Lists only the top level, files and folders both.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        result.add (entry.getFile().getFileName());
    // Sorting case-sensitively makes comparisons with an expected StringArray independent of
    // directory order.
    result.sort (false);
    return result;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    juce::WavAudioFormat wav;
    writeAudioFile (wav, file, audio, sampleRate, bits);
}

void writeAudioFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
    double sampleRate, int bits, int quality)
{
    // createOutputStream appends to an existing file, so an earlier file is removed first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // An ASSERT here returns only from this helper, not from the calling test.
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    ASSERT_NE (writer, nullptr);
    // On success the writer has taken ownership of the stream, so the unique_ptr lets go to avoid
    // a second delete.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }
    // The buffer is sized from the header's channel count and length, so a mono file yields a
    // one-channel buffer.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}

juce::AudioBuffer<float> midSideNoise (double seconds, double sideGain, double sampleRate, juce::int64 seed)
{
    // The length is truncated, so 0.2 s at 48000 Hz gives 9600 samples.
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, length);
    juce::Random random (seed);
    // Sums of uniforms: near-Gaussian, bounded, so the clip never reaches full scale.
    auto noise = [&random]
    {
        double s = 0;
        for (int k = 0; k < 4; ++k)
            s += random.nextDouble() - 0.5;
        // Four uniforms in -0.5..0.5 sum to at most ±2, and the 0.2 scale keeps each value within
        // ±0.4; with sideGain 0.5 a channel peaks at 0.6.
        return s * 0.2;
    };
    for (int i = 0; i < length; ++i)
    {
        const double m = noise();
        const double s = sideGain * noise();
        // Left is mid plus side and right is mid minus side.
        audio.setSample (0, i, (float) (m + s));
        audio.setSample (1, i, (float) (m - s));
    }
    return audio;
}

juce::var parseJson (const std::string& text)
{
    juce::var parsed;
    const auto result = juce::JSON::parse (juce::String::fromUTF8 (text.c_str()), parsed);
    // The failure is non-fatal and prints the raw text, and the caller still gets whatever was
    // parsed.
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << "\n"
                                 << text;
    return parsed;
}
} // namespace orvane::clitest
