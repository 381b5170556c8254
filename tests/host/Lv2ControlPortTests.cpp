// The built LV2 through Debian's lilv alone, as a host that knows only control ports
// (Audacity's kind) drives it: hand-built option arrays, control port values, an
// empty event input. The renders are compared with the command line's.
#include <juce_audio_formats/juce_audio_formats.h>

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <optional>

namespace
{
// The environment variable ORVANE_LV2_BUNDLE when set, else the path the build supplies, read
// fresh on each call.
juce::String bundlePath()
{
    return juce::SystemStats::getEnvironmentVariable ("ORVANE_LV2_BUNDLE", ORVANE_LV2_BUNDLE);
}

// Used for instantiation, for the maxBlockLength option and for the command line's --block, so
// both renders cut the signal into the same blocks; the port arrays of Instance are also this
// long, so one run never gets more samples.
constexpr double rate = 48000.0;
constexpr int block = 512;

// Hands each distinct URI the next integer from 1 upward and the same integer when it comes again:
// mapping A, B, A gives 1, 2, 1. Zero is never handed out.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    // The handle is this object's address, so a UridMap must stay where it was built; a copy would
    // carry a handle to the original.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID
        {
            auto& ids = static_cast<UridMap*> (h)->ids;
            // The candidate id is computed before emplace runs: with three URIs known, a new one
            // gets 4; for a known URI emplace inserts nothing and returns the stored id,
            // discarding the candidate.
            return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
        } };
    // Passes this as the handle, the same pointer the feature holds, so calls from the test and
    // from the plug-in share one table.
    LV2_URID operator() (const char* uri) { return feature.map (this, uri); }
};

// One lilv world with only the bundle under test (and the installed specifications) in it.
struct Lv2World
{
    // Only the specifications, the classes and this one bundle are loaded, not every installed
    // plug-in, so a copy elsewhere on the system cannot stand in for the bundle. plugin stays null
    // when the bundle lacks the URI; every test asserts on that first.
    Lv2World()
    {
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);
        auto* bundle = lilv_new_file_uri (world, nullptr, (bundlePath() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, ORVANE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }
    // The nodes came from this world, so they are freed first; left to member destruction they
    // would be freed after the world.
    ~Lv2World()
    {
        nodes.clear();
        lilv_world_free (world);
    }

    // Each call makes a new node, even for a URI seen before, and keeps it until the world is
    // destroyed; the raw pointer stays valid that long.
    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri)).get(); }
    // Null when the plug-in has no port with this symbol. The port belongs to the plugin, so the
    // temporary symbol node can be freed before returning.
    const LilvPort* port (const char* symbol)
    {
        auto* s = lilv_new_string (world, symbol);
        const auto* p = lilv_plugin_get_port_by_symbol (plugin, s);
        lilv_node_free (s);
        return p;
    }

    // Members are initialised in declaration order, so the world exists before the constructor
    // body loads into it.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap map;

private:
    struct FreeNode
    {
        void operator() (LilvNode* n) const { lilv_node_free (n); }
    };
    std::vector<std::unique_ptr<LilvNode, FreeNode>> nodes;
};

// One world for all tests, built on the first call and destroyed at exit.
Lv2World& lv2()
{
    static Lv2World w;
    return w;
}

// How the host gives the maximum block length.
enum class BlockOption
{
    // atom:Int with a four-byte int32 body.
    int4,
    // Type atom:Int but an eight-byte body, so size and type disagree.
    int8,
    // atom:Long with an eight-byte body.
    long8,
    // The options feature is passed, holding only the terminating entry.
    none,
    // No options feature is passed at all.
    noOptionsAtAll
};

// An instance with every port connected: audio, an empty event input, a large
// event output, and one float per control port set to its default.
struct Instance
{
    // The options go into a member array and point at member integers, and the feature structs are
    // members too, so everything the plug-in was handed lives as long as the instance. The feature
    // list itself ends with a null entry.
    explicit Instance (BlockOption how)
    {
        auto& w = lv2();
        const auto atomInt = w.map (LV2_ATOM__Int), atomLong = w.map (LV2_ATOM__Long);
        const auto key = w.map (LV2_BUF_SIZE__maxBlockLength);
        std::vector<LV2_Options_Option> options;
        if (how == BlockOption::int4)
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int32_t), atomInt, &length32 });
        if (how == BlockOption::int8)
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int64_t), atomInt, &length64 });
        if (how == BlockOption::long8)
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int64_t), atomLong, &length64 });
        // An entry with key 0 and a null value ends the array; for BlockOption::none it is the
        // only entry.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        optionArray = options;

        mapFeature = { LV2_URID__map, &w.map.feature };
        // Carries no data: its presence alone tells the plug-in that no run exceeds the maximum
        // block length.
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        optionsFeature = { LV2_OPTIONS__options, optionArray.data() };
        std::vector<const LV2_Feature*> features { &mapFeature, &boundedFeature };
        if (how != BlockOption::noOptionsAtAll)
            features.push_back (&optionsFeature);
        features.push_back (nullptr);

        // On failure the constructor stops here with no port connected and controls empty; callers
        // check instance before any other use.
        instance = lilv_plugin_instantiate (w.plugin, rate, features.data());
        if (instance == nullptr)
            return;

        // controls gets one float per port, so control() can index it by port index directly.
        const auto numPorts = lilv_plugin_get_num_ports (w.plugin);
        controls.assign (numPorts, 0.0f);
        std::vector<float> mins (numPorts), maxs (numPorts), defaults (numPorts);
        // lilv writes NaN where a port declares no value, which the control branch turns into 0.
        lilv_plugin_get_port_ranges_float (w.plugin, mins.data(), maxs.data(), defaults.data());
        auto* audio = w.node (LV2_CORE__AudioPort);
        auto* control = w.node (LV2_CORE__ControlPort);
        auto* atom = w.node (LV2_ATOM__AtomPort);
        auto* input = w.node (LV2_CORE__InputPort);
        int audioIn = 0, audioOut = 0;
        // Audio ports take the arrays in index order: the first input gets in[0], the second
        // in[1], outputs likewise. Ports of no listed kind are connected to null.
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* p = lilv_plugin_get_port_by_index (w.plugin, i);
            const bool isInput = lilv_port_is_a (w.plugin, p, input);
            void* where = nullptr;
            if (lilv_port_is_a (w.plugin, p, audio))
                where = isInput ? in[audioIn++].data() : out[audioOut++].data();
            else if (lilv_port_is_a (w.plugin, p, control))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                where = &controls[i];
            }
            else if (lilv_port_is_a (w.plugin, p, atom))
                where = isInput ? (void*) eventsIn.data() : (void*) eventsOut.data();
            lilv_instance_connect_port (instance, i, where);
        }
    }

    // Deactivates only after an activate with no matching deactivate, keeping the calls paired.
    ~Instance()
    {
        if (instance != nullptr)
        {
            if (active)
                lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // A reference to the float connected to the port, so a write takes effect at the next run. The
    // symbol is looked up anew on each call.
    float& control (const char* symbol) { return controls[lilv_port_get_index (lv2().plugin, lv2().port (symbol))]; }

    // Tracked so the destructor knows whether to deactivate.
    void activate()
    {
        lilv_instance_activate (instance);
        active = true;
    }

    void deactivate()
    {
        lilv_instance_deactivate (instance);
        active = false;
    }

    // Runs the input through in blocks of `block` samples, as the command line does.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input)
    {
        // For the two-second signal, 96000 samples make 187 runs of 512 and a last run of 256.
        juce::AudioBuffer<float> result (2, input.getNumSamples());
        auto& w = lv2();
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            const int n = std::min (block, input.getNumSamples() - start);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (input.getReadPointer (ch, start), n, in[(size_t) ch].data());
            // Reset before each run to an empty sequence: the atom's size covers the sequence body
            // header only, with no events.
            auto* seqIn = reinterpret_cast<LV2_Atom_Sequence*> (eventsIn.data());
            *seqIn = { { sizeof (LV2_Atom_Sequence_Body), w.map (LV2_ATOM__Sequence) }, { 0, 0 } };
            auto* seqOut = reinterpret_cast<LV2_Atom_Sequence*> (eventsOut.data());
            // The output sequence is handed over as a chunk whose size is the buffer's capacity,
            // 65536 × 8 − 8 = 524280 bytes; the plug-in overwrites this header with what it
            // writes, so it is set again before every run.
            seqOut->atom = { (uint32_t) (eventsOut.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), w.map (LV2_ATOM__Chunk) };
            lilv_instance_run (instance, (uint32_t) n);
            for (int ch = 0; ch < 2; ++ch)
                result.copyFrom (ch, start, out[(size_t) ch].data(), n);
        }
        return result;
    }

    LilvInstance* instance = nullptr;
    std::vector<float> controls;

private:
    // The values the block-length options point at, kept here so they outlive the constructor.
    int32_t length32 = block;
    int64_t length64 = block;
    std::vector<LV2_Options_Option> optionArray;
    LV2_Feature mapFeature {}, boundedFeature {}, optionsFeature {};
    // Two channels each way, one block long.
    std::array<std::array<float, block>, 2> in {}, out {};
    // Kept as 64-bit words so the atom headers written into them are eight-byte aligned: 32 KiB of
    // input, 512 KiB of output.
    std::vector<uint64_t> eventsIn = std::vector<uint64_t> (4096), eventsOut = std::vector<uint64_t> (65536);
    bool active = false;
};

// Two seconds of decorrelated stereo: a sine on the left, another with noise on the right.
juce::AudioBuffer<float> testSignal()
{
    // 96000 samples. The fixed seed makes each call return the same samples, so renders can be
    // compared exactly. At 48 kHz the left sine is about 237 Hz and peaks at 0.3; the right is
    // about 359 Hz and stays within 0.25.
    juce::AudioBuffer<float> b (2, (int) rate * 2);
    juce::Random random (34);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        b.setSample (0, i, 0.3f * std::sin (0.031f * (float) i));
        b.setSample (1, i, 0.2f * std::sin (0.047f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
    }
    return b;
}

// A fresh, uniquely named folder under the temporary directory, deleted with its contents when the
// object goes.
class TempFolder
{
public:
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvane-lv2-ports", {}, false);
};

// The command line's render of the signal with the given --set arguments, at 32-bit float.
juce::AudioBuffer<float> cliRender (const juce::AudioBuffer<float>& signal, const juce::StringArray& sets)
{
    // Writes the signal as a 32-bit WAV, runs the command line on it and reads its output back; an
    // empty buffer on any failure, which maxDifference turns into infinity.
    TempFolder tmp;
    const auto inFile = tmp.file ("in.wav"), outFile = tmp.file ("out.wav");
    juce::WavAudioFormat wav;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (inFile);
        // Once created, the writer owns the stream, which is why the pointer is released only
        // after the null check; on failure the unique_ptr still deletes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return {};
        stream.release();
        // The inner scope closes the writer, so the file is complete before the command line reads
        // it.
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }
    juce::StringArray args { ORVANE_CLI, "render", inFile.getFullPathName(), outFile.getFullPathName(),
        "--bits", "32", "--block", juce::String (block), "--ceiling", "off", "--quiet" };
    // Each setting becomes its own pair, such as --set width=150.
    for (const auto& s : sets)
        args.addArray ({ "--set", s });
    juce::ChildProcess cli;
    EXPECT_TRUE (cli.start (args));
    // Reads until the process ends, so the exit code below is final; the text goes into failure
    // messages.
    const auto output = cli.readAllProcessOutput();
    EXPECT_EQ (cli.getExitCode(), 0u) << output;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (outFile), true));
    EXPECT_NE (reader, nullptr) << output;
    if (reader == nullptr)
        return {};
    // Sized to the file's length so maxDifference sees a length mismatch rather than a cut.
    juce::AudioBuffer<float> result (2, (int) reader->lengthInSamples);
    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}

// The largest difference between two renders of the same length.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Infinity fails every bound the tests set, including for an empty buffer from a failed
    // render.
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return std::numeric_limits<float>::infinity();
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace

TEST (Lv2Instantiation, AcceptsTheBlockLengthInEveryIntegerWidthAndWithout)
{
    ASSERT_NE (lv2().plugin, nullptr) << "lilv finds no " << ORVANE_LV2_URI << " in " << bundlePath();
    const auto signal = testSignal();
    std::optional<juce::AudioBuffer<float>> reference;
    // The first form rendered becomes the reference; every other form, with or without a block
    // length, must match it exactly.
    for (auto [how, name] : { std::pair { BlockOption::int4, "atom:Int of size 4" }, { BlockOption::int8, "atom:Int of size 8" },
             { BlockOption::long8, "atom:Long" }, { BlockOption::none, "no block length" },
             { BlockOption::noOptionsAtAll, "no options feature" } })
    {
        Instance plugin (how);
        ASSERT_NE (plugin.instance, nullptr) << name;
        plugin.activate();
        const auto rendered = plugin.render (signal);
        if (! reference)
            reference = rendered;
        EXPECT_EQ (maxDifference (*reference, rendered), 0.0f) << name;
    }
}

// Every parameter of the table is an input control port under its identifier, with the
// table's range and default and the hints a host draws it by; the wrapper's own ports
// keep the indices they had before the control ports were added, so that sessions
// binding ports by index still find them.
TEST (Lv2ControlPorts, OnePerParameterWithTheTablesRangeAndDefault)
{
    auto& w = lv2();
    ASSERT_NE (w.plugin, nullptr);
    // Nine ports of the wrapper's own plus one control port per parameter in the table.
    EXPECT_EQ (lilv_plugin_get_num_ports (w.plugin), 9u + kr::numParams);
    // Indices 4 to 8 are fixed; the symbols at indices below 4 are not checked here.
    const std::pair<const char*, uint32_t> fixed[] = { { "in", 4 }, { "out", 5 }, { "latency", 6 }, { "freeWheeling", 7 }, { "enabled", 8 } };
    for (const auto& [symbol, index] : fixed)
    {
        ASSERT_NE (w.port (symbol), nullptr) << symbol;
        EXPECT_EQ (lilv_port_get_index (w.plugin, w.port (symbol)), index) << symbol;
    }

    auto* input = w.node (LV2_CORE__InputPort);
    auto* control = w.node (LV2_CORE__ControlPort);
    auto* toggled = w.node (LV2_CORE__toggled);
    auto* integer = w.node (LV2_CORE__integer);
    auto* enumeration = w.node (LV2_CORE__enumeration);
    for (const auto& spec : kr::paramTable)
    {
        const auto* port = w.port (spec.id);
        ASSERT_NE (port, nullptr) << spec.id;
        EXPECT_TRUE (lilv_port_is_a (w.plugin, port, input) && lilv_port_is_a (w.plugin, port, control)) << spec.id;
        auto* name = lilv_port_get_name (w.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), spec.name);
        lilv_node_free (name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        // The three nodes are new and belong to the caller, hence the frees after reading them.
        lilv_port_get_range (w.plugin, port, &def, &min, &max);
        ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr) << spec.id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (def), spec.defaultValue) << spec.id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (min), spec.minimum) << spec.id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (max), spec.maximum) << spec.id;
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);

        const bool isToggle = spec.kind == kr::ParamKind::toggle, isChoice = spec.kind == kr::ParamKind::choice;
        EXPECT_EQ (lilv_port_has_property (w.plugin, port, toggled), isToggle) << spec.id;
        EXPECT_EQ (lilv_port_has_property (w.plugin, port, enumeration), isChoice) << spec.id;
        // Choices and linear numbers stepping by exactly 1 carry the integer hint; other numbers
        // must not.
        const bool wholeSteps = spec.kind == kr::ParamKind::number && spec.step == 1.0f && spec.scale == kr::Scale::linear;
        EXPECT_EQ (lilv_port_has_property (w.plugin, port, integer), isChoice || wholeSteps) << spec.id;

        // The choices as scale points: each text at its index.
        std::map<float, std::string> points;
        // A port without choices must list no scale points, so both maps stay empty; with choices
        // A, B the map must be {0: A, 1: B}.
        if (auto* list = lilv_port_get_scale_points (w.plugin, port))
        {
            LILV_FOREACH (scale_points, it, list)
            {
                const auto* point = lilv_scale_points_get (list, it);
                points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (list);
        }
        std::map<float, std::string> expected;
        for (size_t i = 0; i < spec.choices.size(); ++i)
            expected[(float) i] = spec.choices[i];
        EXPECT_EQ (points, expected) << spec.id;
    }
}

// A host that carries only control ports applies a factory preset through the port
// values it lists, so every preset gives each setting its value there.
TEST (Lv2ControlPorts, FactoryPresetsGiveTheirValuesOnThePorts)
{
    auto& w = lv2();
    ASSERT_NE (w.plugin, nullptr);
    auto* presetClass = w.node (LV2_PRESETS__Preset);
    auto* label = w.node (LILV_NS_RDFS "label");
    // Each related preset is loaded into the world before its label and state can be read.
    auto* presets = lilv_plugin_get_related (w.plugin, presetClass);
    std::map<std::string, std::map<std::string, float>> found;
    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        lilv_world_load_resource (w.world, preset);
        auto* name = lilv_world_get (w.world, preset, label, nullptr);
        auto* state = lilv_state_new_from_world (w.world, &w.map.feature, preset);
        ASSERT_TRUE (name != nullptr && state != nullptr);
        // Hosts hand a port value on with its type; only an atom:Float is a port's value.
        struct Sink
        {
            // found[name] is created by the initialiser even if the preset emits no float value,
            // so a preset with a name is always counted.
            std::map<std::string, float>& values;
            // Values of any other type or size are skipped.
            LV2_URID atomFloat;
        } sink { found[lilv_node_as_string (name)], w.map (LV2_ATOM__Float) };
        lilv_state_emit_port_values (
            state, [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
            {
                auto& to = *static_cast<Sink*> (user);
                if (size == sizeof (float) && type == to.atomFloat)
                    to.values[symbol] = *static_cast<const float*> (value); },
            &sink);
        lilv_state_free (state);
        lilv_node_free (name);
    }
    lilv_nodes_free (presets);

    // No more presets than the factory list, and each one must give every table row a value equal
    // to settingsOf's.
    ASSERT_EQ (found.size(), (size_t) kr::numFactoryPresets);
    for (const auto& preset : kr::factoryPresets)
    {
        ASSERT_TRUE (found.count (preset.name)) << preset.name;
        const auto& values = found[preset.name];
        const auto settings = kr::settingsOf (preset);
        for (int row = 0; row < kr::numParams; ++row)
        {
            const auto* id = kr::paramTable[(size_t) row].id;
            ASSERT_TRUE (values.count (id)) << preset.name << ": " << id;
            EXPECT_FLOAT_EQ (values.at (id), settings[(size_t) row]) << preset.name << ": " << id;
        }
    }
}

// Control ports alone set the parameters: the render equals the command line's with
// the same values.
TEST (Lv2ControlPorts, PortValuesRenderLikeTheCommandLine)
{
    ASSERT_NE (lv2().plugin, nullptr);
    struct Case
    {
        // Each case pairs port values with the command line's spelling: toggles as 0 and off,
        // choices by index against their text, as in audition 2 and DIFF.
        std::vector<std::pair<const char*, float>> ports;
        juce::StringArray sets;
    };
    const Case cases[] = {
        { { { "width", 150.0f } }, { "width=150" } },
        { { { "width", 200.0f }, { "monoBelow", 80.0f }, { "safe", 0.0f }, { "output", -3.5f }, { "trim_high", 20.0f } },
            { "width=200", "monoBelow=80", "safe=off", "output=-3.5", "trim_high=20" } },
        { { { "audition", 2.0f }, { "tuneKey", 3.0f }, { "auto_match", 0.0f } }, { "audition=DIFF", "tuneKey=C", "auto_match=off" } },
    };
    const auto signal = testSignal();
    for (const auto& c : cases)
    {
        Instance plugin (BlockOption::int8);
        ASSERT_NE (plugin.instance, nullptr);
        for (const auto& [symbol, value] : c.ports)
            plugin.control (symbol) = value;
        plugin.activate();
        const auto ours = plugin.render (signal);
        const auto theirs = cliRender (signal, c.sets);
        // Not exact, only within 1e-6.
        EXPECT_LE (maxDifference (ours, theirs), 1e-6f) << c.sets.joinIntoString (" ");
    }
}

// Who wins between a port and a restored state: a port the host merely keeps where it
// was (an old session's default) leaves the state's value; a port the host moves sets it.
TEST (Lv2ControlPorts, AnUnchangedPortKeepsTheRestoredStateAndAMovedOneWins)
{
    ASSERT_NE (lv2().plugin, nullptr);
    auto& w = lv2();
    const auto signal = testSignal();

    LilvState* saved = nullptr;
    {
        // The width is moved and one block rendered before saving, so the instance has run with
        // the new value.
        Instance source (BlockOption::int4);
        ASSERT_NE (source.instance, nullptr);
        source.control ("width") = 165.0f;
        source.activate();
        source.render (signal);
        // The port-value callback reports nothing, so the saved state holds only what the plug-in
        // stores itself, not the width port.
        saved = lilv_state_new_from_instance (
            w.plugin, source.instance, &w.map.feature, nullptr, nullptr, nullptr, nullptr,
            [] (const char*, void*, uint32_t* size, uint32_t*) -> const void*
            { return (*size = 0, nullptr); },
            nullptr,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        ASSERT_NE (saved, nullptr);
    }

    // A fresh instance whose width port sits at its default.
    Instance restored (BlockOption::int4);
    ASSERT_NE (restored.instance, nullptr);
    // As a host whose session holds no value for the port: the state alone, the port
    // left at its default.
    lilv_state_restore (saved, restored.instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (saved);
    restored.activate();
    // 165 is heard although the port still holds its default.
    EXPECT_LE (maxDifference (restored.render (signal), cliRender (signal, { "width=165" })), 1e-6f);

    // A moved port overrides the restored value; one render lets the instance take the new value
    // before the restart.
    restored.control ("width") = 40.0f;
    restored.render (signal);
    restored.deactivate();
    restored.activate(); // starts again from the values it has, without a glide
    EXPECT_LE (maxDifference (restored.render (signal), cliRender (signal, { "width=40" })), 1e-6f);
}
