#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterText.h"

#include <gtest/gtest.h>

#include "Bundles.h"

namespace
{
struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    juce::String bundle;
};

std::ostream& operator<< (std::ostream& os, const Format& f) { return os << f.name; }

// The plug-in as a host sees it: found in its bundle and instantiated through the format.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& pluginFormat, const juce::String& bundle,
    double rate = 48000.0, int block = 512)
{
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat.findAllTypesForFile (found, bundle);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return pluginFormat.createInstanceFromDescription (*found[0], rate, block, error);
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    bool isLv2() const { return juce::String (GetParam().name) == "LV2"; }

    void SetUp() override
    {
        ASSERT_TRUE (juce::File (GetParam().bundle).exists()) << GetParam().bundle;
        format = GetParam().make();
        plugin = load (*format, GetParam().bundle);
        ASSERT_NE (plugin, nullptr) << "the host could not load " << GetParam().bundle;
    }
    std::unique_ptr<juce::AudioPluginFormat> format; // outlives the instance it made
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (HostedPlugin, IdentityAndBuses)
{
    EXPECT_EQ (plugin->getName(), "Orvane");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "KESTRIMA");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    // Hosts file it as a spatial effect in every format (for LV2, the class label).
    EXPECT_TRUE (plugin->getPluginDescription().category.contains ("Spatial")) << plugin->getPluginDescription().category;

    auto layout = plugin->getBusesLayout();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout));
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin->setBusesLayout (layout)) << "mono must be refused";
}

namespace
{
// A text as each format's host shows it. VST3 hosts ask the plug-in; an LV2 host
// formats numbers from the declared ranges itself (only switches and choices get
// labels), so there a number (lv2) stands for the plug-in's text.
struct HostText
{
    const char* vst3; // UTF-8
    const char* lv2 = nullptr; // a number; none: the same text as the VST3 one
};

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST_P (HostedPlugin, FourteenParametersWithRangesAndTexts)
{
    struct Row
    {
        const char* name;
        HostText atDefault, atZero, atOne;
    };
#define MINUS "\xe2\x88\x92"
    const Row rows[] = {
        { "Width", { "100 %", "100" }, { "0 %", "0" }, { "220 %", "220" } },
        { "Mono Below", { "120 Hz", "120" }, { "Off", "20" }, { "400 Hz", "400" } },
        { "Safe", { "On" }, { "Off" }, { "On" } },
        { "Output", { "0.0 dB", "0" }, { MINUS "12.0 dB", "-12" }, { "+12.0 dB", "12" } },
        { "Trim Low", { "0 %", "0" }, { MINUS "50 %", "-50" }, { "+50 %", "50" } },
        { "Trim Mid", { "0 %", "0" }, { MINUS "50 %", "-50" }, { "+50 %", "50" } },
        { "Trim High", { "0 %", "0" }, { MINUS "50 %", "-50" }, { "+50 %", "50" } },
        { "Audition", { "OFF" }, { "OFF" }, { "DIFF" } },
        { "Output Match", { "On" }, { "Off" }, { "On" } },
        { "ASSIST Margin", { "MODERATE" }, { "MILD" }, { "AGGRESSIVE" } },
        { "ASSIST Run", { "Off" }, { "Off" }, { "On" } },
        { "Tune", { "On" }, { "Off" }, { "On" } },
        { "Key", { "G" }, { "A" }, { "G#" } },
        { "Pitch", { "440" }, { "440" }, { "432" } },
    };
#undef MINUS
    const auto expectText = [this] (const juce::String& actual, const HostText& expected, const char* what)
    {
        if (isLv2() && expected.lv2 != nullptr)
            EXPECT_NEAR (actual.getDoubleValue(), juce::String (expected.lv2).getDoubleValue(), 1e-4) << what << ": " << actual;
        else
            EXPECT_EQ (actual, utf8 (expected.vst3)) << what;
    };
    for (const auto& r : rows)
    {
        auto* param = findByName (*plugin, r.name);
        ASSERT_NE (param, nullptr) << r.name;
        EXPECT_TRUE (param->isAutomatable()) << r.name;
        expectText (param->getCurrentValueAsText(), r.atDefault, r.name);
        expectText (param->getText (0.0f, 100), r.atZero, r.name);
        expectText (param->getText (1.0f, 100), r.atOne, r.name);
    }
    // Nothing else but a host-side bypass switch that a format may add, and the
    // program switch the VST3 format adds for the factory presets.
    for (auto* param : plugin->getParameters())
    {
        bool known = false;
        for (const auto& r : rows)
            known = known || param->getName (100) == r.name;
        const bool programSwitch = juce::String (GetParam().name) == "VST3" && param->getName (100) == "Program";
        EXPECT_TRUE (known || programSwitch || param->getName (100).containsIgnoreCase ("bypass")) << param->getName (100);
    }
}

// The host's generic control and automation lane show the plug-in's own texts, and
// what a user types there is read by the same functions. An LV2 host shows and reads
// numbers of its own making; they still have to come back to the same value.
TEST_P (HostedPlugin, HostTextsReadBack)
{
    auto* monoBelow = findByName (*plugin, "Mono Below");
    auto* width = findByName (*plugin, "Width");
    ASSERT_NE (monoBelow, nullptr);
    ASSERT_NE (width, nullptr);
    struct Case
    {
        juce::AudioProcessorParameter* param;
        HostText text;
    };
    for (const auto& c : { Case { monoBelow, { "120 Hz", "120" } }, Case { monoBelow, { "Off", "20" } }, Case { width, { "118 %", "118" } } })
    {
        const juce::String text = isLv2() ? c.text.lv2 : c.text.vst3;
        const float normalised = c.param->getValueForText (text);
        const auto back = c.param->getText (normalised, 100);
        if (isLv2())
            EXPECT_NEAR (back.getDoubleValue(), text.getDoubleValue(), 1e-4) << text;
        else
            EXPECT_EQ (back, text);
    }
    if (isLv2())
        return;
    // Text it cannot read leaves the value where it was.
    width->setValueNotifyingHost (width->getValueForText ("118 %"));
    EXPECT_FLOAT_EQ (width->getValueForText ("wide"), width->getValue());
    EXPECT_EQ (width->getCurrentValueAsText(), "118 %");
}

TEST_P (HostedPlugin, ProcessesAStereoBlock)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
        buffer.setSample (1, i, 0.25f * std::sin (0.05f * (float) i));
    }
    juce::AudioBuffer<float> input (buffer);
    for (int block = 0; block < 8; ++block)
    {
        buffer.makeCopyOf (input);
        plugin->processBlock (buffer, midi);
    }
    // A mono signal at default settings stays mono, finite and at about its level.
    double diff = 0, energyIn = 0, energyOut = 0;
    for (int i = 0; i < 512; ++i)
    {
        const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        diff += std::abs (l - r);
        energyIn += input.getSample (0, i) * input.getSample (0, i);
        energyOut += l * l;
    }
    EXPECT_LT (diff, 1e-3);
    EXPECT_NEAR (energyOut / energyIn, 1.0, 0.05);
    plugin->releaseResources();
}

TEST_P (HostedPlugin, StateRoundTripsThroughTheHostApi)
{
    auto* width = findByName (*plugin, "Width");
    auto* key = findByName (*plugin, "Key");
    ASSERT_TRUE (width != nullptr && key != nullptr);

    // LV2 carries parameter changes both ways through its atom ports while it
    // processes, and some formats deliver them through the message loop: a host
    // keeps running blocks, so this does too.
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto settle = [&]
    {
        for (int i = 0; i < 5; ++i)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    };

    width->setValueNotifyingHost (0.75f);
    key->setValueNotifyingHost (key->getValueForText ("C#"));
    settle();
    EXPECT_EQ (width->getCurrentValueAsText().getIntValue(), 165); // "165 %" in VST3, "165" in LV2

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    width->setValueNotifyingHost (0.1f);
    key->setValueNotifyingHost (0.0f);
    settle();
    EXPECT_EQ (width->getCurrentValueAsText().getIntValue(), 22);

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    settle();
    EXPECT_EQ (width->getCurrentValueAsText().getIntValue(), 165); // "165 %" in VST3, "165" in LV2
    EXPECT_EQ (key->getCurrentValueAsText(), "C#");
    plugin->releaseResources();
}

// The factory presets are the host's programs in both formats: the VST3 program
// list, and the LV2 bundle's presets (read through lilv), each under its name, and
// choosing one sets the plug-in's parameters to the preset's values.
TEST_P (HostedPlugin, ProgramsAreTheFactoryPresetsAndLoadTheirValues)
{
    // VST3 lists the programs in the plug-in's order; LV2 presets have no order, so
    // there each is found by its label.
    ASSERT_EQ (plugin->getNumPrograms(), kr::numFactoryPresets);
    juce::StringArray listed;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        listed.add (plugin->getProgramName (i));
    const auto hostIndex = [&] (int i)
    { return listed.indexOf (kr::factoryPresets[(size_t) i].name); };
    for (int i = 0; i < kr::numFactoryPresets; ++i)
    {
        EXPECT_GE (hostIndex (i), 0) << kr::factoryPresets[(size_t) i].name << " is not among " << listed.joinIntoString (", ");
        if (juce::String (GetParam().name) == "VST3")
            EXPECT_EQ (hostIndex (i), i) << kr::factoryPresets[(size_t) i].name;
    }

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // The first parameter whose value differs from the preset's, described; empty
    // when every one agrees.
    const auto firstDifference = [&] (const kr::FactoryPreset& preset)
    {
        const auto values = kr::settingsOf (preset);
        for (int row = 0; row < kr::numParams; ++row)
        {
            const auto& spec = kr::paramTable[(size_t) row];
            if (! kr::isSetting ((kr::Param) row))
                continue;
            auto* param = findByName (*plugin, spec.name);
            if (param == nullptr)
                return juce::String (spec.name) + " is missing";
            const float v = values[(size_t) row];
            const auto text = param->getCurrentValueAsText();
            // The framework's LV2 host shows an integer port's value cut towards zero
            // (-19.99998 as -19), so there a whole-step number is compared by its position
            // on the port's range.
            const bool integerPort = juce::String (GetParam().name) == "LV2" && spec.kind == kr::ParamKind::number
                && spec.step == 1.0f && spec.scale == kr::Scale::linear;
            if (integerPort)
            {
                const auto expected = (v - spec.minimum) / (spec.maximum - spec.minimum);
                if (std::abs (param->getValue() - expected) > 1e-5f)
                    return juce::String (spec.name) + " is " + text;
                continue;
            }
            // A number's text is the plug-in's own in a VST3 host ("−0.3 dB", "Off") and a
            // bare number in an LV2 host; the plug-in's reading of either gives the value.
            const auto read = kr::parseValue ((kr::Param) row, text.toStdString());
            const bool same = spec.kind == kr::ParamKind::number ? read.has_value() && std::abs (*read - v) < 1e-3
                : spec.kind == kr::ParamKind::toggle             ? text == (v >= 0.5f ? "On" : "Off")
                                                                 : text == juce::String (spec.choices[(size_t) v]);
            if (! same)
                return juce::String (spec.name) + " is " + text;
        }
        return juce::String();
    };

    // Last to first, so that every choice moves some parameter. An LV2 plug-in
    // reports its new values through its output port as it runs, and the host takes
    // them in on its message thread, so this runs blocks until they arrive.
    for (int i = kr::numFactoryPresets; --i >= 0;)
    {
        const auto& preset = kr::factoryPresets[(size_t) i];
        ASSERT_GE (hostIndex (i), 0);
        plugin->setCurrentProgram (hostIndex (i));
        juce::String difference = "not checked";
        for (int round = 0; round < 200 && difference.isNotEmpty(); ++round)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            difference = firstDifference (preset);
        }
        EXPECT_TRUE (difference.isEmpty()) << preset.name << ": " << difference;
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (
    BuiltBundles, HostedPlugin,
    ::testing::Values (Format { "VST3", []
                           { return std::make_unique<juce::VST3PluginFormat>(); },
                           host_test::vst3Bundle() },
        Format { "LV2", []
            { return std::make_unique<juce::LV2PluginFormat>(); },
            host_test::lv2Bundle() }),
    [] (const auto& info)
    { return std::string (info.param.name); });
