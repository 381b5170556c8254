#pragma once

#include <atomic>
#include <optional>

namespace kr::stereo
{

// One reading of every meter, as the engine makes it from its statistics.
struct MeterReading
{
    float bandCorr[10] {};
    float bandHeld[10] {};
    std::optional<float> correlation; // none after a silent measurement: the last value stays
    float monoLoss = 0.0f;
    float given = 100.0f;
};

// Meter values written by the audio thread after every block and read by the
// editor without a lock. Each value is stored whole; one read may mix two blocks.
struct Meters
{
    std::atomic<float> bandCorr[10] {}; // -1...+1 per band of the output
    std::atomic<float> bandHeld[10] {}; // governor limit per band, 1 = not limited
    std::atomic<float> correlation { 1.0f };
    std::atomic<float> monoLoss { 0.0f }; // dB, -60...0
    std::atomic<float> given { 100.0f }; // % of WIDTH actually given

    void store (const MeterReading& reading) noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        for (int b = 0; b < 10; ++b)
        {
            bandCorr[b].store (reading.bandCorr[b], relaxed);
            bandHeld[b].store (reading.bandHeld[b], relaxed);
        }
        given.store (reading.given, relaxed);
        if (reading.correlation)
            correlation.store (*reading.correlation, relaxed);
        monoLoss.store (reading.monoLoss, relaxed);
    }

    static_assert (std::atomic<float>::is_always_lock_free);
};

} // namespace kr::stereo
