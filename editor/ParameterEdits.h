#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/PageLink.h"
#include "editor/PageProtocol.h"
#include "editor/PageSchedule.h"
#include "plugin/ViewModel.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace orvane
{
// The parameters between the page and the host: a page value sets its parameter
// inside the host's change gesture and becomes part of an undo step; a host's
// change is echoed to the page on the next push. Owns the echo flags, the open
// gestures and the open undo step.
class ParameterEdits : private juce::AudioProcessorValueTreeState::Listener
{
public:
    // A gesture ends this long after the page's last value for its parameter, unless the
    // page ends it first: it ends a wheel burst or a run of keys 300 ms after the last
    // step, so this outlasts that.
    static constexpr double gestureEndMs = 400.0;

    // onEdit: a page edit arrived (the editor's tick returns to its full rate).
    ParameterEdits (kr::ParameterView& parameters, kr::EditRecorder& history, PageLink& link, const Clock& clock,
        std::function<void()> onEdit);
    ~ParameterEdits() override;

    // Every parameter to the page; echo flags set so far are cleared first.
    void pushAll();
    // The parameters whose flags a host's change set since the last push.
    void pushEchoes();
    // Ends the gestures idle for gestureEndMs, and the undo step once none is open.
    void endIdleGestures();
    // Before any other action (preset, A/B, undo): an open drag ends, as a step of its own.
    void finishOpenEdits();

    bool anyGestureOpen() const noexcept { return ! openGestures.empty(); }
    bool hasOpenGesture (const juce::String& paramId) const;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void onValue (int row, const juce::var& value);
    void onEditEnd (const juce::var& value);
    void endOpenGestures();

    // Page edits become undo steps: a step opens with the first value the page sets
    // and takes every parameter that edit changes. A click closes it at once; a
    // drag, when the page says the drag ended or its gesture runs out, or when any
    // other edit, preset, A/B, undo or ASSIST action comes first.
    void openStep (kr::Param param);
    void closeStep();

    void setFloat (juce::AudioParameterFloat& param, const juce::var& value);
    void setBool (juce::AudioParameterBool& param, const juce::var& value);
    void setChoice (juce::AudioParameterChoice& param, const juce::var& value, bool byNumber);

    kr::ParameterView& parameters;
    kr::EditRecorder& history;
    PageLink& link;
    const Clock& clock;
    std::function<void()> onEdit;

    std::map<juce::String, int> rowOfParam;
    std::array<std::atomic<bool>, page::numBinds> dirty {};
    std::atomic<bool> applyingFromPage { false };
    // The time of the last page edit of each float whose gesture is open.
    std::map<juce::AudioParameterFloat*, double> openGestures;

    struct OpenStep
    {
        kr::Comparison before;
        kr::Param param;
        std::array<bool, kr::numParams> touched {};
    };
    std::optional<OpenStep> step;
};
} // namespace orvane
