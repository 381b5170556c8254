// The command line's presets: a preset renders exactly as its values given with
// --set, user presets and preset files are found, and bad ones are named.
#include "CliTestSupport.h"

#include "plugin/FactoryPresets.h"
#include "plugin/UserPresets.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>

using namespace orvane::clitest;

namespace
{
// The user's configuration folder for the programs a test starts.
struct ConfigHome
{
    // Points XDG_CONFIG_HOME at the given folder for as long as this object lives and remembers
    // any earlier value so the destructor can put it back; the tests declare it after their
    // TempFolder, so it is undone before the folder goes.
    explicit ConfigHome (const juce::File& folder)
    {
        // The value is copied into a string before setenv runs, since the pointer getenv returns
        // may not survive a later change to the environment.
        if (const char* was = std::getenv ("XDG_CONFIG_HOME"))
            previous = was;
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ConfigHome()
    {
        // An empty optional means the variable was unset to begin with, so it is removed rather
        // than set to an empty string.
        if (previous)
            ::setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");
    }
    std::optional<std::string> previous;
};

// A setting as the --set options a user would type for it.
std::vector<juce::String> setOptions (const kr::Settings& settings)
{
    // Walks every parameter index, skips those isSetting rejects, and turns each value into the
    // text a user would type, so a render by these options can be compared with one by preset
    // name.
    std::vector<juce::String> args;
    for (int i = 0; i < kr::numParams; ++i)
    {
        const auto& spec = kr::paramTable[(size_t) i];
        if (! kr::isSetting ((kr::Param) i))
            continue;
        const float v = settings[(size_t) i];
        juce::String text;
        // Toggles read as on from 0.5 up, so 1.0 gives on and 0.0 gives off; a choice's value is
        // truncated to an index into its choices, so 2.0 picks the third entry.
        if (spec.kind == kr::ParamKind::toggle)
            text = v >= 0.5f ? "on" : "off";
        else if (spec.kind == kr::ParamKind::choice)
            text = spec.choices[(size_t) v];
        else
        {
            // to_chars without a format writes the shortest text that reads back as the same
            // float, for example 163.0f as 163, so the program parses exactly the stored value;
            // the text is not null-terminated, hence the length taken from the returned pointer.
            char buffer[32];
            text = juce::String (buffer, (size_t) (std::to_chars (buffer, buffer + sizeof (buffer), v).ptr - buffer));
        }
        args.push_back ("--set");
        args.push_back (juce::String (spec.id) + "=" + text);
    }
    return args;
}

juce::MemoryBlock render (const TempFolder& folder, const juce::String& name, std::vector<juce::String> options)
{
    // Renders in.wav to the named file with --quiet and the given options appended; a failure is
    // recorded with EXPECT so the caller still gets the bytes, which stay empty if no file loads,
    // and a reused name is overwritten by the later render.
    std::vector<juce::String> args { "render", folder.file ("in.wav").getFullPathName(), folder.file (name).getFullPathName(), "--quiet" };
    args.insert (args.end(), options.begin(), options.end());
    const auto result = runOrvane (args);
    EXPECT_EQ (result.exitCode, 0) << name << ": " << result.err;
    juce::MemoryBlock bytes;
    folder.file (name).loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (Presets, EachFactoryPresetRendersByteForByteAsItsSetOptions)
{
    TempFolder folder;
    writeWav (folder.file ("in.wav"), midSideNoise (0.5, 0.8));

    for (const auto& preset : kr::factoryPresets)
    {
        const auto values = setOptions (kr::settingsOf (preset));
        // The name is upper-cased, so this also requires the preset lookup to ignore case.
        const auto byName = render (folder, "name.wav", { "--preset", juce::String (preset.name).toUpperCase() });
        const auto bySet = render (folder, "set.wav", values);
        // Checking for a real size first keeps two failed renders, both empty, from comparing
        // equal.
        ASSERT_GT (byName.getSize(), 1000u) << preset.name;
        EXPECT_TRUE (byName == bySet) << preset.name;

        // --set given too applies on top of the preset.
        auto overridden = values;
        // The same two overrides go after the preset in one render and after its spelled-out
        // values in the other, so the later --set has to win either way.
        overridden.insert (overridden.end(), { "--set", "width=77", "--set", "safe=off" });
        auto presetAndSet = std::vector<juce::String> { "--preset", preset.name, "--set", "width=77", "--set", "safe=off" };
        EXPECT_TRUE (render (folder, "a.wav", presetAndSet) == render (folder, "b.wav", overridden)) << preset.name;
    }
}

TEST (Presets, UserPresetsAndPresetFilesAreListedFoundAndRendered)
{
    TempFolder folder;
    writeWav (folder.file ("in.wav"), midSideNoise (0.5, 0.8));
    const ConfigHome home (folder.file ("config"));

    // Four settings are moved off their defaults, and the renders below are compared with these
    // exact values spelled out as --set options.
    auto mine = kr::defaultSettings();
    mine[(size_t) kr::Param::width] = 163.0f;
    mine[(size_t) kr::Param::monoBelow] = 90.0f;
    mine[(size_t) kr::Param::tuneKey] = 4.0f;
    mine[(size_t) kr::Param::audition] = 1.0f;
    // The preset is saved under the configuration folder ConfigHome points the program at, and the
    // same values are also written as a standalone file outside it.
    const kr::UserPresets presets (folder.file ("config").getChildFile (ORVANE_MAKER "/Orvane/Presets"));
    ASSERT_TRUE (presets.save ("My Master", mine).wasOk());
    ASSERT_TRUE (folder.file ("elsewhere.xml").replaceWithText (kr::UserPresets::toText (mine)));

    const auto listed = runOrvane ({ "presets" });
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    for (const auto& preset : kr::factoryPresets)
        EXPECT_NE (listed.out.find (preset.name), std::string::npos) << listed.out;
    // The listing must show the user preset folder's full path followed by a colon, then the
    // preset name indented two spaces on its own line.
    EXPECT_NE (listed.out.find (presets.folder().getFullPathName().toStdString() + ":\n  My Master\n"), std::string::npos) << listed.out;

    const auto bySet = render (folder, "set.wav", setOptions (mine));
    // Lower-case "my master" must find the user preset and a full path must load the file; both
    // must give the bytes of the spelled-out settings.
    EXPECT_TRUE (render (folder, "user.wav", { "--preset", "my master" }) == bySet);
    EXPECT_TRUE (render (folder, "file.wav", { "--preset", folder.file ("elsewhere.xml").getFullPathName() }) == bySet);
}

TEST (Presets, BadPresetsAreNamedAndNothingIsWritten)
{
    TempFolder folder;
    writeWav (folder.file ("in.wav"), midSideNoise (0.2, 0.8));
    const ConfigHome home (folder.file ("config"));
    // broken.xml lacks its closing tag, while typed.xml parses but gives safe a value that is
    // neither on nor off.
    ASSERT_TRUE (folder.file ("broken.xml").replaceWithText ("<ORVANE_PRESET><PARAM id=\"width\" value=\"wide\"/>"));
    ASSERT_TRUE (folder.file ("typed.xml").replaceWithText ("<ORVANE_PRESET><PARAM id=\"safe\" value=\"perhaps\"/></ORVANE_PRESET>"));

    struct Case
    {
        juce::String preset;
        int exitCode;
        const char* message;
    };
    // An unknown name and an empty name must exit with 2, the unreadable file and the bad value
    // with 1, and each case's message must appear on standard error.
    const Case cases[] = {
        { "Nonexistent", 2, "factory presets: \"Default\", \"Neutral\"" },
        { folder.file ("broken.xml").getFullPathName(), 1, "broken.xml: not a readable XML document" },
        { folder.file ("typed.xml").getFullPathName(), 1, "typed.xml: safe is \"perhaps\", expected on or off" },
        { "", 2, "--preset needs" },
    };
    for (const auto& c : cases)
    {
        const auto result = runOrvane ({ "render", folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName(), "--preset", c.preset });
        EXPECT_EQ (result.exitCode, c.exitCode) << c.preset << ": " << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << c.preset << ": " << result.err;
        // No case may leave an output file behind.
        EXPECT_FALSE (folder.file ("out.wav").exists()) << c.preset;
    }
}

TEST (Presets, ASavedStateNamesTheFactoryPresetAndRendersTheSame)
{
    TempFolder folder;
    writeWav (folder.file ("in.wav"), midSideNoise (0.3, 0.8));
    // Renders by factory preset name and saves the state in the same run.
    const auto first = render (folder, "a.wav", { "--preset", "Tight Low End", "--save-state", folder.file ("s.state").getFullPathName() });
    juce::MemoryBlock state;
    ASSERT_TRUE (folder.file ("s.state").loadFileAsData (state));
    // The first 8 bytes are skipped and the rest read as UTF-8 text, which must record the
    // preset's name as its program.
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 8).contains ("program=\"Tight Low End\""));
    // Loading that state alone must give the same bytes as the render by name.
    EXPECT_TRUE (render (folder, "b.wav", { "--state", folder.file ("s.state").getFullPathName() }) == first);
}
