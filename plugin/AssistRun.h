#pragma once

#include "assist/AssistEngine.h"

#include <atomic>
#include <functional>

namespace kr
{

// One ASSIST run after another: the start (or restart), the cancel, the 100 ms watch
// over the capture, the judgement of a finished capture and the last outcome, which
// the editor passes on to its page. Everything runs on the message thread except the
// calls marked for the audio thread, which only load and store atomics.
class AssistRun
{
public:
    enum class State
    {
        idle = 0,
        listening = 1
    };

    // What a view needs to show of ASSIST.
    struct Status
    {
        State state;
        int answerCount; // finished runs so far; a change means a new outcome
        bool answerOk; // the last finished run answered
        double answerWidth; // its proposed WIDTH in percent, 0 when it did not answer
        const char* failure; // why it did not answer, as the log says it; nullptr otherwise
    };

    // A finished capture, judged.
    struct Verdict
    {
        AssistEngine::Result result; // answered, noSignal or timedOut
        bool fullScale; // the input reached full scale: the result is the answer all the same
        int captured; // samples the capture held when it stopped
        double capturedSeconds;
    };

    // The capture is the processor's; answerInputs reads the published band energies and
    // the settings in force when it is called.
    AssistRun (AssistEngine& capture, std::function<AnswerInputs()> answerInputs);

    // Audio thread or any other: lock- and allocation-free.
    void requestRun() noexcept { runRequested.store (true, std::memory_order_release); }
    void setHostTempo (double bpm) noexcept { hostBpm.store (bpm, std::memory_order_relaxed); }
    void setHostPlaying (bool playing) noexcept { hostPlaying.store (playing, std::memory_order_relaxed); }
    bool active() const noexcept { return assistActive.load (std::memory_order_acquire); }
    const std::atomic<int>& generation() const noexcept { return runGeneration; }

    // Starts a run, or restarts the one listening with new lengths and a new generation.
    void startAssist();
    // The page's cancel: the capture and the band energies stop, and no outcome follows.
    void cancel() noexcept;
    // Takes a host's request: starts a run unless one is listening. True when there was
    // one, so that the caller sets "assist_run" back to 0.
    bool takeRunRequest();
    // Watches a listening run; at its capture's end or its time-out it judges the capture,
    // records the outcome and writes the log line. True when the run just answered.
    bool tick();
    // Ends the run and judges its capture, whatever it holds.
    Verdict finish();
    // The capture holds what a run must before it is judged.
    bool captureComplete() const noexcept;

    // The answer law on the published band energies and the settings now in force.
    AssistEngine::Result computeAnswer() const;
    // The same for an "assist_intensity" choice other than the one in force.
    AssistEngine::Result answerFor (int marginChoice) const;

    Status status() const noexcept;
    AssistEngine::Lengths lengths() const noexcept { return { captureSeconds, timeoutSeconds }; }

    // Closes the run with this outcome: the tick's last step, and a stand-in for a
    // finished capture where a test needs a particular outcome.
    void recordOutcome (AssistEngine::Result outcome) noexcept;
    // Back to a fresh processor's run cycle: idle, no request pending, no host position
    // known. The last outcome stays, since an open editor has already seen it.
    void returnToIdle() noexcept;
    // The millisecond clock the run's time-out is measured on.
    void setClock (std::function<double()> clock) { nowMs = std::move (clock); }

private:
    int minimumCaptureCount() const noexcept { return (int) (captureSeconds * capture.sampleRate); }

    AssistEngine& capture;
    std::function<AnswerInputs()> answerInputs;
    std::function<double()> nowMs;

    // Shared with the audio thread.
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<bool> hostPlaying { true };
    std::atomic<bool> assistActive { false };
    std::atomic<bool> runRequested { false };
    std::atomic<int> runGeneration { 0 };

    // Message thread only.
    double captureSeconds = 10.0;
    double timeoutSeconds = 12.0;
    double runStartMs = 0.0;
    State runState = State::idle;
    int answerCount = 0;
    bool answerOk = false;
    double answerWidth = 100.0;
    int answerStatus = AssistEngine::answered;
};

} // namespace kr
