// The user's preset files: what a save writes, what a load accepts and refuses, and
// that no name reaches outside the presets folder.
#include "ProcessorTestSupport.h"
#include "plugin/UserPresets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using test_support::setPlain;

namespace
{
// A scratch folder with the presets folder one level down, so anything written
// beside or above the presets folder shows.
struct PresetFolder : ::testing::Test
{
    // Only a unique hidden path is taken here; SetUp makes it a directory and TearDown removes the
    // whole tree.
    juce::TemporaryFile scratch { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::File root = scratch.getFile();
    // The presets folder itself is not created by the fixture, so the first save has to make it.
    juce::File folder = root.getChildFile ("Presets");
    kr::UserPresets presets { folder };

    void SetUp() override { ASSERT_TRUE (root.createDirectory()); }
    void TearDown() override { root.deleteRecursively(); }

    // Every file under the scratch folder, as paths relative to it.
    juce::StringArray everything() const
    {
        juce::StringArray paths;
        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            paths.add (f.getRelativePathFrom (root));
        // Sorted case-sensitively so every comparison below sees a fixed order.
        paths.sort (false);
        return paths;
    }
};

// A setting away from the defaults in every kind of parameter.
kr::Settings unusual()
{
    auto s = kr::defaultSettings();
    // Width and monoBelow are plain numbers; safe 0 and audition 2 exercise the switch and choice
    // kinds, which the saved text spells as off and DIFF.
    s[(size_t) kr::Param::width] = 173.0f;
    s[(size_t) kr::Param::monoBelow] = 57.0f;
    s[(size_t) kr::Param::safe] = 0.0f;
    s[(size_t) kr::Param::output] = -3.5f;
    s[(size_t) kr::Param::trimLow] = -12.0f;
    s[(size_t) kr::Param::audition] = 2.0f;
    s[(size_t) kr::Param::tuneKey] = 3.0f;
    s[(size_t) kr::Param::pitch] = 1.0f;
    return s;
}

// No escaping is done, so callers pass values that need none or are meant to be bad.
std::string param (const std::string& id, const std::string& value) { return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>"; }
// The default attribute string gives version 1; a case passes its own string to test other
// versions or extra attributes.
std::string preset (const std::string& body, const std::string& attributes = " version=\"1\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVANE_PRESET" + attributes + ">" + body + "</ORVANE_PRESET>\n";
}
} // namespace

TEST_F (PresetFolder, SaveListLoadRenameRemove)
{
    EXPECT_TRUE (presets.list().isEmpty()) << "a folder not made yet lists nothing";
    ASSERT_TRUE (presets.save ("Wide vocals", unusual()).wasOk());
    ASSERT_TRUE (presets.save ("air", kr::defaultSettings()).wasOk());
    // Names are listed without regard to case: "air" comes before "Wide vocals" although 'W' sorts
    // before 'a' by byte value.
    EXPECT_EQ (presets.list(), juce::StringArray ({ "air", "Wide vocals" }));

    // Small, readable text: switches and choices by name.
    const auto text = presets.fileFor ("Wide vocals").loadFileAsString();
    EXPECT_LT (text.length(), 1024);
    EXPECT_TRUE (text.contains ("id=\"audition\" value=\"DIFF\"")) << text;
    EXPECT_TRUE (text.contains ("id=\"safe\" value=\"off\"")) << text;
    EXPECT_TRUE (text.contains ("id=\"output\" value=\"-3.5\"")) << text;
    // assist_run is a one-shot trigger, so saved files leave it out, and a file that names it is
    // ignored for it.
    EXPECT_FALSE (text.contains ("assist_run")) << text;

    kr::Settings loaded {};
    ASSERT_TRUE (presets.load ("Wide vocals", loaded).wasOk());
    EXPECT_EQ (loaded, unusual());

    EXPECT_TRUE (presets.rename ("Wide vocals", "Wide lead").wasOk());
    EXPECT_EQ (presets.list(), juce::StringArray ({ "air", "Wide lead" }));
    // Renaming onto a name already taken must fail with a message containing "exists" and leave
    // the target untouched, which loading "air" next confirms.
    const auto taken = presets.rename ("Wide lead", "air");
    EXPECT_TRUE (taken.failed());
    EXPECT_TRUE (taken.getErrorMessage().contains ("exists")) << taken.getErrorMessage();
    ASSERT_TRUE (presets.load ("air", loaded).wasOk());
    EXPECT_EQ (loaded, kr::defaultSettings()) << "a refused rename overwrote its target";

    EXPECT_TRUE (presets.remove ("air").wasOk());
    EXPECT_EQ (presets.list(), juce::StringArray ({ "Wide lead" }));
    // Once "air" is gone, remove, load and rename each fail and quote the name in double quotes in
    // their message.
    for (auto failed : { presets.remove ("air"), presets.load ("air", loaded), presets.rename ("air", "b") })
        EXPECT_TRUE (failed.failed() && failed.getErrorMessage().contains ("\"air\"")) << failed.getErrorMessage();
    // Only the renamed file remains, directly under Presets with an .xml extension, and nothing
    // was written beside it.
    EXPECT_EQ (everything(), juce::StringArray ({ "Presets", "Presets/Wide lead.xml" }));
}

TEST_F (PresetFolder, FilesLoadWhatTheyCanOrAreRefusedWhole)
{
    const auto widthWas = [] (float w)
    {
        auto s = kr::defaultSettings();
        s[(size_t) kr::Param::width] = w;
        return s;
    };
    auto withDiff = kr::defaultSettings();
    withDiff[(size_t) kr::Param::audition] = 2.0f;
    withDiff[(size_t) kr::Param::safe] = 0.0f;

    struct Case
    {
        const char* what;
        std::string text;
        std::optional<kr::Settings> expected; // none: refused
        const char* message = "";
    };
    // The exact text save writes, as a std::string so the truncated case can cut it in half.
    const auto good = juce::String (kr::UserPresets::toText (unusual())).toStdString();
    // A 70000-character comment pushes an otherwise valid file over the size limit, so its refusal
    // can come from size alone.
    std::string oversized = preset (param ("width", "150") + "<!--" + std::string (70000, 'x') + "-->");
    // Example: "clamped" gives width 999.7, which loads as 220, so an out-of-range number is held
    // to its range, not refused; "first of a repeat" keeps 30 of 30 and 40.
    const Case cases[] = {
        { "a saved file", good, unusual() },
        { "missing parameters take their defaults", preset (param ("width", "150")), widthWas (150.0f) },
        { "names, any case, and indexes", preset (param ("audition", "diff") + param ("safe", "OFF")), withDiff },
        { "a choice by index", preset (param ("audition", "2") + param ("safe", "0")), withDiff },
        { "clamped", preset (param ("width", "999.7")), widthWas (220.0f) },
        { "a newer version's extras", preset (param ("width", "150") + param ("stereoize", "3") + "<CURVE points=\"1 2\"/>", " version=\"7\" author=\"x\""), widthWas (150.0f) },
        { "the one-shot trigger ignored", preset (param ("assist_run", "on")), kr::defaultSettings() },
        { "first of a repeat", preset (param ("width", "30") + param ("width", "40")), widthWas (30.0f) },
        { "truncated", good.substr (0, good.size() / 2), std::nullopt, "not a readable XML" },
        { "empty", "", std::nullopt, "not a readable XML" },
        { "not UTF-8", preset (param ("width", "1\xff")), std::nullopt, "not a readable XML" },
        { "a saved state instead", "<?xml version=\"1.0\"?><PARAMS>" + param ("width", "10") + "</PARAMS>", std::nullopt, "not an Orvane preset" },
        { "another program's file", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt, "not an Orvane preset" },
        { "JSON", "{\"width\": 150}", std::nullopt, "not a readable XML" },
        { "a number of the wrong kind", preset (param ("width", "wide")), std::nullopt, "width is \"wide\", expected a number" },
        { "a number with a tail", preset (param ("width", "12abc")), std::nullopt, "expected a number" },
        { "not finite", preset (param ("output", "inf")), std::nullopt, "expected a number" },
        { "a switch of the wrong kind", preset (param ("safe", "maybe")), std::nullopt, "expected on or off" },
        { "an unknown choice", preset (param ("audition", "LOUD")), std::nullopt, "expected one of OFF, MONO, DIFF" },
        { "an index beyond the choices", preset (param ("pitch", "2")), std::nullopt, "expected one of 440, 432" },
        { "no value", preset ("<PARAM id=\"width\"/>"), std::nullopt, "width has no value" },
        { "a version that is no number", preset ("", " version=\"two\""), std::nullopt, "version" },
        { "oversized", oversized, std::nullopt, "too large" },
        { "a processing instruction later on", preset ("<?x y?>" + param ("width", "1")), std::nullopt, "not a readable XML" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String ("case.xml"));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        // The file is deleted before each case because appendData would otherwise add this text to
        // the previous case's.
        file.deleteFile();
        ASSERT_TRUE (file.create().wasOk() && file.appendData (c.text.data(), c.text.size()));

        auto settings = kr::Settings {};
        // With every slot at -1, a read that succeeds but leaves a slot unset shows, and so does a
        // refused read that writes any slot.
        settings.fill (-1.0f); // any change shows
        const auto result = kr::UserPresets::readFile (file, settings);
        if (c.expected)
        {
            EXPECT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
            EXPECT_EQ (settings, *c.expected) << c.what;
        }
        else
        {
            ASSERT_TRUE (result.failed()) << c.what;
            // Every refusal names the file first, as its full path followed by ": ", then gives
            // the reason.
            EXPECT_TRUE (result.getErrorMessage().startsWith (file.getFullPathName() + ": ")) << c.what << ": " << result.getErrorMessage();
            EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.what << ": " << result.getErrorMessage();
            // A refusal is whole: no slot may move from -1.
            for (float v : settings)
                ASSERT_EQ (v, -1.0f) << c.what << ": a refused file changed the setting";
        }
    }
    kr::Settings unused {};
    // A file that does not exist is refused too, not read as defaults.
    EXPECT_TRUE (kr::UserPresets::readFile (folder.getChildFile ("missing.xml"), unused).failed());
}

TEST_F (PresetFolder, NamesNeverLeaveTheFolder)
{
    struct Case
    {
        const char* name;
        const char* stored; // empty: refused
    };
    const Case cases[] = {
        { "Plain name", "Plain name" },
        { "../escape", "escape" },
        { "../../../../outside/evil", "outsideevil" },
        { "/etc/passwd", "etcpasswd" },
        { "a\\b", "ab" },
        { "..", "" },
        { "   .hidden  ", "hidden" },
        { "trailing dots...", "trailing dots" },
        { "Wide: mix? <1>", "Wide mix 1" },
        { "tab\tand\nnewline", "tabandnewline" },
        { "CON", "" },
        { "lpt1.txt", "" },
        { "", "" },
        { "Ünïcødé wide", "Ünïcødé wide" },
    };
    for (const auto& c : cases)
    {
        // sanitiseName strips separators, control characters, leading dots and spaces, trailing
        // dots and characters such as colon, question mark and angle brackets; "../escape" becomes
        // "escape", while "..", "CON", "lpt1.txt" and the empty name must be refused.
        EXPECT_EQ (kr::UserPresets::sanitiseName (juce::String::fromUTF8 (c.name)), juce::String::fromUTF8 (c.stored)) << c.name;
        const auto saved = presets.save (juce::String::fromUTF8 (c.name), unusual());
        // save succeeds exactly when the cleaned name is not empty.
        EXPECT_EQ (saved.wasOk(), *c.stored != 0) << c.name << ": " << saved.getErrorMessage();
        if (*c.stored != 0)
        {
            // fileFor cleans the raw name the same way, so it finds the file save wrote, which
            // must sit directly in the presets folder.
            const auto file = presets.fileFor (juce::String::fromUTF8 (c.name));
            EXPECT_EQ (file.getParentDirectory(), folder) << c.name;
            kr::Settings loaded {};
            EXPECT_TRUE (presets.load (juce::String::fromUTF8 (c.name), loaded).wasOk()) << c.name;
            // Removing by the stored spelling proves that spelling is the one on disk and empties
            // the folder for the next case.
            EXPECT_TRUE (presets.remove (juce::String::fromUTF8 (c.stored)).wasOk()) << c.name;
        }
    }
    // A 300-character name is cut to 64 characters, and remove with the long name reaches the same
    // file because it is cut the same way.
    const auto longName = juce::String::repeatedString ("w", 300);
    ASSERT_TRUE (presets.save (longName, unusual()).wasOk());
    EXPECT_EQ (presets.list(), juce::StringArray ({ juce::String::repeatedString ("w", 64) }));
    ASSERT_TRUE (presets.remove (longName).wasOk());

    // Nothing was written anywhere but the presets folder.
    EXPECT_EQ (everything(), juce::StringArray ({ "Presets" }));
    // A name the folder holds under another spelling is not listed as a preset.
    ASSERT_TRUE (folder.getChildFile (".hidden.xml").replaceWithText (kr::UserPresets::toText (unusual())));
    // The file holds valid preset text, so only its name keeps it out: it would clean to "hidden",
    // which is not the name on disk.
    EXPECT_TRUE (presets.list().isEmpty());
}

TEST (UserPresetFolder, FollowsXdgConfigHomeWhenItIsAnAbsolutePath)
{
#if JUCE_LINUX || JUCE_BSD
    // The variable is copied before being changed and restored or unset at the end, so later tests
    // in the process see the environment they started with.
    const char* previous = std::getenv ("XDG_CONFIG_HOME");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv ("XDG_CONFIG_HOME", "/somewhere/config", 1);
    // An absolute value is used as the config root, with the maker folder, Orvane and Presets
    // below it.
    EXPECT_EQ (kr::UserPresets::defaultFolder().getFullPathName(), "/somewhere/config/" ORVANE_MAKER "/Orvane/Presets");
    ::setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    // A relative value is ignored and the folder falls back to .config under the home directory.
    EXPECT_EQ (kr::UserPresets::defaultFolder(),
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/" ORVANE_MAKER "/Orvane/Presets"));
    if (previous != nullptr)
        ::setenv ("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");
#else
    GTEST_SKIP() << "XDG folders are a Linux matter";
#endif
}

// The editor's way in: save the live values, load them back in one step, and a
// broken file changes nothing.
TEST_F (PresetFolder, ViewsSaveAndLoadTheLiveSetting)
{
    OrvaneProcessor p;
    // Points the processor's presets at the scratch folder so the view's saves and loads land
    // there.
    p.userPresets = kr::UserPresets (folder);
    auto& view = p.viewModel();
    setPlain (p, orvane::ids::width, 160.0f);
    setPlain (p, orvane::ids::trimMid, 7.0f);
    const auto mine = p.parameters.settings();
    ASSERT_TRUE (view.saveUserPreset ("Mine").wasOk());
    EXPECT_EQ (view.userPresetNames(), juce::StringArray ({ "Mine" }));

    // Moves to a factory program first, so the equality below holds because the load set the live
    // values.
    p.setCurrentProgram (kr::factoryPresetIndex ("Neutral"));
    ASSERT_TRUE (view.loadUserPreset ("Mine").wasOk());
    EXPECT_EQ (p.parameters.settings(), mine);

    // Broken.xml is well-formed but its width is not a number, so the load is refused with the
    // file name in the message.
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText (preset (param ("width", "wide"))));
    setPlain (p, orvane::ids::width, 33.0f);
    // Taken after width moves to 33, so finding the same values after the failed load shows the
    // load changed nothing.
    const auto before = p.parameters.settings();
    const auto result = view.loadUserPreset ("Broken");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Broken.xml")) << result.getErrorMessage();
    EXPECT_EQ (p.parameters.settings(), before);

    EXPECT_TRUE (view.renameUserPreset ("Mine", "Ours").wasOk());
    EXPECT_TRUE (view.removeUserPreset ("Broken").wasOk());
    EXPECT_EQ (view.userPresetNames(), juce::StringArray ({ "Ours" }));
}
