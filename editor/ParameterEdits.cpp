#include "editor/ParameterEdits.h"

#include <cmath>

namespace orvane
{
ParameterEdits::ParameterEdits (kr::ParameterView& p, kr::EditRecorder& h, PageLink& l, const Clock& c, std::function<void()> edited)
    : parameters (p)
    , history (h)
    , link (l)
    , clock (c)
    , onEdit (std::move (edited))
{
    // The whole index first: a listener can be called on the host's thread as soon
    // as it is added, and it reads the index.
    for (int row = 0; row < page::numBinds; ++row)
        rowOfParam[page::binds[(size_t) row].paramId] = row;
    for (const auto& row : page::binds)
        parameters.parameterState().addParameterListener (row.paramId, this);

    for (int row = 0; row < page::numBinds; ++row)
        link.on (page::binds[(size_t) row].bind, [this, row] (const juce::var& value)
            { onValue (row, value); });
    link.on (page::event::editEnd, [this] (const juce::var& value)
        { onEditEnd (value); });
}

ParameterEdits::~ParameterEdits()
{
    for (const auto& row : page::binds)
        parameters.parameterState().removeParameterListener (row.paramId, this);
    // A drag still in progress must not leave the host's gesture open, and a drag
    // the window closed on is still a step: the history outlives the editor.
    endOpenGestures();
    closeStep();
}

void ParameterEdits::parameterChanged (const juce::String& parameterID, float)
{
    if (applyingFromPage.load (std::memory_order_acquire))
        return;
    if (const auto found = rowOfParam.find (parameterID); found != rowOfParam.end())
        dirty[(size_t) found->second].store (true, std::memory_order_relaxed);
}

void ParameterEdits::pushAll()
{
    // Flags first, values after: a host change that lands while the push is built
    // keeps its flag for the next echo instead of being cleared unsent.
    for (auto& flag : dirty)
        flag.exchange (false, std::memory_order_acq_rel);
    std::array<bool, page::numBinds> all;
    all.fill (true);
    link.send (page::paramPush (parameters.parameters(), all));
}

void ParameterEdits::pushEchoes()
{
    bool any = false;
    for (const auto& flag : dirty)
        any = any || flag.load (std::memory_order_relaxed);
    if (! any)
        return;
    std::array<bool, page::numBinds> rows {};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = dirty[i].exchange (false, std::memory_order_acq_rel);
    link.send (page::paramPush (parameters.parameters(), rows));
}

void ParameterEdits::endIdleGestures()
{
    const auto now = clock();
    for (auto it = openGestures.begin(); it != openGestures.end();)
    {
        if (now - it->second >= gestureEndMs)
        {
            it->first->endChangeGesture();
            it = openGestures.erase (it);
        }
        else
        {
            ++it;
        }
    }
    if (step.has_value() && openGestures.empty())
        closeStep();
}

void ParameterEdits::finishOpenEdits()
{
    endOpenGestures();
    closeStep();
}

void ParameterEdits::endOpenGestures()
{
    for (const auto& [param, at] : openGestures)
        param->endChangeGesture();
    openGestures.clear();
}

bool ParameterEdits::hasOpenGesture (const juce::String& paramId) const
{
    for (const auto& [param, at] : openGestures)
        if (param->paramID == paramId)
            return true;
    return false;
}

void ParameterEdits::onValue (int rowIndex, const juce::var& value)
{
    const auto& row = page::binds[(size_t) rowIndex];
    auto& p = parameters.parameters();
    const auto param = page::paramOf (row);
    if (step.has_value() && step->param != param)
        closeStep();
    if (! step.has_value())
        openStep (param);
    step->touched[(size_t) param] = true;

    if (auto* number = p.asFloat (param))
        setFloat (*number, value);
    else if (auto* toggle = p.asBool (param))
        setBool (*toggle, value);
    else if (auto* choice = p.asChoice (param))
        setChoice (*choice, value, row.kind == page::choiceNumber);

    // A hand-set output level means the user no longer wants it matched.
    if (param == kr::Param::output && p.plain (kr::Param::autoMatch) >= 0.5f)
    {
        setBool (p.autoMatch, false);
        dirty[(size_t) page::autoMatchRow].store (true, std::memory_order_release);
        step->touched[(size_t) kr::Param::autoMatch] = true;
    }
    // A click is a step of its own; a drag's step stays open for its next values.
    if (p.asFloat (param) == nullptr)
        closeStep();
}

void ParameterEdits::onEditEnd (const juce::var& value)
{
    // The page says a drag is over: its gesture ends now rather than when it runs out.
    const auto rowIndex = value.isString() ? page::rowOf (value.toString().toStdString()) : -1;
    if (rowIndex >= 0)
        if (auto* number = parameters.parameters().asFloat (page::paramOf (page::binds[(size_t) rowIndex])))
            if (const auto open = openGestures.find (number); open != openGestures.end())
            {
                number->endChangeGesture();
                openGestures.erase (open);
            }
    closeStep();
}

void ParameterEdits::openStep (kr::Param param)
{
    step = OpenStep { history.comparison(), param, {} };
}

void ParameterEdits::closeStep()
{
    if (! step.has_value())
        return;
    // Only what this edit touched: a host's automation meanwhile is no part of it.
    auto after = step->before;
    const auto now = history.comparison();
    for (size_t i = 0; i < step->touched.size(); ++i)
        if (step->touched[i])
            after.slot (after.active)[i] = now.slot (now.active)[i];
    const auto name = juce::String (kr::spec (step->param).name).toUpperCase();
    const auto before = step->before;
    step.reset();
    history.recordEdit (name, before, after);
}

void ParameterEdits::setFloat (juce::AudioParameterFloat& param, const juce::var& value)
{
    if (openGestures.count (&param) == 0)
        param.beginChangeGesture();
    openGestures[&param] = clock();
    // The gesture's end is timed at the full rate.
    onEdit();

    // The parameter clamps to its range anyway; clamping first keeps a number far
    // outside float's range (or NaN) from reaching its conversions.
    auto x = page::numberOf (value);
    if (std::isnan (x))
        x = 0.0;
    const auto& range = param.getNormalisableRange();
    x = juce::jlimit ((double) range.start, (double) range.end, x);

    applyingFromPage.store (true, std::memory_order_release);
    param.setValueNotifyingHost (param.convertTo0to1 ((float) x));
    applyingFromPage.store (false, std::memory_order_release);
}

void ParameterEdits::setBool (juce::AudioParameterBool& param, const juce::var& value)
{
    applyingFromPage.store (true, std::memory_order_release);
    param.beginChangeGesture();
    param.setValueNotifyingHost (page::isOn (value) ? 1.0f : 0.0f);
    param.endChangeGesture();
    applyingFromPage.store (false, std::memory_order_release);
}

void ParameterEdits::setChoice (juce::AudioParameterChoice& param, const juce::var& value, bool byNumber)
{
    const auto index = page::choiceFromVar (value, param.choices, byNumber);
    applyingFromPage.store (true, std::memory_order_release);
    param.beginChangeGesture();
    const auto i = juce::jlimit (0, param.choices.size() - 1, index);
    param.setValueNotifyingHost (param.convertTo0to1 ((float) i));
    param.endChangeGesture();
    applyingFromPage.store (false, std::memory_order_release);
}
} // namespace orvane
