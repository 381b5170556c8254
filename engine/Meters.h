#pragma once

#include <atomic>

namespace kr::stereo
{

// Meter values written by the audio thread after every block and read by the
// editor without a lock. Each value is stored whole; one read may mix two blocks.
struct Meters
{
    std::atomic<float> bandCorr[10] {}; // -1...+1 per band of the output
    std::atomic<float> bandHeld[10] {}; // governor limit per band, 1 = not limited
    std::atomic<float> correlation { 1.0f };
    std::atomic<float> monoLoss { 0.0f }; // dB, -60...0
    std::atomic<float> given { 100.0f }; // % of WIDTH actually given

    static_assert (std::atomic<float>::is_always_lock_free);
};

} // namespace kr::stereo
