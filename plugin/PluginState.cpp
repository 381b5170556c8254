#include "plugin/PluginState.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/StrictUtf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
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

// A state holds a few dozen elements; anything near this is not one of ours, and the
// framework's reader recurses once per nesting level.
constexpr long maxElements = 4096;

// The blob's XML, or nothing. Beyond the wrapper's own checks this refuses texts the
// writer never produces and the framework's reader cannot take safely: invalid UTF-8
// (its decoder reads past the end of the text), a processing instruction after the
// declaration (it never returns), and absurd numbers of elements (stack overflow).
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

    const char* text = bytes + 8;
    const int available = std::min (length, sizeInBytes - 8);
    const auto n = (int) (std::find (text, text + available, '\0') - text); // the text ends at a zero byte
    if (n == 0 || ! isStrictUtf8 (text, n))
        return {};

    const std::string_view view (text, (size_t) n);
    const auto start = view.find_first_not_of (" \t\r\n");
    const auto instruction = view.find ("<?");
    if (instruction != std::string_view::npos
        && (instruction != start || view.find ("<?", instruction + 2) != std::string_view::npos))
        return {};

    if (std::count (view.begin(), view.end(), '<') > maxElements)
        return {};

    // The framework's reader peeks a few characters ahead of "<" and "<!" without
    // stopping at the end of the text; trailing blanks, which XML ignores, keep those
    // peeks inside the string.
    return juce::parseXML (juce::String::fromUTF8 (text, n) + juce::String::repeatedString (" ", 16));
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

// The whole text as one number, in the POSIX form the writer uses; nothing for any
// other text.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    double value = 0.0;
    const auto* end = utf8.data() + utf8.size();
    const auto result = std::from_chars (utf8.data(), end, value);
    if (utf8.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// Takes the view state out of the tree, so the parameter state never carries it:
// the first editor element's scale, clamped to the limits; the design size when
// there is none or its scale is no number.
ViewState takeViewState (juce::ValueTree& tree)
{
    ViewState view;
    if (const auto editor = tree.getChildWithName (editorType); editor.isValid())
        if (const auto scale = parseNumber (editor.getProperty (scaleKey).toString()))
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

void writeState (juce::AudioProcessorValueTreeState& params, const ViewState& view, juce::MemoryBlock& dest)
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

    juce::ValueTree editor { editorType };
    editor.setProperty (scaleKey, kr::editor_size::usableScale (view.editorScale).value_or (kr::editor_size::defaultScale), nullptr);
    copy.appendChild (editor, nullptr);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

std::optional<ViewState> readState (juce::AudioProcessorValueTreeState& params, const void* data, int sizeInBytes)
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

    if ((int) tree.getProperty (versionKey, 1) <= 1)
        setInTree (tree, ids::autoMatch, 0.0f); // older projects had no output match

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
    return view;
}
} // namespace orvane
