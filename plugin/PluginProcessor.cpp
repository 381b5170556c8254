/*
 * Runs the stereo processor: it owns the parameter state, the engine, the ASSIST capture and run,
 * the A/B comparison, and an edit history that the editor reaches through View. Each audio block
 * goes first to the capture and then to the engine, which reads a fresh parameter snapshot per
 * block. On the message thread a 100 ms timer drives ASSIST runs and applies their answers. The
 * A/B slots, program and user-preset name live behind comparisonLock, and Parameters::apply is
 * called outside that lock because hosts may call back. Each state load bumps a counter that tells
 * View to drop its undo history.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/PluginState.h"

// parameters looks up objects in params, so params must already hold the layout when parameters is
// built. assistRun reads its inputs through answerInputs. The listener catches host writes to
// assist_run, and the timer ticks every 100 ms.
OrvaneProcessor::OrvaneProcessor (EditorFactory editorFactory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , params (*this, nullptr, "PARAMS", kr::Parameters::makeLayout())
    , parameters (params)
    , assistRun (assist, [this]
          { return answerInputs(); })
    , makeEditor (editorFactory)
{
    params.addParameterListener (orvane::ids::assistRun, this);
    startTimer (100);
}

// The timer and listener are detached first so no callback reaches members while they are
// destroyed.
OrvaneProcessor::~OrvaneProcessor()
{
    stopTimer();
    params.removeParameterListener (orvane::ids::assistRun, this);
}

// snapshot always leaves assistActive false; the run's state is filled in here.
kr::stereo::EngineParams OrvaneProcessor::engineSettings() const
{
    auto settings = parameters.snapshot();
    settings.assistActive = assistRun.active();
    return settings;
}

void OrvaneProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate, engineSettings());
    assist.prepare (sampleRate);
    setLatencySamples (0);
}

// Tempo is passed on only when the host reports one; the playing flag is passed on whenever a
// position is available.
void OrvaneProcessor::readHostPosition()
{
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm())
                assistRun.setHostTempo (*bpm);
            assistRun.setHostPlaying (position->getIsPlaying());
        }
    }
}

// The capture reads the input before the engine overwrites the same buffer in place, so ASSIST
// hears the unprocessed signal. A block with fewer than two channels or no samples returns early
// but still passes the guard's check on exit.
void OrvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // A blown-up block restarts what a prepare at the unchanged rate would: the engine,
    // and the capture, which a prepare ends. Neither allocates at an unchanged rate.
    auto restart = [this]
    {
        engine.restart (engineSettings());
        assist.prepare (getSampleRate());
    };
    // Declared after the denormal scope so its check runs first on every exit.
    kr::OutputGuard::Scope guard (outputGuard, buffer, restart);

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    readHostPosition();
    assist.captureBlock (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples);
    engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, engineSettings(), assistRun.generation());
}

// Only the engine is reset; the capture keeps its state.
void OrvaneProcessor::reset()
{
    engine.reset();
}

// With no factory, such as a processor built without an editor, the host gets no editor.
juce::AudioProcessorEditor* OrvaneProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

// The comparison stores the live settings in the active slot, so the saved state holds the current
// sound.
void OrvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    orvane::writeState (params, comparison(), { editorScale.load (std::memory_order_relaxed) }, destData);
}

// Unreadable data changes nothing. Otherwise the parameters are settled, the slots, program and
// user-preset name are taken under the lock, and the load counter is bumped so View clears its
// history the next time it is accessed.
void OrvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    kr::Comparison loaded;
    const auto view = orvane::readState (params, data, sizeInBytes, loaded);
    if (! view.has_value())
        return;
    // The state's reader skips a parameter whose plain value is unchanged, even one a
    // host left between two legal values.
    parameters.settle();
    editorScale.store (view->editorScale, std::memory_order_relaxed);
    {
        const juce::ScopedLock lock (comparisonLock);
        activeSlot = loaded.active;
        inactiveSlot = loaded.slot (kr::otherSlot (loaded.active));
        program = loaded.program;
        userPreset = loaded.userPreset;
    }
    stateLoads.fetch_add (1);
}

// Out-of-range indexes are ignored. Applying the preset clears the user-preset name, so the label
// falls back to the factory preset.
void OrvaneProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= kr::numFactoryPresets)
        return;
    parameters.apply (kr::settingsOf (kr::factoryPresets[(size_t) index]));
    const juce::ScopedLock lock (comparisonLock);
    program = index;
    userPreset.clear();
}

// Out-of-range indexes get an empty name.
const juce::String OrvaneProcessor::getProgramName (int index)
{
    if (index < 0 || index >= kr::numFactoryPresets)
        return {};
    return kr::factoryPresets[(size_t) index].name;
}

void OrvaneProcessor::loadFactoryPreset (int index)
{
    if (index < 0 || index >= kr::numFactoryPresets)
        return;
    setCurrentProgram (index);
    // Only for a change the host did not make: the VST3 wrapper would otherwise
    // echo the host's own program change back to it.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

kr::AbSlot OrvaneProcessor::abSlot() const
{
    const juce::ScopedLock lock (comparisonLock);
    return activeSlot;
}

// The live settings go into the stored slot, and the stored ones become live. On A with Width 150
// and B stored at 100, after the switch B is active, Width is 100, and the stored slot holds 150.
void OrvaneProcessor::switchAb()
{
    kr::Settings next;
    {
        const juce::ScopedLock lock (comparisonLock);
        next = inactiveSlot;
        inactiveSlot = parameters.settings();
        activeSlot = kr::otherSlot (activeSlot);
    }
    // Outside the lock: the host hears of every change and may call back.
    parameters.apply (next);
}

// Copying from the active slot overwrites the stored slot with the live settings. Copying from the
// other slot makes the live settings equal to it. The active slot never changes.
void OrvaneProcessor::copyAb (kr::AbSlot from)
{
    kr::Settings next;
    {
        const juce::ScopedLock lock (comparisonLock);
        if (from == activeSlot)
        {
            inactiveSlot = parameters.settings();
            return;
        }
        next = inactiveSlot;
    }
    parameters.apply (next);
}

// The active slot is read from the live parameters rather than from stored data.
kr::Comparison OrvaneProcessor::comparison() const
{
    kr::Comparison state;
    const juce::ScopedLock lock (comparisonLock);
    state.active = activeSlot;
    state.slot (activeSlot) = parameters.settings();
    state.slot (kr::otherSlot (activeSlot)) = inactiveSlot;
    state.program = program.load();
    state.userPreset = userPreset;
    return state;
}

// An out-of-range program falls back to 0. Hosts are told of a program change only when the
// program actually differs.
void OrvaneProcessor::restoreComparison (const kr::Comparison& state)
{
    const int restoredProgram = state.program >= 0 && state.program < kr::numFactoryPresets ? state.program : 0;
    {
        const juce::ScopedLock lock (comparisonLock);
        activeSlot = state.active;
        inactiveSlot = state.slot (kr::otherSlot (state.active));
        userPreset = state.userPreset;
    }
    parameters.apply (state.slot (state.active));
    if (program.exchange (restoredProgram) != restoredProgram)
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

// Only stereo in and stereo out are accepted.
bool OrvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

// Only a write of 0.5 or more requests a run; runCycleTick later sets the parameter back to 0.
void OrvaneProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == orvane::ids::assistRun && newValue >= 0.5f)
        assistRun.requestRun();
}

// Names come in preset order, so a name's position is its program index.
juce::StringArray OrvaneProcessor::View::factoryPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : kr::factoryPresets)
        names.add (preset.name);
    return names;
}

// A preset that fails to load returns its error and changes nothing. Otherwise the apply and the
// label are recorded together as one undo step named after the sanitised name.
juce::Result OrvaneProcessor::View::loadUserPreset (const juce::String& name)
{
    kr::Settings settings;
    auto result = processor.userPresets.load (name, settings);
    if (result.wasOk())
    {
        const auto label = kr::UserPresets::sanitiseName (name);
        asStep ("preset " + label, [&]
            {
            processor.parameters.apply (settings);
            labelUserPreset (label, settings); });
    }
    return result;
}

// Saving labels the current setting with the preset's name but records no undo step.
juce::Result OrvaneProcessor::View::saveUserPreset (const juce::String& name)
{
    const auto settings = processor.parameters.settings();
    auto result = processor.userPresets.save (name, settings);
    if (result.wasOk())
        labelUserPreset (kr::UserPresets::sanitiseName (name), settings);
    return result;
}

// The label moves to the new name only if the renamed preset was the current one; its settings are
// reloaded to refresh the comparison cache.
juce::Result OrvaneProcessor::View::renameUserPreset (const juce::String& from, const juce::String& to)
{
    auto result = processor.userPresets.rename (from, to);
    if (result.wasOk() && processor.comparison().userPreset == kr::UserPresets::sanitiseName (from).toStdString())
    {
        kr::Settings settings;
        if (processor.userPresets.load (to, settings).wasOk())
            labelUserPreset (kr::UserPresets::sanitiseName (to), settings);
    }
    return result;
}

// Only the processor's name needs the lock; the cache belongs to this View.
void OrvaneProcessor::View::labelUserPreset (const juce::String& name, const kr::Settings& settings)
{
    {
        const juce::ScopedLock lock (processor.comparisonLock);
        processor.userPreset = name.toStdString();
    }
    cachedPresetName = name.toStdString();
    cachedPresetSettings = settings;
}

// Out-of-range indexes are ignored silently, with no undo step recorded.
void OrvaneProcessor::View::loadFactoryPreset (int index)
{
    if (index >= 0 && index < kr::numFactoryPresets)
        asStep (juce::String ("preset ") + kr::factoryPresets[(size_t) index].name, [&]
            { processor.loadFactoryPreset (index); });
}

void OrvaneProcessor::View::switchAb()
{
    asStep ("A/B switch", [&]
        { processor.switchAb(); });
}

void OrvaneProcessor::View::copyAb (kr::AbSlot from)
{
    const auto name = from == kr::AbSlot::a ? "copy A to B" : "copy B to A";
    asStep (name, [&]
        { processor.copyAb (from); });
}

// The comparison is captured before and after the change, so one undo step covers every parameter
// the change moved, along with the A/B state.
template<typename Change>
void OrvaneProcessor::View::asStep (const juce::String& name, Change&& change)
{
    const auto before = processor.comparison();
    change();
    history().record (name.toStdString(), before, processor.comparison());
}

// The counter comparison clears the history once, however many loads have happened since the last
// access.
kr::EditHistory& OrvaneProcessor::View::history()
{
    // A project or preset the host restored is a new start: the steps before it
    // would carry values of another setting.
    if (const int loads = processor.stateLoads.load(); loads != historyOfStateLoad)
    {
        historyOfStateLoad = loads;
        edits.clear();
    }
    return edits;
}

void OrvaneProcessor::View::recordEdit (const juce::String& name, const kr::Comparison& before, const kr::Comparison& after)
{
    history().record (name.toStdString(), before, after);
}

// The history gets the current comparison and returns the one to restore; false means nothing to
// undo.
bool OrvaneProcessor::View::undo()
{
    const auto target = history().undo (processor.comparison());
    if (target.has_value())
        processor.restoreComparison (*target);
    return target.has_value();
}

bool OrvaneProcessor::View::redo()
{
    const auto target = history().redo (processor.comparison());
    if (target.has_value())
        processor.restoreComparison (*target);
    return target.has_value();
}

kr::ViewModel::HistoryStatus OrvaneProcessor::View::historyStatus()
{
    auto& h = history();
    return { juce::String (h.undoName()), juce::String (h.redoName()) };
}

// When a factory preset's label shows as modified, other presets are checked too: if the live
// setting equals preset X exactly, X's name is shown unmodified.
kr::ViewModel::PresetLabel OrvaneProcessor::View::presetLabel()
{
    const auto now = processor.comparison();
    const auto& live = now.slot (now.active);
    const auto label = labelOf (now);
    if (! label.modified)
        return label;
    // A setting that is a factory preset's exactly (the other A/B slot, say) is
    // named after it rather than shown as a changed one.
    for (const auto& preset : kr::factoryPresets)
        if (kr::sameSetting (live, kr::settingsOf (preset)))
            return { preset.name, false, false };
    return label;
}

// With no user preset, the program is clamped into the preset range. A user preset's file is read
// only when its name differs from the cached one, and a failed read leaves nothing to compare
// with, so the label shows as modified.
kr::ViewModel::PresetLabel OrvaneProcessor::View::labelOf (const kr::Comparison& now)
{
    const auto& live = now.slot (now.active);
    if (now.userPreset.empty())
    {
        const auto& preset = kr::factoryPresets[(size_t) std::clamp (now.program, 0, kr::numFactoryPresets - 1)];
        return { preset.name, false, ! kr::sameSetting (live, kr::settingsOf (preset)) };
    }
    if (cachedPresetName != now.userPreset)
    {
        // A preset file that is gone or broken has nothing to compare with.
        cachedPresetName = now.userPreset;
        kr::Settings settings;
        cachedPresetSettings.reset();
        if (processor.userPresets.load (juce::String (now.userPreset), settings).wasOk())
            cachedPresetSettings = settings;
    }
    const bool same = cachedPresetSettings.has_value() && kr::sameSetting (live, *cachedPresetSettings);
    return { juce::String (now.userPreset), true, ! same };
}

// A scale that usableScale rejects leaves the stored scale unchanged.
void OrvaneProcessor::View::setEditorScale (double scale)
{
    if (const auto usable = kr::editor_size::usableScale (scale))
        processor.editorScale.store (*usable, std::memory_order_relaxed);
}

kr::ViewModel::AssistStatus OrvaneProcessor::View::assistStatus() const
{
    const auto run = processor.assistRun.status();
    return { run.state == kr::AssistRun::State::listening, run.answerCount, run.answerOk, run.answerWidth };
}

// Only an answer marked usable is applied, as one undo step.
void OrvaneProcessor::View::applyAssistAnswer()
{
    if (const auto run = processor.assistRun.status(); run.answerOk)
        asStep ("ASSIST answer", [&]
            { processor.applyAnswer (run.answerWidth); });
}

// Collects each band's published mid and side energies, plus the current centres, Mono Below
// frequency, trims and margin choice index.
kr::AnswerInputs OrvaneProcessor::answerInputs() const
{
    kr::AnswerInputs in;
    for (int b = 0; b < kr::stereo::layout::numBands; ++b)
    {
        in.midEnergy[(size_t) b] = engine.publishedMidEnergy (b);
        in.sideEnergy[(size_t) b] = engine.publishedSideEnergy (b);
    }
    in.centres = parameters.bandCentres();
    in.monoBelowHz = parameters.plain (kr::Param::monoBelow);
    in.trimLow = parameters.plain (kr::Param::trimLow);
    in.trimMid = parameters.plain (kr::Param::trimMid);
    in.trimHigh = parameters.plain (kr::Param::trimHigh);
    in.marginChoice = parameters.plain (kr::Param::assistIntensity);
    return in;
}

void OrvaneProcessor::timerCallback()
{
    runCycleTick();
}

void OrvaneProcessor::runCycleTick()
{
    // A host's request first: "assist_run" goes back to 0 whether or not it started a run.
    if (assistRun.takeRunRequest())
        parameters.assistRun.setValueNotifyingHost (0.0f);

    // The plug-in applies every answer itself: an editor may have no page (no web
    // view), a hidden one, or close at any moment, and none of that may lose it.
    if (assistRun.tick())
        view.applyAssistAnswer();
}

// Each of the three moves gets its own gesture: Width takes the answer, Output goes to 0 dB, and
// Output Match turns on.
void OrvaneProcessor::applyAnswer (double width)
{
    parameters.setWithGesture (kr::Param::width, (float) width);
    parameters.setWithGesture (kr::Param::output, 0.0f);
    parameters.setWithGesture (kr::Param::autoMatch, 1.0f);
}
