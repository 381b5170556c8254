#pragma once

#include "engine/ImageEngine.h"
#include "engine/OutputGuard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::test
{

using kr::stereo::EngineParams;
using kr::stereo::ImageEngine;

// Deterministic uniform noise in [-1, 1), the same on every platform.
class Noise
{
public:
    explicit Noise (std::uint64_t seed)
        : state (seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }

    float next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<float> (static_cast<double> (state >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }

private:
    std::uint64_t state;
};

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return static_cast<int> (left.size()); }
};

// Independent noise on both channels: correlation 0, equal mid and side energy.
inline Stereo uncorrelatedNoise (int numSamples, std::uint64_t seed, float amplitude = 0.5f)
{
    Noise a (seed), b (seed + 1000);
    Stereo s;
    for (int i = 0; i < numSamples; ++i)
    {
        s.left.push_back (amplitude * a.next());
        s.right.push_back (amplitude * b.next());
    }
    return s;
}

// A mix with a common part and an independent part, like a typical wide record.
inline Stereo partlyCorrelatedNoise (int numSamples, std::uint64_t seed)
{
    Noise common (seed), a (seed + 1), b (seed + 2);
    Stereo s;
    for (int i = 0; i < numSamples; ++i)
    {
        const float c = common.next();
        s.left.push_back (0.4f * c + 0.3f * a.next());
        s.right.push_back (0.4f * c + 0.3f * b.next());
    }
    return s;
}

// WIDTH 100, trims 0, SAFE off, MONO BELOW off, OUTPUT 0 dB, AUDITION OFF.
inline EngineParams neutralParams()
{
    EngineParams p;
    p.safe = false;
    p.monoBelow = 20.0;
    return p;
}

inline std::unique_ptr<ImageEngine> preparedEngine (double sampleRate, const EngineParams& params)
{
    auto engine = std::make_unique<ImageEngine>();
    engine->prepare (sampleRate, params);
    return engine;
}

// Runs the signal through the engine in place, cycling through the block sizes.
inline void runBlocks (ImageEngine& engine, Stereo& s, const EngineParams& params, const std::vector<int>& blockSizes,
    const std::atomic<int>& generation, int begin = 0, int end = -1)
{
    if (end < 0)
        end = s.size();
    std::size_t next = 0;
    for (int pos = begin; pos < end;)
    {
        const int n = std::min (blockSizes[next++ % blockSizes.size()], end - pos);
        engine.process (s.left.data() + pos, s.right.data() + pos, n, params, generation);
        pos += n;
    }
}

inline void run (ImageEngine& engine, Stereo& s, const EngineParams& params, int blockSize = 512, int begin = 0,
    int end = -1)
{
    static const std::atomic<int> noRun { 0 };
    runBlocks (engine, s, params, { blockSize }, noRun, begin, end);
}

inline double rms (const std::vector<float>& x, int begin, int end)
{
    double sum = 0.0;
    for (int i = begin; i < end; ++i)
        sum += static_cast<double> (x[static_cast<std::size_t> (i)]) * x[static_cast<std::size_t> (i)];
    return std::sqrt (sum / std::max (1, end - begin));
}

// A buffer with the members of the framework's audio buffer that the guard uses.
class FakeBuffer
{
public:
    FakeBuffer (int numChannels, int numSamples)
        : data (static_cast<std::size_t> (numChannels), std::vector<float> (static_cast<std::size_t> (numSamples), 0.0f))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    const float* const* getArrayOfReadPointers() const noexcept { return pointers.data(); }
    int getNumChannels() const noexcept { return static_cast<int> (data.size()); }
    int getNumSamples() const noexcept { return data.empty() ? 0 : static_cast<int> (data[0].size()); }
    void clear() noexcept
    {
        ++clearCount;
        for (auto& channel : data)
            std::fill (channel.begin(), channel.end(), 0.0f);
    }

    float* channel (int ch) { return pointers[static_cast<std::size_t> (ch)]; }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    int clearCount = 0;
};

// The block entry the plug-in will have, minus the framework: engine, snapshot and
// guard. Lets tests see what a host hears, recovery included.
class GuardedHost
{
public:
    GuardedHost (double sampleRate, const EngineParams& p)
        : params (p)
    {
        engine->prepare (sampleRate, params);
    }

    void processBlock (FakeBuffer& buffer)
    {
        auto restart = [this]
        { engine->restart (params); };
        kr::OutputGuard::Scope scope (guard, buffer, restart);
        if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < 1)
            return;
        engine->process (buffer.channel (0), buffer.channel (1), buffer.getNumSamples(), params, generation);
    }

    std::unique_ptr<ImageEngine> engine = std::make_unique<ImageEngine>();
    kr::OutputGuard guard;
    EngineParams params;
    std::atomic<int> generation { 0 };
};

} // namespace orvane::test
