#pragma once
// Test signals the benchmarks share, so every benchmark times the same input.

#include <cstdint>
#include <vector>

namespace orvane::bench
{

// Uniform white noise in [-0.5, 0.5) from a xorshift generator: cheap, and the
// same on every machine for a given seed.
inline std::vector<float> noise (std::uint64_t seed, int n)
{
    std::vector<float> out (static_cast<std::size_t> (n));
    std::uint64_t s = seed;
    for (auto& x : out)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        x = static_cast<float> (static_cast<double> (s >> 11) * (1.0 / 9007199254740992.0) - 0.5);
    }
    return out;
}

} // namespace orvane::bench
