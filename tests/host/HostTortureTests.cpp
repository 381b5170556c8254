// The BUILT VST3 in the framework's own host, driven the way an unlucky session
// drives it: odd block sizes, automation outside the normalised range, sample-rate
// changes and resets mid-session, state save and restore between blocks, and input
// holding NaN, infinity, denormals and huge values. Every output sample must stay
// finite and bounded, clean input after a burst must sound again in the next block,
// and the audio path must not touch the heap.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "Bundles.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>

//==============================================================================
// Heap allocations on this thread while a CountHere scope is alive, with the code
// address each came from, so the count can be attributed to the plug-in's library.
namespace alloc_trap
{
thread_local bool countingHere = false;
std::atomic<long> count { 0 };
constexpr int maxSites = 64;
std::array<std::atomic<void*>, maxSites> sites {};
std::atomic<int> numSites { 0 };

inline void note (void* returnAddress)
{
    if (! countingHere)
        return;
    count.fetch_add (1, std::memory_order_relaxed);
    const int i = numSites.fetch_add (1, std::memory_order_relaxed);
    if (i < maxSites)
        sites[(size_t) i].store (returnAddress, std::memory_order_relaxed);
}

struct CountHere
{
    CountHere()
    {
        count = 0;
        numSites = 0;
        countingHere = true;
    }
    ~CountHere() { countingHere = false; }
};

// The shared objects the recorded allocations came from, one line each.
inline std::string describeSites()
{
    std::string text;
    const int n = std::min (numSites.load(), maxSites);
    for (int i = 0; i < n; ++i)
    {
        Dl_info info {};
        void* address = sites[(size_t) i].load();
        if (dladdr (address, &info) != 0 && info.dli_fname != nullptr)
            text += std::string (info.dli_fname) + " " + (info.dli_sname != nullptr ? info.dli_sname : "?") + "\n";
        else
            text += "unknown\n";
    }
    return text;
}

inline int sitesInside (const juce::String& libraryPathPart)
{
    int inside = 0;
    const int n = std::min (numSites.load(), maxSites);
    for (int i = 0; i < n; ++i)
    {
        Dl_info info {};
        if (dladdr (sites[(size_t) i].load(), &info) != 0 && info.dli_fname != nullptr
            && juce::String (info.dli_fname).contains (libraryPathPart))
            ++inside;
    }
    return inside;
}

[[gnu::noinline]] void* allocate (std::size_t size, void* returnAddress)
{
    note (returnAddress);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace alloc_trap

// Replaced in the host process; the plug-in's library resolves its operator new here
// too, which the control test below proves.
void* operator new (std::size_t size) { return alloc_trap::allocate (size, __builtin_return_address (0)); }
void* operator new[] (std::size_t size) { return alloc_trap::allocate (size, __builtin_return_address (0)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return alloc_trap::allocate (size, __builtin_return_address (0));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return alloc_trap::allocate (size, __builtin_return_address (0));
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

//==============================================================================
namespace
{
const juce::String bundlePath { host_test::vst3Bundle() };
const juce::String libraryPart = juce::File (bundlePath).getFileName(); // "….vst3", part of the .so's path

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, double rate, int block)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], rate, block, error);
}

class HostTorture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (bundlePath).exists()) << bundlePath;
        plugin = load (format, 48000.0, maxBlock);
        ASSERT_NE (plugin, nullptr) << "the host could not load " << bundlePath;
        plugin->prepareToPlay (48000.0, maxBlock);
    }
    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    static constexpr int maxBlock = 2048;
    juce::VST3PluginFormat format; // outlives the instance it made
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// Stereo noise with independent channels, so every AUDITION setting has something to play.
void fillNoise (juce::AudioBuffer<float>& buffer, int numSamples, std::mt19937& rng, float level = 0.2f)
{
    std::normal_distribution<float> gauss (0.0f, level);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, gauss (rng));
}

// The hostile values an unlucky upstream plug-in or a broken file can deliver.
void fillBurst (juce::AudioBuffer<float>& buffer, int numSamples, std::mt19937& rng)
{
    constexpr float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
        -1.0e-40f, 1.0e30f, -1.0e30f };
    fillNoise (buffer, numSamples, rng);
    const bool everySample = rng() % 2 == 0;
    const float kind = bad[rng() % std::size (bad)];
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if (everySample || rng() % 16 == 0)
                buffer.setSample (ch, i, rng() % 3 == 0 ? bad[rng() % std::size (bad)] : kind);
}

// Number of samples that are not finite or beyond the output guard's limit.
int badSamples (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    int bad = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = buffer.getSample (ch, i);
            bad += (! std::isfinite (x) || std::abs (x) > 1000.0f) ? 1 : 0;
        }
    return bad;
}

double rms (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    return numSamples > 0 ? std::sqrt (sum / (2.0 * numSamples)) : 0.0;
}
} // namespace

// Without this the zero below would prove nothing: an allocation made inside the
// plug-in's own library has to show up in the host's count.
TEST_F (HostTorture, AllocationsInsideThePluginLibraryAreCounted)
{
    juce::MemoryBlock state;
    {
        alloc_trap::CountHere counting;
        plugin->getStateInformation (state); // builds XML text inside the plug-in
    }
    EXPECT_GT (state.getSize(), 9u);
    EXPECT_GT (alloc_trap::count.load(), 0);
    EXPECT_GT (alloc_trap::sitesInside (libraryPart), 0)
        << "no counted allocation came from the plug-in's library; sites:\n"
        << alloc_trap::describeSites();
}

// And without this the finite output below could be the input passing by: at WIDTH 0
// the plug-in folds independent channels to mono.
TEST_F (HostTorture, TheHostedPluginReallyProcesses)
{
    juce::AudioProcessorParameter* width = nullptr;
    for (auto* param : plugin->getParameters())
        if (param->getName (100) == "Width")
            width = param;
    ASSERT_NE (width, nullptr);
    width->setValue (0.0f);

    std::mt19937 rng (1);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block) // past the 20 ms glide
    {
        fillNoise (buffer, 512, rng);
        plugin->processBlock (buffer, midi);
    }
    double side = 0.0, total = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        const double l = buffer.getSample (0, i), r = buffer.getSample (1, i);
        side += (l - r) * (l - r);
        total += l * l + r * r;
    }
    EXPECT_GT (total, 1.0e-3);
    EXPECT_LT (side, 1.0e-4 * total) << "WIDTH 0 left the channels different";
}

TEST_F (HostTorture, ThousandsOfHostileBlocks)
{
    const unsigned seed = 20240611u;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);

    // The plug-in's own parameters and the program switch the format adds for the
    // factory presets, so that program changes land between any blocks too. A
    // host-side bypass switch is left alone: bypassed, the framework passes the input
    // through untouched, hostile samples included.
    juce::Array<juce::AudioProcessorParameter*> params;
    for (auto* param : plugin->getParameters())
        if (! param->getName (100).containsIgnoreCase ("bypass"))
            params.add (param);
    ASSERT_EQ (params.size(), 15);
    ASSERT_EQ (params.getLast()->getName (100), "Program");
    constexpr double rates[] = { 8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
    constexpr float oddValues[] = { -0.5f, 1.5f, 2.0f, -1.0e6f, 1.0e6f, 0.0f, 1.0f };

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    juce::MemoryBlock savedEarlier;
    plugin->getStateInformation (savedEarlier);

    long allocations = 0, blocks = 0, bursts = 0, recoveries = 0, rateChanges = 0;
    std::string allocationSites;

    auto process = [&] (int numSamples)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
        {
            alloc_trap::CountHere counting;
            plugin->processBlock (view, midi);
        }
        if (alloc_trap::count.load() > 0 && allocationSites.empty())
            allocationSites = alloc_trap::describeSites();
        allocations += alloc_trap::count.load();
        ++blocks;
        const int bad = badSamples (buffer, numSamples);
        EXPECT_EQ (bad, 0) << "block " << blocks << " of " << numSamples << " samples, first sample "
                           << (numSamples > 0 ? buffer.getSample (0, 0) : 0.0f);
        return bad == 0;
    };

    // Warm up at the first rate: the first blocks may size host-side queues.
    for (int i = 0; i < 8; ++i)
    {
        fillNoise (buffer, 512, rng);
        process (512);
    }
    allocations = 0;
    allocationSites.clear();

    for (int step = 0; step < 3000; ++step)
    {
        const auto action = rng() % 100;
        if (action < 2)
        {
            const double rate = rates[rng() % std::size (rates)];
            plugin->releaseResources();
            plugin->prepareToPlay (rate, maxBlock);
            ++rateChanges;
        }
        else if (action < 4)
        {
            plugin->reset();
        }
        else if (action < 7)
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            const auto& restore = rng() % 2 == 0 ? state : savedEarlier;
            plugin->setStateInformation (restore.getData(), (int) restore.getSize());
            savedEarlier = state;
        }
        else if (action < 20)
        {
            for (int n = 1 + (int) (rng() % 3); --n >= 0;)
            {
                auto* param = params[(int) (rng() % (unsigned) params.size())];
                const float v = rng() % 4 == 0 ? oddValues[rng() % std::size (oddValues)]
                                               : std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
                param->setValue (v);
            }
        }
        else if (action < 25)
        {
            // A clean block, a burst, then clean input again: it must sound at once.
            fillNoise (buffer, 512, rng);
            process (512);
            const double before = rms (buffer, 512);

            const int burstSize = 1 + (int) (rng() % maxBlock);
            fillBurst (buffer, burstSize, rng);
            process (burstSize);
            ++bursts;

            fillNoise (buffer, 512, rng);
            if (! process (512))
                continue;
            const double after = rms (buffer, 512);
            // Settings that make this noise silent (WIDTH 0 with DIFF) are silent
            // before the burst too; otherwise the level is back within 20 dB (the
            // level match and the governor restart from fresh after the guard).
            if (before > 1.0e-4)
            {
                EXPECT_GT (after, before * 0.1) << "silent or faint after a burst at block " << blocks;
                EXPECT_LT (after, before * 10.0) << "loud after a burst at block " << blocks;
                ++recoveries;
            }
            continue;
        }

        const auto sizeKind = rng() % 10;
        const int numSamples = sizeKind == 0 ? 0 : sizeKind == 1 ? 1
                                                                 : 2 + (int) (rng() % (maxBlock - 1));
        fillNoise (buffer, numSamples, rng);
        process (numSamples);
    }

    EXPECT_EQ (allocations, 0) << "the audio path allocated; first sites:\n"
                               << allocationSites;
    EXPECT_GT (bursts, 50);
    EXPECT_GT (recoveries, 10);
    EXPECT_GT (rateChanges, 20);
    std::cout << "[ torture  ] " << blocks << " blocks, " << bursts << " bursts, " << rateChanges
              << " rate changes, " << allocations << " allocations in the audio path\n";
}
