#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kr
{

// Sample capture of an ASSIST run and the judging of a finished capture.
// captureBlock runs on the audio thread; everything else on the message thread.
class AssistEngine
{
public:
    struct Capture
    {
        const float* mid;
        const float* power;
        int count;
        double sampleRate;
    };

    struct Result
    {
        int status;
        float width;
    };

    enum Status
    {
        answered = 0,
        noSignal = 1,
        fullScale = 2,
        timedOut = 3
    };

    struct Lengths
    {
        double captureSeconds, timeoutSeconds;
    };

    // How far the capture has come: samples written and the largest magnitude seen.
    struct Progress
    {
        int count;
        float peak;
    };

    // Below this mean power a capture counts as silence.
    static constexpr double silenceDb = -50.0;
    // A peak at or above this counts as full scale.
    static constexpr float fullScalePeak = 0.999f;
    static constexpr double bufferSeconds = 14.0;

    // Sizes both buffers to 14 s of zeros, allocating only when the size
    // changes (the output guard re-runs this on the audio thread at an
    // unchanged rate), and ends any capture.
    void prepare (double newSampleRate);

    // Audio thread, once per block before processing. Appends the block to
    // the capture while `capturing` is set; stops at the buffer's end.
    void captureBlock (const float* left, const float* right, int numSamples) noexcept;

    // Capture length from the host tempo: eight bars of four beats within
    // [4, 12] s, 10 s when no usable tempo is known.
    static Lengths lengthsForTempo (double hostBpm) noexcept;

    // Before `capturing` is set for a new run.
    void resetCapture() noexcept { setProgress ({ 0, 0.0f }); }

    // Count and peak as one pair, always of the same run (acquire: the samples
    // below the count are visible once it is read).
    Progress progress() const noexcept { return unpack (progressWord.load (std::memory_order_acquire)); }
    void setProgress (Progress p) noexcept { progressWord.store (pack (p), std::memory_order_release); }

    // Ends the capture and returns what it holds.
    Progress stop() noexcept;

    std::size_t bufferSize() const noexcept { return captureMid.size() < capturePower.size() ? captureMid.size() : capturePower.size(); }

    // Judges a stopped capture: fullScale or noSignal, otherwise the result
    // of answerFn(Capture). The one-argument form stops the capture first.
    template<class AnswerFn>
    Result judge (Progress taken, AnswerFn&& answerFn);
    template<class AnswerFn>
    Result judge (AnswerFn&& answerFn)
    {
        return judge (stop(), answerFn);
    }

    std::vector<float> captureMid, capturePower;
    std::atomic<bool> capturing { false };
    double sampleRate = 48000;

    // Tests only (null otherwise): called by judge() on the judging thread after the
    // capture's count and peak were taken and before its samples are read, so that a
    // test can restart the processor at exactly that moment.
    void (*judgementHook) (void* context) = nullptr;
    void* judgementHookContext = nullptr;

private:
    // Mean of capturePower over the first n samples, in dB (floored at -120).
    double captureLevelDb (int n) const noexcept;

    // The count in the high half, the peak's bits in the low half. A block
    // publishes both with one compare-exchange from the word it started from:
    // when a new run reset the word meanwhile, the block of the old run
    // publishes nothing, so a new run always starts from zero, and a reader
    // never pairs one run's count with another's peak.
    static std::uint64_t pack (Progress p) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &p.peak, sizeof bits);
        return (static_cast<std::uint64_t> (static_cast<std::uint32_t> (p.count)) << 32) | bits;
    }
    static Progress unpack (std::uint64_t word) noexcept
    {
        const auto bits = static_cast<std::uint32_t> (word);
        Progress p { static_cast<int> (static_cast<std::uint32_t> (word >> 32)), 0.0f };
        std::memcpy (&p.peak, &bits, sizeof bits);
        return p;
    }

    std::atomic<std::uint64_t> progressWord { 0 };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "the audio thread may not lock");
};

template<class AnswerFn>
AssistEngine::Result AssistEngine::judge (Progress taken, AnswerFn&& answerFn)
{
    if (judgementHook != nullptr)
        judgementHook (judgementHookContext);

    const auto size = bufferSize();
    int n = taken.count < 0 ? 0 : taken.count;
    if (static_cast<std::size_t> (n) > size)
        n = static_cast<int> (size);

    if (taken.peak >= fullScalePeak)
        return { fullScale, 0.0f };

    if (captureLevelDb (n) < silenceDb)
        return { noSignal, 0.0f };

    return answerFn (Capture { captureMid.data(), capturePower.data(), n, sampleRate });
}

} // namespace kr

// One include gives the whole ASSIST interface.
#include "assist/AnswerLaw.h"
#include "assist/AssistLog.h"
