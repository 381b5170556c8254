#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kr {

// Sample capture of an ASSIST run and the judging of a finished capture.
// captureBlock runs on the audio thread; everything else on the message thread.
class AssistEngine {
public:
    struct Capture {
        const float* mid;
        const float* power;
        int count;
        double sampleRate;
    };

    struct Result {
        int status;
        float width;
    };

    enum Status { answered = 0, noSignal = 1, fullScale = 2, timedOut = 3 };

    struct Lengths {
        double captureSeconds, timeoutSeconds;
    };

    // Below this mean power a capture counts as silence.
    static constexpr double silenceDb = -50.0;
    // A peak at or above this counts as full scale.
    static constexpr float fullScalePeak = 0.999f;
    static constexpr double bufferSeconds = 14.0;

    // Sizes both buffers to 14 s of zeros, allocating only when the size
    // changes (the output guard re-runs this on the audio thread at an
    // unchanged rate), and ends any capture.
    void prepare(double newSampleRate);

    // Audio thread, once per block before processing. Appends the block to
    // the capture while `capturing` is set; stops at the buffer's end.
    void captureBlock(const float* left, const float* right, int numSamples) noexcept;

    // Capture length from the host tempo: eight bars of four beats within
    // [4, 12] s, 10 s when no usable tempo is known.
    static Lengths lengthsForTempo(double hostBpm) noexcept;

    // Before `capturing` is set for a new run.
    void resetCapture() noexcept;

    std::size_t bufferSize() const noexcept { return captureMid.size() < capturePower.size() ? captureMid.size() : capturePower.size(); }

    // Judges a finished capture: fullScale or noSignal, otherwise the result
    // of answerFn(Capture). Stops the capture first.
    template <class AnswerFn>
    Result judge(AnswerFn&& answerFn);

    std::vector<float> captureMid, capturePower;
    std::atomic<int> capturedCount { 0 };
    std::atomic<float> capturePeak { 0.0f };
    std::atomic<bool> capturing { false };
    double sampleRate = 48000;

private:
    // Mean of capturePower over the first n samples, in dB (floored at -120).
    double captureLevelDb(int n) const noexcept;
};

template <class AnswerFn>
AssistEngine::Result AssistEngine::judge(AnswerFn&& answerFn)
{
    capturing.store(false, std::memory_order_release);

    // The count is published after the block's samples and peak; reading it
    // first makes everything below it visible.
    const int counted = capturedCount.load(std::memory_order_acquire);
    const auto size = bufferSize();
    int n = counted < 0 ? 0 : counted;
    if (static_cast<std::size_t>(n) > size)
        n = static_cast<int>(size);

    if (capturePeak.load(std::memory_order_relaxed) >= fullScalePeak)
        return { fullScale, 0.0f };

    if (captureLevelDb(n) < silenceDb)
        return { noSignal, 0.0f };

    return answerFn(Capture { captureMid.data(), capturePower.data(), n, sampleRate });
}

} // namespace kr

// One include gives the whole ASSIST interface.
#include "assist/AnswerLaw.h"
#include "assist/AssistLog.h"
