// Bytes become a whole session with the processor, as a host might run it: a sample
// rate, prepare, blocks of any length carrying any audio (NaN, infinities, denormals,
// huge values), parameter changes between blocks (any normalised value, in range or
// not), resets, state save and restore, and ASSIST runs started, cancelled and driven
// by the run cycle on a clock the session moves. After every block the output is
// finite and within the output guard's limit, and the block allocated nothing; after
// the guard restarts the processor, silence in gives silence out; a saved state loads
// back to the values it was saved with.
#include "FuzzSupport.h"

#include "CountingAllocator.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>

namespace
{
juce::ValueTree defaultTree;
double clockMs = 0.0;

// The rates a session may pick: the extremes, the common ones and a few no host
// would offer. Each has its processor, made at its first use and kept, so that an
// input does not pay for a new processor and 14 s of capture buffers at a new rate;
// the shared reset and a prepare give every input a fresh state.
constexpr double rates[] = { 8000, 11025, 16000, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000,
    8000.5, 12345.678, 47999.99, 250000.25 };
OrvaneProcessor* processors[std::size (rates)] = {};

constexpr int maxBlock = 4096;
// Keeps one input cheap enough for millions of runs while still covering over a
// second of capture (the least a run is judged on) at the lowest rates.
constexpr int maxFramesPerSession = 1 << 14;

// The buffer is made once; a block uses its first frames, as a host's buffer would.
juce::AudioBuffer<float>* buffer = nullptr;

float someSample (FuzzedDataProvider& in)
{
    constexpr float special[] = {
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min() / 3.0f,
        1e30f,
        -1e30f,
        std::numeric_limits<float>::max(),
        1.0f,
        -1.0f,
        0.999f,
        0.0f,
        -0.0f,
    };
    if (in.ConsumeIntegralInRange (0, 7) == 0)
        return special[in.ConsumeIntegralInRange<std::size_t> (0, std::size (special) - 1)];
    return in.ConsumeFloatingPointInRange (-1.0f, 1.0f);
}

// A block's audio: a few segments, each a constant, noise, or fuzzer-chosen samples,
// so that long blocks cost few input bytes.
ORVANE_FUZZ_UNSTEERED void fillBlock (FuzzedDataProvider& in, int frames, std::uint32_t& seed)
{
    for (int start = 0; start < frames;)
    {
        const int length = std::min (frames - start, 1 + in.ConsumeIntegralInRange (0, frames));
        const int kind = in.ConsumeIntegralInRange (0, 3);
        const float a = someSample (in), b = someSample (in);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = buffer->getWritePointer (ch);
            for (int i = start; i < start + length; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float noise = (float) (std::int32_t) seed * (1.0f / 2147483648.0f);
                switch (kind)
                {
                    case 0: x[i] = ch == 0 ? a : b; break;
                    case 1: x[i] = a * noise; break;
                    case 2: x[i] = (i - start) % 97 == 0 ? b : a * noise; break; // rare spikes
                    default: x[i] = in.remaining_bytes() > 0 ? someSample (in) : 0.0f; break;
                }
            }
        }
        start += length;
    }
}

ORVANE_FUZZ_UNSTEERED void checkOutput (int frames)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = buffer->getReadPointer (ch);
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (x[i]) || std::abs (x[i]) > kr::OutputGuard::limit)
                fuzz_support::fail ("an output sample is not finite or beyond the guard's limit:", juce::String (x[i]));
    }
}

void process (OrvaneProcessor& p, int frames)
{
    juce::AudioBuffer<float> view (buffer->getArrayOfWritePointers(), 2, frames);
    juce::MidiBuffer midi;
    long allocations = 0;
    {
        alloc_test::CountAllocations count;
        p.processBlock (view, midi);
        allocations = count.count();
    }
    if (allocations != 0)
        fuzz_support::fail ("processBlock allocated, times:", juce::String (allocations));
    checkOutput (frames);
}

float someNormalised (FuzzedDataProvider& in)
{
    constexpr float special[] = { -1.0f, 2.0f, 1e30f, -1e30f, -0.0f, 0.0f, 1.0f, 0.5f,
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity() };
    if (in.ConsumeIntegralInRange (0, 3) == 0)
        return special[in.ConsumeIntegralInRange<std::size_t> (0, std::size (special) - 1)];
    return in.ConsumeFloatingPointInRange (-0.25f, 1.25f);
}

// The values the plug-in works with. (A host may leave a switch or a choice at a
// normalised value between its steps; that value itself is the host's, and a restore
// only has to bring back the setting it stands for.)
std::vector<float> plainValues (OrvaneProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (p.params.getRawParameterValue (fuzz_support::idOf (param))->load());
    return values;
}

// Save, disturb every parameter, restore: the values come back as saved, except
// that a save carries AUDITION and ASSIST Run as off, and a value that is not a
// number (a host's NaN) as the default the engine plays in its place.
void saveAndRestore (OrvaneProcessor& p, FuzzedDataProvider& in)
{
    using namespace fuzz_support;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto saved = plainValues (p);

    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (in.ConsumeProbability<float>());
    p.setStateInformation (state.getData(), (int) state.getSize());

    const auto restored = plainValues (p);
    const auto& all = p.getParameters();
    for (std::size_t i = 0; i < restored.size(); ++i)
    {
        const auto id = idOf (all[(int) i]);
        const bool forcedOff = id == "audition" || id == "assist_run";
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        const float expected = std::isfinite (saved[i]) ? saved[i] : ranged->convertFrom0to1 (ranged->getDefaultValue());
        if (forcedOff ? restored[i] != 0.0f : ! sameBits (restored[i], expected))
            fail ("a saved state restored to another value for", id + " " + juce::String (saved[i]) + " -> " + juce::String (restored[i]));
    }
}

// The processor of the rate the input picks; never freed (libFuzzer ends with exit()).
OrvaneProcessor& processorFor (std::size_t rateIndex)
{
    auto*& p = processors[rateIndex];
    if (p == nullptr)
    {
        p = new OrvaneProcessor();
        p->assistRun.setClock ([]
            { return clockMs; });
    }
    return *p;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseFramework();
    defaultTree = processorFor (0).params.copyState();
    buffer = new juce::AudioBuffer<float> (2, maxBlock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in (data, size);
    const auto rateIndex = in.ConsumeIntegralInRange<std::size_t> (0, std::size (rates) - 1);
    const double rate = rates[rateIndex];
    auto& p = processorFor (rateIndex);
    fuzz_support::resetForInput (p, defaultTree);

    const int blockSize = in.ConsumeIntegralInRange (1, maxBlock);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);

    std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
    int framesLeft = maxFramesPerSession;
    while (in.remaining_bytes() > 0 && framesLeft > 0)
    {
        switch (in.ConsumeIntegralInRange (0, 15))
        {
            default: // a block
            {
                const int frames = std::min (framesLeft, in.ConsumeIntegralInRange (0, maxBlock));
                framesLeft -= frames;
                fillBlock (in, frames, seed);
                const auto trips = p.outputGuard.tripCount;
                process (p, frames);
                if (p.outputGuard.tripCount != trips)
                {
                    const int quiet = std::min (maxBlock, 1 + in.ConsumeIntegralInRange (0, 1023));
                    buffer->clear();
                    process (p, quiet);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < quiet; ++i)
                            if (buffer->getSample (ch, i) != 0.0f)
                                fuzz_support::fail ("silence in after the guard's restart did not give silence out");
                }
                break;
            }
            case 0:
            case 1:
            case 2:
            {
                const auto& all = p.getParameters();
                auto* param = all[in.ConsumeIntegralInRange (0, all.size() - 1)];
                const float v = someNormalised (in);
                if (in.ConsumeBool())
                    param->setValue (v); // as a host's automation reaches it
                else
                    param->setValueNotifyingHost (v);
                break;
            }
            case 3: p.reset(); break;
            case 4: saveAndRestore (p, in); break;
            case 5: p.assistRun.startAssist(); break;
            case 6: p.assistRun.cancel(); break; // the page's cancel
            case 7:
            case 8:
                clockMs += 100.0 * in.ConsumeIntegralInRange (0, 200);
                p.runCycleTick();
                break;
            case 9: p.assistRun.setHostTempo (in.ConsumeFloatingPointInRange (-10.0, 1000.0)); break;
        }
    }
    return 0;
}
