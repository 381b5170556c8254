#include "plugin/PluginProcessor.h"
#include "plugin/PluginState.h"
#include "editor/WebUiEditor.h"

OrvaneProcessor::OrvaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , params (*this, nullptr, "PARAMS", kr::Parameters::makeLayout())
    , parameters (params)
{
    params.addParameterListener (orvane::ids::assistRun, this);
    startTimer (100);
}

OrvaneProcessor::~OrvaneProcessor()
{
    stopTimer();
    params.removeParameterListener (orvane::ids::assistRun, this);
}

kr::stereo::EngineParams OrvaneProcessor::engineSettings() const
{
    auto settings = parameters.snapshot();
    settings.assistActive = assistActive.load (std::memory_order_acquire);
    return settings;
}

void OrvaneProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate, engineSettings());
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
                hostBpm.store (*bpm, std::memory_order_relaxed);
            hostPlaying.store (position->getIsPlaying(), std::memory_order_relaxed);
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
    engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, engineSettings(), runGeneration);
}

void OrvaneProcessor::reset()
{
    engine.reset();
}

juce::AudioProcessorEditor* OrvaneProcessor::createEditor()
{
    return new WebUiEditor (*this);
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
        runRequested.store (true, std::memory_order_release);
}

void OrvaneProcessor::startAssist()
{
    const auto lengths = kr::AssistEngine::lengthsForTempo (hostBpm.load (std::memory_order_relaxed));
    runGeneration.fetch_add (1, std::memory_order_release);
    assistActive.store (true, std::memory_order_release);
    captureSeconds = lengths.captureSeconds;
    timeoutSeconds = lengths.timeoutSeconds;
    assist.resetCapture();
    runStartMs = nowMs();
    runState = runListening;
    assist.capturing.store (true, std::memory_order_release); // last: the count is already reset
}

kr::AssistEngine::Result OrvaneProcessor::computeAnswer() const
{
    kr::AnswerInputs in;
    for (int b = 0; b < 10; ++b)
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
    return kr::answerLaw (in);
}

void OrvaneProcessor::timerCallback()
{
    runCycleTick();
}

void OrvaneProcessor::runCycleTick()
{
    if (runRequested.exchange (false, std::memory_order_acq_rel))
    {
        if (runState != runListening)
            startAssist();
        if (auto* run = params.getParameter (orvane::ids::assistRun))
            run->setValueNotifyingHost (0.0f);
    }

    if (runState != runListening)
        return;

    const int captured = assist.progress().count;
    const double elapsedSeconds = (nowMs() - runStartMs) / 1000.0;
    if (captured < minimumCaptureCount() && elapsedSeconds < timeoutSeconds)
        return;

    auto result = judgeCapture();
    runState = runIdle;

    assistActive.store (false, std::memory_order_release);
    if (result.status == kr::AssistEngine::fullScale)
    {
        kr::logFullScale();
        result = computeAnswer();
    }

    ++answerCount;
    answerOk = result.status == kr::AssistEngine::answered;
    answerWidth = result.width;

    if (! answerOk)
    {
        kr::logNoAnswer (result.status);
        return;
    }

    if (getActiveEditor() == nullptr)
        applyAnswer();
}

kr::AssistEngine::Result OrvaneProcessor::judgeCapture()
{
    // One read for both decisions: the output guard may clear the capture on the
    // audio thread at any moment, and the verdict must be about one capture.
    const auto taken = assist.stop();
    if (taken.count < minimumCaptureCount() && taken.count < (int) assist.sampleRate)
        return { hostPlaying.load (std::memory_order_relaxed) ? kr::AssistEngine::noSignal
                                                              : kr::AssistEngine::timedOut,
            0.0f };
    return assist.judge (taken, [this] (const kr::AssistEngine::Capture&)
        { return computeAnswer(); });
}

void OrvaneProcessor::applyAnswer()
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
    apply (orvane::ids::width, (float) answerWidth);
    apply (orvane::ids::output, 0.0f);
    apply (orvane::ids::autoMatch, 1.0f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaneProcessor();
}
