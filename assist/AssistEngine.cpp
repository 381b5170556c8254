#include "assist/AssistEngine.h"

#include <algorithm>
#include <climits>

namespace kr
{

void AssistEngine::prepare (double newSampleRate)
{
    capturing.store (false, std::memory_order_release);
    // The output guard re-prepares on the audio thread at the unchanged rate while the
    // run cycle reads the rate on the message thread: only a new rate is written.
    if (sampleRate != newSampleRate)
        sampleRate = newSampleRate;

    // Written so that a NaN or absurd rate cannot overflow the int conversion.
    const double wanted = std::trunc (bufferSeconds * newSampleRate);
    const std::size_t size = wanted >= 1.0
        ? static_cast<std::size_t> (std::min (wanted, static_cast<double> (INT_MAX)))
        : 1;

    // At an unchanged size the samples stay: only the count marks what is valid,
    // and the message thread may be judging them while the output guard
    // re-prepares on the audio thread.
    for (auto* buffer : { &captureMid, &capturePower })
        if (buffer->size() != size)
            std::vector<float> (size, 0.0f).swap (*buffer);

    resetCapture();
}

void AssistEngine::captureBlock (const float* left, const float* right, int numSamples) noexcept
{
    if (! capturing.load (std::memory_order_acquire))
        return;
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const int size = static_cast<int> (bufferSize());
    auto startWord = progressWord.load (std::memory_order_acquire);
    const auto start = unpack (startWord);
    int i = std::max (0, start.count);
    float peak = start.peak;
    float* mid = captureMid.data();
    float* power = capturePower.data();

    for (int n = 0; n < numSamples && i < size; ++n, ++i)
    {
        const float l = left[n];
        const float r = right[n];
        mid[i] = (l + r) * 0.5f;
        power[i] = (l * l + r * r) * 0.5f;
        peak = std::max (peak, std::max (std::fabs (l), std::fabs (r)));
    }

    // Fails only when a new run (or a prepare) reset the word during this block:
    // the block then belonged to the run that ended.
    progressWord.compare_exchange_strong (startWord, pack ({ i, peak }), std::memory_order_release,
        std::memory_order_relaxed);
}

AssistEngine::Lengths AssistEngine::lengthsForTempo (double hostBpm) noexcept
{
    const double bars = hostBpm > 1.0 ? std::clamp (1920.0 / hostBpm, 4.0, 12.0) : 10.0;
    const double captureSeconds = std::clamp (bars, 1.0, 18.0);
    const double timeoutSeconds = std::clamp (std::min (2.0 * bars, 16.0), captureSeconds, 18.0);
    return { captureSeconds, timeoutSeconds };
}

AssistEngine::Progress AssistEngine::stop() noexcept
{
    capturing.store (false, std::memory_order_release);
    return progress();
}

double AssistEngine::captureLevelDb (int n) const noexcept
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double> (capturePower[static_cast<std::size_t> (i)]);
    const double mean = n > 1 ? sum / n : sum;
    return 10.0 * std::log10 (std::max (mean, 1e-12));
}

} // namespace kr
