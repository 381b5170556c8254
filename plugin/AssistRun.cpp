#include "plugin/AssistRun.h"

#include <juce_core/juce_core.h>

namespace kr
{

AssistRun::AssistRun (AssistEngine& captureToWatch, std::function<AnswerInputs()> inputs)
    : capture (captureToWatch)
    , answerInputs (std::move (inputs))
    , nowMs ([]
          { return juce::Time::getMillisecondCounterHiRes(); })
{
}

void AssistRun::startAssist()
{
    const auto lengths = AssistEngine::lengthsForTempo (hostBpm.load (std::memory_order_relaxed));
    runGeneration.fetch_add (1, std::memory_order_release);
    assistActive.store (true, std::memory_order_release);
    captureSeconds = lengths.captureSeconds;
    timeoutSeconds = lengths.timeoutSeconds;
    capture.resetCapture();
    runStartMs = nowMs();
    runState = State::listening;
    capture.capturing.store (true, std::memory_order_release); // last: the count is already reset
}

void AssistRun::cancel() noexcept
{
    capture.capturing.store (false, std::memory_order_release);
    runState = State::idle;
    assistActive.store (false, std::memory_order_release);
}

bool AssistRun::takeRunRequest()
{
    if (! runRequested.exchange (false, std::memory_order_acq_rel))
        return false;
    // A request while a run listens is dropped; that capture goes on unchanged.
    if (runState != State::listening)
        startAssist();
    return true;
}

bool AssistRun::tick()
{
    if (runState != State::listening)
        return false;

    const bool complete = captureComplete();
    const double elapsedSeconds = (nowMs() - runStartMs) / 1000.0;
    if (! complete && elapsedSeconds < timeoutSeconds)
        return false;

    const auto verdict = finish();
    if (verdict.fullScale)
        logFullScale();
    recordOutcome (verdict.result);
    if (! answerOk)
    {
        logNoAnswer (verdict.result.status);
        return false;
    }
    return true;
}

AssistRun::Verdict AssistRun::finish()
{
    // One read for every decision: the output guard may clear the capture on the
    // audio thread at any moment, and the verdict must be about one capture.
    const auto taken = capture.stop();
    Verdict verdict { {}, false, taken.count, taken.count / capture.sampleRate };

    // Less than a second where the run wanted more: the host played nothing through
    // the plug-in (no signal) or stopped its transport (timed out).
    if (taken.count < minimumCaptureCount() && taken.count < (int) capture.sampleRate)
        verdict.result = { hostPlaying.load (std::memory_order_relaxed) ? AssistEngine::noSignal
                                                                        : AssistEngine::timedOut,
            0.0f };
    else
        verdict.result = capture.judge (taken, [this] (const AssistEngine::Capture&)
            { return computeAnswer(); });

    runState = State::idle;
    assistActive.store (false, std::memory_order_release);

    // A capture that reached full scale is not tested for silence, and it still answers:
    // the band energies the answer law reads are sound whatever the peak.
    if (verdict.result.status == AssistEngine::fullScale)
    {
        verdict.fullScale = true;
        verdict.result = computeAnswer();
    }
    return verdict;
}

bool AssistRun::captureComplete() const noexcept
{
    return capture.progress().count >= minimumCaptureCount();
}

AssistEngine::Result AssistRun::computeAnswer() const
{
    return answerLaw (answerInputs());
}

AssistEngine::Result AssistRun::answerFor (int marginChoice) const
{
    auto in = answerInputs();
    in.marginChoice = (float) marginChoice;
    return answerLaw (in);
}

AssistRun::Status AssistRun::status() const noexcept
{
    return { runState, answerCount, answerOk, answerWidth, noAnswerReason (answerStatus) };
}

void AssistRun::recordOutcome (AssistEngine::Result outcome) noexcept
{
    cancel();
    ++answerCount;
    answerOk = outcome.status == AssistEngine::answered;
    answerWidth = outcome.width;
    answerStatus = outcome.status;
}

void AssistRun::returnToIdle() noexcept
{
    cancel();
    runRequested.store (false, std::memory_order_release);
    hostBpm.store (0.0, std::memory_order_relaxed);
    hostPlaying.store (true, std::memory_order_relaxed);
}

} // namespace kr
