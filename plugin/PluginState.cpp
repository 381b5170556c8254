#include "plugin/PluginState.h"
#include "plugin/UserPresets.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace orvane
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idKey { "id" };
const juce::Identifier valueKey { "value" };
const juce::Identifier versionKey { "stateVersion" };
const juce::Identifier editorType { "EDITOR" };
const juce::Identifier scaleKey { "scale" };

constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

// The blob's XML, or nothing: the framework's header (magic word, length word) around
// a text that the untrusted-XML reader accepts.
std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length < 1)
        return {};

    return parseUntrustedXml (bytes + 8, std::min (length, sizeInBytes - 8));
}

// One "PARAM" child per parameter: the framework binds a parameter to the first child
// carrying its id whatever the child's type, so a stray or repeated child could slip
// a value past the forced ones. Values that are not numbers are dropped with their
// child, so the parameter keeps its value instead of turning the engine into NaN.
// An element may repeat an attribute, and the tree then keeps both values: the
// framework reads the first, a save would write the last. Keep the first.
void keepFirstOfRepeatedAttributes (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        juce::ValueTree clean (child.getType());
        for (int k = 0; k < child.getNumProperties(); ++k)
        {
            const auto name = child.getPropertyName (k);
            if (! clean.hasProperty (name))
                clean.setProperty (name, child.getProperty (name), nullptr);
        }
        if (clean.getNumProperties() != child.getNumProperties())
        {
            for (int c = 0; c < child.getNumChildren(); ++c)
                clean.appendChild (child.getChild (c).createCopy(), nullptr);
            tree.removeChild (i, nullptr);
            tree.addChild (clean, i, nullptr);
        }
    }
}

void keepOneUsableChildPerParameter (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& params)
{
    juce::StringArray ours, seen;
    for (auto* param : params.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            ours.add (ranged->paramID);

    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);
        const auto id = child.getProperty (idKey).toString();
        const bool unusable = ours.contains (id)
            && (! child.hasType (paramType) || seen.contains (id)
                || (child.hasProperty (valueKey) && std::isnan ((double) child.getProperty (valueKey))));
        if (unusable)
        {
            tree.removeChild (i, nullptr);
            continue;
        }
        if (ours.contains (id))
            seen.add (id);
        ++i;
    }
}

const juce::Identifier programKey { "program" };
const juce::Identifier userPresetKey { "userPreset" };
const juce::Identifier abType { "AB" };
const juce::Identifier activeKey { "active" };

// The factory program is kept by name, so that a later list in another order still
// restores it; the comparison is one child holding the inactive slot as PARAM
// children and the active slot's letter. Both are written fresh on every save.
void writeComparison (juce::ValueTree& copy, const kr::Comparison& comparison)
{
    copy.removeProperty (programKey, nullptr);
    copy.removeProperty (userPresetKey, nullptr);
    for (auto old = copy.getChildWithName (abType); old.isValid(); old = copy.getChildWithName (abType))
        copy.removeChild (old, nullptr);

    if (comparison.program >= 0 && comparison.program < kr::numFactoryPresets)
        copy.setProperty (programKey, kr::factoryPresets[(size_t) comparison.program].name, nullptr);
    if (! comparison.userPreset.empty())
        copy.setProperty (userPresetKey, juce::String (comparison.userPreset), nullptr);

    juce::ValueTree ab { abType };
    ab.setProperty (activeKey, comparison.active == kr::AbSlot::a ? "A" : "B", nullptr);
    const auto& inactive = comparison.slot (kr::otherSlot (comparison.active));
    for (int i = 0; i < kr::numParams; ++i)
    {
        if (! kr::isSetting ((kr::Param) i))
            continue;
        // As for the live values: the monitor never saves on, and no value that is not finite is written.
        const float v = inactive[(size_t) i];
        const float saved = (kr::Param) i == kr::Param::audition ? 0.0f : (std::isfinite (v) ? v : kr::paramTable[(size_t) i].defaultValue);
        setInTree (ab, kr::paramTable[(size_t) i].id, saved);
    }
    copy.appendChild (ab, nullptr);
}

// Takes the program and the comparison out of a tree about to become the live
// state. The inactive slot is checked like the live values: only finite numbers of
// known parameters count, each clamped and snapped by its parameter's range, the
// first of a repeated id wins, and the monitor and the one-shot switch stay off.
// What the blob does not give equals the loaded live value.
struct SavedComparison
{
    int program = 0;
    std::string userPreset;
    kr::AbSlot active = kr::AbSlot::a;
    std::array<std::optional<float>, kr::numParams> inactive;
};

SavedComparison takeComparison (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& params, bool predatesComparison)
{
    SavedComparison saved;
    if (const auto name = tree.getProperty (programKey).toString(); name.isNotEmpty())
        saved.program = std::max (0, kr::factoryPresetIndex (name.toStdString()));
    tree.removeProperty (programKey, nullptr);
    // Only a name a preset file could have; anything else names no preset.
    saved.userPreset = kr::UserPresets::sanitiseName (tree.getProperty (userPresetKey).toString().substring (0, 256)).toStdString();
    tree.removeProperty (userPresetKey, nullptr);

    const auto ab = tree.getChildWithName (abType).createCopy();
    for (auto old = tree.getChildWithName (abType); old.isValid(); old = tree.getChildWithName (abType))
        tree.removeChild (old, nullptr);
    if (! ab.isValid() || predatesComparison)
        return saved;

    const auto letter = ab.getProperty (activeKey).toString();
    saved.active = letter == "B" ? kr::AbSlot::b : kr::AbSlot::a;
    for (const auto& child : ab)
    {
        const int row = kr::paramIndex (child.getProperty (idKey).toString().toStdString());
        if (row < 0 || ! child.hasType (paramType) || saved.inactive[(size_t) row].has_value()
            || ! kr::isSetting ((kr::Param) row) || ! child.hasProperty (valueKey))
            continue;
        // Text that is not wholly a number is ignored here rather than read as 0.
        const auto number = wholeNumber (child.getProperty (valueKey).toString());
        if (! number.has_value())
            continue;
        const double x = *number;
        auto* param = params.getParameter (kr::paramTable[(size_t) row].id);
        const auto& range = param->getNormalisableRange();
        const auto inRange = (float) std::clamp (x, (double) range.start, (double) range.end); // a double beyond float's range has no float
        saved.inactive[(size_t) row] = (kr::Param) row == kr::Param::audition ? 0.0f : param->convertFrom0to1 (param->convertTo0to1 (inRange));
    }
    return saved;
}

// Takes the view state out of the tree, so the parameter state never carries it:
// the first editor element's scale, clamped to the limits; the design size when
// there is none or its scale is no number.
ViewState takeViewState (juce::ValueTree& tree)
{
    ViewState view;
    if (const auto editor = tree.getChildWithName (editorType); editor.isValid())
        if (const auto scale = wholeNumber (editor.getProperty (scaleKey).toString()))
            view.editorScale = kr::editor_size::usableScale (*scale).value_or (view.editorScale);

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (editorType))
            tree.removeChild (i, nullptr);
    return view;
}

} // namespace

void setInTree (juce::ValueTree& tree, const juce::String& paramId, float value)
{
    for (auto child : tree)
    {
        if (child.hasType (paramType) && child.getProperty (idKey).toString() == paramId)
        {
            child.setProperty (valueKey, (double) value, nullptr);
            return;
        }
    }

    juce::ValueTree child { paramType };
    child.setProperty (idKey, paramId, nullptr);
    child.setProperty (valueKey, (double) value, nullptr);
    tree.appendChild (child, nullptr);
}

void writeState (juce::AudioProcessorValueTreeState& params, const kr::Comparison& comparison, const ViewState& view,
    juce::MemoryBlock& dest)
{
    auto copy = params.copyState(); // flushes the live values and deep-copies under the state's lock
    copy.setProperty (versionKey, stateVersion, nullptr);

    // A host may have written NaN into a parameter. The engine plays the default in its
    // place, so that is what the save records; the framework's number writer cannot
    // take a value that is not finite.
    for (auto child : copy)
        if (const int row = kr::paramIndex (child.getProperty (idKey).toString().toStdString()); row >= 0)
            if (child.hasType (paramType) && ! std::isfinite ((double) child.getProperty (valueKey)))
                child.setProperty (valueKey, (double) kr::paramTable[(size_t) row].defaultValue, nullptr);

    setInTree (copy, ids::audition, 0.0f);
    setInTree (copy, ids::assistRun, 0.0f);
    writeComparison (copy, comparison);

    juce::ValueTree editor { editorType };
    editor.setProperty (scaleKey, kr::editor_size::usableScale (view.editorScale).value_or (kr::editor_size::defaultScale), nullptr);
    copy.appendChild (editor, nullptr);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

std::optional<ViewState> readState (juce::AudioProcessorValueTreeState& params, const void* data, int sizeInBytes, kr::Comparison& comparison)
{
    auto xml = parseBlob (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (params.state.getType().toString()))
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return std::nullopt;

    keepFirstOfRepeatedAttributes (tree);
    const auto view = takeViewState (tree);
    keepOneUsableChildPerParameter (tree, params);

    const bool versionOne = (int) tree.getProperty (versionKey, 1) <= 1;
    if (versionOne)
        setInTree (tree, ids::autoMatch, 0.0f); // older projects had no output match
    const auto saved = takeComparison (tree, params, versionOne);

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).getProperty (idKey).toString() == "skin")
            tree.removeChild (i, nullptr);

    setInTree (tree, ids::audition, 0.0f);
    setInTree (tree, ids::assistRun, 0.0f);

    // A parameter the blob does not mention keeps its value. The framework would
    // give it a fresh child without a value, and so its default.
    for (auto* param : params.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (! tree.getChildWithProperty (idKey, ranged->paramID).isValid())
                setInTree (tree, ranged->paramID, ranged->convertFrom0to1 (ranged->getValue()));

    params.replaceState (tree);

    kr::Comparison loaded;
    loaded.program = saved.program;
    loaded.userPreset = saved.userPreset;
    loaded.active = saved.active;
    auto& live = loaded.slot (saved.active);
    auto& other = loaded.slot (kr::otherSlot (saved.active));
    for (int i = 0; i < kr::numParams; ++i)
    {
        const auto& spec = kr::paramTable[(size_t) i];
        auto* param = params.getParameter (spec.id);
        const float x = param->convertFrom0to1 (param->getValue());
        const bool setting = kr::isSetting ((kr::Param) i);
        live[(size_t) i] = ! setting ? 0.0f : (std::isfinite (x) ? x : spec.defaultValue);
        other[(size_t) i] = saved.inactive[(size_t) i].value_or (live[(size_t) i]);
    }
    comparison = loaded;
    return view;
}
} // namespace orvane
