/*
 * Checks how the program refuses bad command lines and unusable files. Usage mistakes exit 2 with
 * a single-line message on stderr and write nothing, malformed command shapes exit 2, and unusable
 * or truncated inputs and missing output folders exit 1 and leave the scratch folder as it was.
 * Help and params must print what a user needs. Each test runs the real program through runOrvane
 * inside a fresh TempFolder and compares the folder's listing, so any output or temporary file
 * left behind shows up as a failure.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvane::clitest;

namespace
{
// A one-line message: exactly one newline, at the end.
void expectOneLine (const std::string& err)
{
    // This is fatal so that err.back() is never called on an empty string.
    ASSERT_FALSE (err.empty());
    EXPECT_EQ (err.back(), '\n');
    // Together with the check above, "bad value\n" passes, while "a\nb\n" counts 2 and fails.
    EXPECT_EQ (std::count (err.begin(), err.end(), '\n'), 1) << err;
}

struct UsageCase
{
    const char* name;
    std::vector<juce::String> extra; // appended to "render IN OUT"
    // Each word is matched as a plain substring anywhere in stderr.
    std::vector<const char*> mentions; // words the message must contain
};

// gtest prints the parameter by its name in failure messages instead of dumping its bytes.
void PrintTo (const UsageCase& c, std::ostream* os) { *os << c.name; }

// For example, UnknownIdentifier must echo the mistyped "wdth" and also list valid identifiers
// such as width and pitch.
const UsageCase usageCases[] {
    { "UnknownIdentifier", { "--set", "wdth=150" }, { "wdth", "width", "monoBelow", "safe", "tuneKey", "pitch" } },
    { "UnreadableNumber", { "--set", "width=wide" }, { "width", "0 to 220" } },
    { "NumberWithForeignUnit", { "--set", "monoBelow=80dB" }, { "monoBelow", "20 to 400" } },
    { "UnknownChoice", { "--set", "audition=STEREO" }, { "OFF", "MONO", "DIFF" } },
    { "ChoiceIndexOutOfRange", { "--set", "pitch=2" }, { "440", "432" } },
    { "UnreadableSwitch", { "--set", "safe=maybe" }, { "on", "off" } },
    { "NoEqualsSign", { "--set", "width" }, { "ID=VALUE" } },
    { "HostTriggerRefused", { "--set", "assist_run=on" }, { "assist_run" } },
    { "BlockSizeZero", { "--block", "0" }, { "--block" } },
    { "BlockSizeTooLarge", { "--block", "100000" }, { "--block" } },
    { "BitDepth", { "--bits", "16" }, { "24", "32" } },
    { "FlacFloat", { "--bits", "32" }, { "FLAC" } }, // OUT is .flac for this case
    { "UnknownOption", { "--widht", "3" }, { "--widht" } },
    { "AnalyseOnlyOption", { "--bpm", "120" }, { "--bpm" } },
    { "Ceiling", { "--ceiling", "loud" }, { "--ceiling", "off" } },
    { "JsonAndCsv", { "--json", "--csv" }, { "--json", "--csv" } },
    { "SaveStateInABatch", { "--out-dir", "d", "--save-state", "s" }, { "--save-state" } }, // IN and OUT as two inputs here
};

class UsageErrors : public ::testing::TestWithParam<UsageCase>
{
};
} // namespace

// Every refusal comes before the input is opened: IN does not even exist here,
// so a message about the file would mean the audio was reached first.
TEST_P (UsageErrors, ExitTwoWithAOneLineMessageAndNoOutput)
{
    const auto& c = GetParam();
    TempFolder folder;
    // FlacFloat needs a .flac output so that asking for 32 bits is refused for FLAC; every other
    // case writes a WAV name.
    const auto out = folder.file (juce::String (c.name) == "FlacFloat" ? "out.flac" : "out.wav");
    // missing.wav is never created, so reaching the input would produce a different error.
    std::vector<juce::String> args { "render", folder.file ("missing.wav").getFullPathName(), out.getFullPathName() };
    args.insert (args.end(), c.extra.begin(), c.extra.end());

    const auto result = runOrvane (args);
    EXPECT_EQ (result.exitCode, 2) << result.err;
    expectOneLine (result.err);
    for (const auto* word : c.mentions)
        EXPECT_NE (result.err.find (word), std::string::npos) << "missing \"" << word << "\" in: " << result.err;
    // The folder starts empty and IN never exists, so any entry at all means something was
    // written.
    EXPECT_TRUE (folder.names().isEmpty()) << folder.names().joinIntoString (", ");
}

// The case names become the test names and must therefore stay alphanumeric.
INSTANTIATE_TEST_SUITE_P (Render, UsageErrors, ::testing::ValuesIn (usageCases),
    [] (const auto& test)
    { return std::string (test.param.name); });

TEST (CommandLine, ShapeErrorsExitTwo)
{
    // Only the exit code and a non-empty stderr are checked here, not the one-line form.
    const std::vector<std::vector<juce::String>> cases {
        {},
        { "frobnicate" },
        { "render", "only-one.wav" },
        { "analyse" },
        { "render", "a.wav", "b.wav", "c.wav" },
        { "render", "a.wav", "b.wav", "--recursive" },
        { "render", "--out-dir", "d" },
        { "render", "a.wav", "--out-dir", "d", "--jobs", "0" },
        { "analyse", "a.wav", "b.wav", "--plot", "p.svg" },
        { "render", "a.wav", "b.wav", "--set" },
        { "analyse", "a.wav", "--bpm", "fast" },
        { "analyse", "a.wav", "--bpm", "-120" },
        { "params", "extra" },
    };
    for (const auto& args : cases)
    {
        const auto result = runOrvane (args);
        // The joined arguments name the failing case in the message.
        EXPECT_EQ (result.exitCode, 2) << juce::StringArray (args.data(), (int) args.size()).joinIntoString (" ") << ": " << result.err;
        EXPECT_FALSE (result.err.empty());
    }
}

TEST (CommandLine, OutputEqualToInputIsRefusedAndTheInputSurvives)
{
    TempFolder folder;
    const auto clip = midSideNoise (0.2, 0.5);
    writeWav (folder.file ("in.wav"), clip);
    // The bytes are kept to prove the refused render did not overwrite the input.
    const auto before = folder.file ("in.wav").loadFileAsString();

    // The same file by two spellings.
    const auto sameName = folder.path().getFullPathName() + "/./in.wav";
    const auto result = runOrvane ({ "render", folder.file ("in.wav").getFullPathName(), sameName, "--set", "width=0" });
    EXPECT_EQ (result.exitCode, 2);
    expectOneLine (result.err);
    EXPECT_EQ (folder.file ("in.wav").loadFileAsString(), before);
    // Exactly one entry proves that no temporary file was left beside it.
    EXPECT_EQ (folder.names(), juce::StringArray ("in.wav"));
}

TEST (CommandLine, HelpPrintsUsage)
{
    const auto result = runOrvane ({ "help" });
    EXPECT_EQ (result.exitCode, 0);
    // Usage goes to stdout with exit 0, unlike the refusals, which use stderr.
    EXPECT_NE (result.out.find ("orvane render"), std::string::npos);
    EXPECT_NE (result.out.find ("orvane analyse"), std::string::npos);
    for (const auto* option : { "--out-dir", "--recursive", "--jobs", "--json", "--csv", "--ceiling" })
        EXPECT_NE (result.out.find (option), std::string::npos) << option;
}

//==============================================================================
// Files that cannot be used: exit 1, and no output or temporary file left behind.
TEST (InputErrors, TruncatedFilesAreRefusedWithoutOutput)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &aiff, &flac })
    {
        TempFolder folder;
        // The first listed extension names the files, for example ".wav".
        const auto ext = format->getFileExtensions()[0];
        // FLAC is given a quality index of 5 and the other formats 0, all at 24 bits and 48 kHz.
        writeAudioFile (*format, folder.file ("full" + ext), midSideNoise (2.0, 0.5), 48000.0, 24, format == &flac ? 5 : 0);
        juce::MemoryBlock data;
        ASSERT_TRUE (folder.file ("full" + ext).loadFileAsData (data));
        // Keep the header and a third of the samples, as a copy cut off early would.
        ASSERT_TRUE (folder.file ("cut" + ext).replaceWithData (data.getData(), data.getSize() / 3));
        // Only the cut copy remains, which is what the listing check below expects.
        folder.file ("full" + ext).deleteFile();

        // analyse is given --plot so that a stray plot file would also be caught.
        for (const auto* command : { "render", "analyse" })
        {
            std::vector<juce::String> args { command, folder.file ("cut" + ext).getFullPathName() };
            if (juce::String (command) == "render")
                args.push_back (folder.file ("out.wav").getFullPathName());
            else
                args.insert (args.end(), { "--plot", folder.file ("plot.svg").getFullPathName() });

            const auto result = runOrvane (args);
            EXPECT_EQ (result.exitCode, 1) << command << " " << ext;
            expectOneLine (result.err);
            EXPECT_NE (result.err.find ("truncated"), std::string::npos) << result.err;
            EXPECT_EQ (result.out, "") << command;
            // Neither out.wav nor plot.svg nor any temporary file may appear.
            EXPECT_EQ (folder.names(), juce::StringArray ("cut" + ext)) << command << " " << ext;
        }
    }
}

TEST (InputErrors, WholeFlacFilesOfAnyLengthAreNotTakenForTruncated)
{
    // The FLAC check watches the decoder reaching the end of the stream; a whole
    // file must never trip it, whatever its length and the block size.
    TempFolder folder;
    juce::FlacAudioFormat flac;
    for (const int length : { 1, 4095, 4097, 100001 })
    {
        // The tiny epsilon keeps length / 48000.0 * 48000 from landing just below the integer and
        // truncating to one sample less.
        const auto clip = midSideNoise (length / 48000.0 + 1e-9, 0.5);
        ASSERT_EQ (clip.getNumSamples(), length);
        writeAudioFile (flac, folder.file ("in.flac"), clip, 48000.0, 24, 5);
        // The lengths include one sample, values either side of 4096 and a length that is not a
        // multiple of any block size tried here.
        for (const auto* block : { "1", "512", "16384" })
        {
            const auto result = runOrvane ({ "render", folder.file ("in.flac").getFullPathName(), folder.file ("out.wav").getFullPathName(), "--block", block });
            EXPECT_EQ (result.exitCode, 0) << length << " " << block << ": " << result.err;
            // The output must keep every sample of the input, no more and no fewer.
            EXPECT_EQ (readAudio (folder.file ("out.wav")).getNumSamples(), length);
        }
    }
}

TEST (InputErrors, UnusableInputsExitOne)
{
    TempFolder folder;
    folder.file ("text.wav").replaceWithText ("this is not audio, whatever its name says\n");
    folder.file ("empty.wav").create();
    // A silent one-channel file that reads fine but is refused for not being stereo.
    writeWav (folder.file ("mono.wav"), []
        {
        juce::AudioBuffer<float> mono (1, 4800);
        mono.clear();
        return mono; }());
    folder.file ("garbage.state").replaceWithText ("not a state");
    writeWav (folder.file ("ok.wav"), midSideNoise (0.2, 0.5));

    struct Case
    {
        std::vector<juce::String> args;
        const char* mention;
    };
    const auto path = [&] (const char* name)
    { return folder.file (name).getFullPathName(); };
    // Each case pairs a command line with a phrase its stderr must contain; output paths sit in
    // missing folders for the last three.
    const std::vector<Case> cases {
        { { "render", path ("text.wav"), path ("out.wav") }, "not a readable audio file" },
        { { "render", path ("empty.wav"), path ("out.wav") }, "not a readable audio file" },
        { { "render", path ("absent.wav"), path ("out.wav") }, "no such file" },
        { { "render", path ("mono.wav"), path ("out.wav") }, "stereo" },
        { { "analyse", path ("mono.wav") }, "stereo" },
        { { "render", path ("ok.wav"), path ("out.wav"), "--state", path ("garbage.state") }, "state" },
        { { "render", path ("ok.wav"), folder.path().getChildFile ("no/such/dir/out.wav").getFullPathName() }, "no such folder" },
        { { "render", path ("ok.wav"), path ("out.wav"), "--save-state", folder.path().getChildFile ("no/s.state").getFullPathName() }, "no such folder" },
        { { "analyse", path ("ok.wav"), "--plot", folder.path().getChildFile ("no/p.svg").getFullPathName() }, "no such folder" },
    };
    // The snapshot is taken before any run, so every case must leave the listing exactly as it
    // was.
    const auto before = folder.names();
    for (const auto& c : cases)
    {
        const auto result = runOrvane (c.args);
        const auto text = juce::StringArray (c.args.data(), (int) c.args.size()).joinIntoString (" ");
        EXPECT_EQ (result.exitCode, 1) << text << ": " << result.err;
        expectOneLine (result.err);
        EXPECT_NE (result.err.find (c.mention), std::string::npos) << text << ": " << result.err;
        EXPECT_EQ (folder.names(), before) << text;
    }
}

//==============================================================================
TEST (Params, ListsTheLayoutWithRangesStepsDefaultsAndUnits)
{
    const auto result = runOrvane ({ "params" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // The key is the first token of each line, and the value is everything after it, trimmed.
    std::map<juce::String, juce::String> rows; // identifier -> the rest, single-spaced
    for (const auto& line : juce::StringArray::fromLines (juce::String (result.out)))
    {
        auto tokens = juce::StringArray::fromTokens (line, false);
        tokens.removeEmptyStrings();
        if (! tokens.isEmpty())
            rows[tokens[0]] = line.fromFirstOccurrenceOf (tokens[0], false, false).trim();
    }
    // The heading line also lands in the map, keyed by its first word.
    EXPECT_EQ (rows.size(), 15u); // the heading and fourteen parameters

    // Collapses the runs of padding between columns, so "Width    float" compares as "Width
    // float".
    auto squeeze = [] (juce::String text)
    {
        auto tokens = juce::StringArray::fromTokens (text, false);
        tokens.removeEmptyStrings();
        return tokens.joinIntoString (" ");
    };
    // Only these ten rows are compared in full; the rest count towards the total above.
    const std::pair<const char*, const char*> expected[] {
        { "width", "Width float 0 to 220 linear 1 100 %" },
        { "monoBelow", "Mono Below float 20 to 400 logarithmic 1 120 Hz" },
        { "safe", "Safe switch off, on - on -" },
        { "output", "Output float -12 to 12 linear 0.1 0 dB" },
        { "trim_high", "Trim High float -50 to 50 linear 1 0 %" },
        { "audition", "Audition choice 0:OFF 1:MONO 2:DIFF - OFF -" },
        { "assist_intensity", "ASSIST Margin choice 0:MILD 1:MODERATE 2:AGGRESSIVE - MODERATE -" },
        { "assist_run", "ASSIST Run switch off, on - off -" },
        { "tuneKey", "Key choice 0:A 1:A# 2:B 3:C 4:C# 5:D 6:D# 7:E 8:F 9:F# 10:G 11:G# - G -" },
        { "pitch", "Pitch choice 0:440 1:432 - 440 -" },
    };
    for (const auto& [id, row] : expected)
        EXPECT_EQ (squeeze (rows[id]), row) << id;
}
