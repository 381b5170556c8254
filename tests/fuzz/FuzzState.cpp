// Any bytes a host may hand back as a saved state: the plug-in must not crash, must
// leave every parameter as it was when it rejects the bytes, and whatever it loads
// must be a sound state that survives its own save and load unchanged.
#include "FuzzSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
constexpr std::uint32_t magic = 0x21324356;

OrvaneProcessor* processor = nullptr;
juce::ValueTree baselineTree;
std::vector<float> baselineValues;

std::uint32_t readLE (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

void appendLE (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

// The reader needs the root tag, in some case, somewhere in the text it reads; a
// blob without it can only be rejected, whatever else is wrong with it.
bool mustBeRejected (const std::vector<std::uint8_t>& blob)
{
    if (blob.size() <= 8 || readLE (blob.data()) != magic)
        return true;
    const auto length = (std::int32_t) readLE (blob.data() + 4);
    if (length < 1)
        return true;
    const auto textBytes = std::min<std::size_t> ((std::size_t) length, blob.size() - 8);
    const char* text = reinterpret_cast<const char*> (blob.data() + 8);
    const char* end = std::find (text, text + textBytes, '\0'); // the text stops at a zero byte
    static const char needle[] = "param";
    auto found = std::search (text, end, needle, needle + 5,
        [] (char a, char b)
        { return std::tolower ((unsigned char) a) == b; });
    return found == end;
}

// The first byte picks how the rest becomes a blob, so that mutations reach the XML
// reader as well as the header checks.
std::vector<std::uint8_t> makeBlob (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const auto mode = data[0] % 4;
    ++data;
    --size;

    std::vector<std::uint8_t> blob;
    switch (mode)
    {
        case 0: // raw bytes, header and all
            blob.assign (data, data + size);
            break;
        case 1: // a correct header around the text
            appendLE (blob, magic);
            appendLE (blob, (std::uint32_t) size);
            blob.insert (blob.end(), data, data + size);
            blob.push_back (0);
            break;
        case 2: // a length word of any value: past the end, negative, zero
        {
            appendLE (blob, magic);
            appendLE (blob, size >= 4 ? readLE (data) : 0x7fffffffu);
            const auto skip = std::min<std::size_t> (size, 4);
            blob.insert (blob.end(), data + skip, data + size);
            break;
        }
        default: // the text becomes the children of a well-formed root
        {
            const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS stateVersion=\"2\">";
            const std::string tail = "</PARAMS>";
            const auto n = (std::uint32_t) (head.size() + size + tail.size());
            appendLE (blob, magic);
            appendLE (blob, n);
            blob.insert (blob.end(), head.begin(), head.end());
            blob.insert (blob.end(), data, data + size);
            blob.insert (blob.end(), tail.begin(), tail.end());
            blob.push_back (0);
            break;
        }
    }
    return blob;
}

float plainOf (const char* id) { return processor->params.getRawParameterValue (id)->load(); }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseFramework();
    processor = new OrvaneProcessor(); // lives for the whole run
    fuzz_support::setBaseline (*processor);
    baselineTree = processor->params.copyState();
    baselineValues = fuzz_support::snapshot (*processor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace fuzz_support;
    auto& p = *processor;

    // Back to the same starting point, unknown children of earlier inputs dropped.
    p.params.replaceState (baselineTree.createCopy());
    if (snapshot (p) != baselineValues)
        fail ("could not return to the baseline");

    const auto blob = makeBlob (data, size);
    const auto rejected = mustBeRejected (blob);
    p.setStateInformation (blob.empty() ? nullptr : blob.data(), (int) blob.size());

    const auto after = snapshot (p);
    bool changed = false;
    for (std::size_t i = 0; i < after.size(); ++i)
        changed = changed || ! sameBits (after[i], baselineValues[i]);

    if (rejected && changed)
        fail ("a blob that cannot be read changed a parameter");

    checkParametersSound (p);

    // A load always switches AUDITION (MONO in the baseline) and ASSIST Run off.
    if (changed && (plainOf ("audition") != 0.0f || plainOf ("assist_run") != 0.0f))
        fail ("a loaded state left AUDITION or ASSIST Run on");

    // What was loaded saves, and loads again, to the same thing, except that a save
    // never carries AUDITION or ASSIST Run as on.
    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.setStateInformation (first.getData(), (int) first.getSize());
    const auto reloaded = snapshot (p);
    const auto& all = p.getParameters();
    for (std::size_t i = 0; i < reloaded.size(); ++i)
    {
        const auto id = idOf (all[(int) i]);
        const bool forcedOff = id == "audition" || id == "assist_run";
        if (forcedOff ? reloaded[i] != 0.0f : ! sameBits (reloaded[i], after[i]))
            fail ("reloading the plug-in's own save changed", id);
    }
    p.getStateInformation (second);
    if (first != second)
        fail ("a second save differs from the first", first.toString() + " / " + second.toString());

    return 0;
}
