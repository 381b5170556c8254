#include "assist/AssistEngine.h"

#include <algorithm>
#include <climits>

namespace kr {

void AssistEngine::prepare(double newSampleRate)
{
    capturing.store(false, std::memory_order_release);
    // The output guard re-prepares on the audio thread at the unchanged rate while the
    // run cycle reads the rate on the message thread: only a new rate is written.
    if (sampleRate != newSampleRate)
        sampleRate = newSampleRate;

    // Written so that a NaN or absurd rate cannot overflow the int conversion.
    const double wanted = std::trunc(bufferSeconds * newSampleRate);
    const std::size_t size = wanted >= 1.0
        ? static_cast<std::size_t>(std::min(wanted, static_cast<double>(INT_MAX)))
        : 1;

    for (auto* buffer : { &captureMid, &capturePower }) {
        if (buffer->size() == size)
            std::fill(buffer->begin(), buffer->end(), 0.0f);
        else
            std::vector<float>(size, 0.0f).swap(*buffer);
    }

    capturedCount.store(0, std::memory_order_release);
    capturePeak.store(0.0f, std::memory_order_relaxed);
}

void AssistEngine::captureBlock(const float* left, const float* right, int numSamples) noexcept
{
    if (! capturing.load(std::memory_order_acquire))
        return;
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const int size = static_cast<int>(bufferSize());
    int i = std::max(0, capturedCount.load(std::memory_order_relaxed));
    float peak = capturePeak.load(std::memory_order_relaxed);
    float* mid = captureMid.data();
    float* power = capturePower.data();

    for (int n = 0; n < numSamples && i < size; ++n, ++i) {
        const float l = left[n];
        const float r = right[n];
        mid[i] = (l + r) * 0.5f;
        power[i] = (l * l + r * r) * 0.5f;
        peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
    }

    capturePeak.store(peak, std::memory_order_relaxed);
    capturedCount.store(i, std::memory_order_release);
}

AssistEngine::Lengths AssistEngine::lengthsForTempo(double hostBpm) noexcept
{
    const double bars = hostBpm > 1.0 ? std::clamp(1920.0 / hostBpm, 4.0, 12.0) : 10.0;
    const double captureSeconds = std::clamp(bars, 1.0, 18.0);
    const double timeoutSeconds = std::clamp(std::min(2.0 * bars, 16.0), captureSeconds, 18.0);
    return { captureSeconds, timeoutSeconds };
}

void AssistEngine::resetCapture() noexcept
{
    capturedCount.store(0, std::memory_order_relaxed);
    capturePeak.store(0.0f, std::memory_order_relaxed);
}

double AssistEngine::captureLevelDb(int n) const noexcept
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(capturePower[static_cast<std::size_t>(i)]);
    const double mean = n > 1 ? sum / n : sum;
    return 10.0 * std::log10(std::max(mean, 1e-12));
}

} // namespace kr
