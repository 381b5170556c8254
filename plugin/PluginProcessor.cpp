#include "plugin/PluginProcessor.h"
#include "plugin/PluginState.h"

OrvaneProcessor::OrvaneProcessor (EditorFactory editorFactory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , params (*this, nullptr, "PARAMS", makeLayout())
    , assistRun (assist, [this]
          { return answerInputs(); })
    , makeEditor (editorFactory)
{
    namespace id = orvane::ids;
    auto rawOf = [this] (const char* paramId)
    { return params.getRawParameterValue (paramId); };
    raw = { rawOf (id::width), rawOf (id::trimLow), rawOf (id::trimMid), rawOf (id::trimHigh),
        rawOf (id::monoBelow), rawOf (id::output), rawOf (id::safe), rawOf (id::autoMatch),
        rawOf (id::audition), rawOf (id::assistIntensity), rawOf (id::tuneOn), rawOf (id::tuneKey),
        rawOf (id::pitch) };

    params.addParameterListener (orvane::ids::assistRun, this);
    startTimer (100);
}

OrvaneProcessor::~OrvaneProcessor()
{
    stopTimer();
    params.removeParameterListener (orvane::ids::assistRun, this);
}

kr::stereo::EngineParams OrvaneProcessor::readParams() const
{
    // A host can write NaN into a parameter; the engine then gets the fresh value
    // instead of silencing every block through the output guard.
    auto load = [] (const std::atomic<float>* v, float fresh)
    {
        const float x = v->load (std::memory_order_relaxed);
        return std::isfinite (x) ? x : fresh;
    };
    kr::stereo::EngineParams p;
    p.width = load (raw.width, 100.0f);
    p.trimLow = load (raw.trimLow, 0.0f);
    p.trimMid = load (raw.trimMid, 0.0f);
    p.trimHigh = load (raw.trimHigh, 0.0f);
    p.monoBelow = load (raw.monoBelow, 120.0f);
    p.outputDb = load (raw.output, 0.0f);
    p.safe = load (raw.safe, 1.0f) >= 0.5f;
    p.autoMatch = load (raw.autoMatch, 1.0f) >= 0.5f;
    p.audition = (int) juce::jlimit (0.0f, 2.0f, load (raw.audition, 0.0f));
    p.assistActive = assistRun.active();
    p.centres = bandCentres();
    return p;
}

std::array<double, 10> OrvaneProcessor::bandCentres() const
{
    return kr::stereo::computeBandCentres (raw.tuneOn->load (std::memory_order_relaxed),
        raw.tuneKey->load (std::memory_order_relaxed),
        raw.pitch->load (std::memory_order_relaxed));
}

void OrvaneProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate, readParams());
    assist.prepare (sampleRate);
    setLatencySamples (0);
}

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

void OrvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // A blown-up block restarts what a prepare at the unchanged rate would: the engine,
    // and the capture, which a prepare ends. Neither allocates at an unchanged rate.
    auto restart = [this]
    {
        engine.restart (readParams());
        assist.prepare (getSampleRate());
    };
    // Declared after the denormal scope so its check runs first on every exit.
    kr::OutputGuard::Scope guard (outputGuard, buffer, restart);

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    readHostPosition();
    assist.captureBlock (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples);
    engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, readParams(), assistRun.generation());
}

void OrvaneProcessor::reset()
{
    engine.reset();
}

juce::AudioProcessorEditor* OrvaneProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

void OrvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    orvane::writeState (params, destData);
}

void OrvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    orvane::readState (params, data, sizeInBytes);
}

bool OrvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void OrvaneProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == orvane::ids::assistRun && newValue >= 0.5f)
        assistRun.requestRun();
}

kr::ViewModel::AssistStatus OrvaneProcessor::View::assistStatus() const
{
    const auto run = processor.assistRun.status();
    return { run.state == kr::AssistRun::State::listening, run.answerCount, run.answerOk, run.answerWidth };
}

kr::AnswerInputs OrvaneProcessor::answerInputs() const
{
    kr::AnswerInputs in;
    for (int b = 0; b < 10; ++b)
    {
        in.midEnergy[(size_t) b] = engine.publishedMidEnergy (b);
        in.sideEnergy[(size_t) b] = engine.publishedSideEnergy (b);
    }
    in.centres = bandCentres();
    in.monoBelowHz = raw.monoBelow->load (std::memory_order_relaxed);
    in.trimLow = raw.trimLow->load (std::memory_order_relaxed);
    in.trimMid = raw.trimMid->load (std::memory_order_relaxed);
    in.trimHigh = raw.trimHigh->load (std::memory_order_relaxed);
    in.marginChoice = raw.assistIntensity->load (std::memory_order_relaxed);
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
        if (auto* run = params.getParameter (orvane::ids::assistRun))
            run->setValueNotifyingHost (0.0f);

    // With an editor open, its page applies the answer.
    if (assistRun.tick() && getActiveEditor() == nullptr)
        applyAnswer (assistRun.status().answerWidth);
}

void OrvaneProcessor::applyAnswer (double width)
{
    auto apply = [this] (const char* paramId, float plain)
    {
        if (auto* param = params.getParameter (paramId))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
            param->endChangeGesture();
        }
    };
    apply (orvane::ids::width, (float) width);
    apply (orvane::ids::output, 0.0f);
    apply (orvane::ids::autoMatch, 1.0f);
}
