/*
 * Drives the processor's ASSIST run cycle by hand and checks the whole life of a run. It covers
 * how capture and time-out lengths follow host tempo, how the host trigger starts one run and
 * resets, and what silence, time-outs, full-scale input, cancels and returnToIdle leave behind. It
 * also checks how an answer reaches the parameters as host gestures and as one undo step. The
 * RunCycle fixture injects a clock through setClock and attaches a FakePlayHead. Its play helper
 * feeds 10 ms blocks and calls runCycleTick every tenth block, so processing and the clock advance
 * together as they would in a host.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace test_support;
namespace id = orvane::ids;

namespace
{
// These are the exact stderr lines expected for each outcome, and tests compare the whole captured
// text against them, so any change of wording must be made here as well.
const std::string noSignalLine = "KESTRIMA ASSIST [Orv1]: no answer (no signal)\n";
const std::string timedOutLine = "KESTRIMA ASSIST [Orv1]: no answer (timed out)\n";
const std::string fullScaleLine = "KESTRIMA ASSIST [Orv1]: input reached full scale during the capture \xE2\x80\x94 answer kept\n";

// Records what a host sees: gestures and value changes, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    // Each callback adds one entry of the form "<kind> <paramID>", so a test can compare the whole
    // ordered sequence against a list.
    std::vector<std::string> events;
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        events.push_back ("value " + name (p, index));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        events.push_back ("begin " + name (p, index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        events.push_back ("end " + name (p, index));
    }
    // Changes that are not parameter changes are ignored, so events holds only gestures and
    // values.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    static std::string name (juce::AudioProcessor* p, int index)
    {
        // This relies on every parameter of the processor being a RangedAudioParameter, because
        // the cast result is used directly.
        return dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index])->paramID.toStdString();
    }
};

// A processor whose run-cycle clock the test moves by hand.
struct RunCycle : ::testing::Test
{
    OrvaneProcessor p;
    FakePlayHead head;
    // The fake clock is in milliseconds: play adds 10 per block, so 100 blocks make one second.
    double now = 1000.0;
    // Two channels of 480 samples are 10 ms at the 48 kHz used in SetUp, which matches the 10.0
    // that play adds to now per block.
    juce::AudioBuffer<float> buffer { 2, 480 };
    juce::MidiBuffer midi;
    NoiseSource noise;

    void SetUp() override
    {
        // The run cycle reads time only through this lambda, so it sees now exactly as the test
        // moves it.
        p.assistRun.setClock ([this]
            { return now; });
        p.setPlayHead (&head);
        prepare (p, 48000.0, 480);
    }
    // Members are destroyed in reverse order, so head goes before p; detaching the play head here
    // keeps p from holding a pointer to a destroyed play head.
    void TearDown() override { p.setPlayHead (nullptr); }

    // Plays `seconds` of audio from `source` in 10 ms blocks, ticking the run cycle every 100 ms.
    template<class Source>
    void play (double seconds, Source&& source)
    {
        // Seconds are rounded to a whole number of 10 ms blocks: 10.2 s gives 1020 blocks and 9.9
        // s gives 990.
        const int blocks = (int) std::lround (seconds * 100.0);
        for (int b = 0; b < blocks; ++b)
        {
            source (buffer);
            p.processBlock (buffer, midi);
            now += 10.0;
            // A tick comes after every tenth block, that is every 100 ms. It runs after the clock
            // has moved, so the run cycle sees the time at the end of that block.
            if (b % 10 == 9)
                p.runCycleTick();
        }
    }
    void playNoise (double seconds)
    {
        play (seconds, [this] (auto& buf)
            { noise.fill (buf); });
    }
    void playSilence (double seconds)
    {
        play (seconds, [] (auto& buf)
            { buf.clear(); });
    }
};
} // namespace

TEST_F (RunCycle, CaptureLengthFollowsHostTempo)
{
    struct Case
    {
        std::optional<double> bpm;
        double capture, timeout;
    };
    // Each case gives a tempo with the expected capture and time-out seconds. No tempo or 1 BPM
    // gives 10 and 16, 120 BPM gives 12 and 16, 240 BPM gives 8 and 16, and 480 BPM gives 4 and 8.
    const Case cases[] = { { std::nullopt, 10, 16 }, { 1.0, 10, 16 }, { 120.0, 12, 16 }, { 240.0, 8, 16 }, { 480.0, 4, 8 } };
    for (const auto& c : cases)
    {
        // A fresh processor per case makes sure the tempo is read from this case's first block
        // alone.
        OrvaneProcessor fresh;
        prepare (fresh);
        head.bpm = c.bpm;
        fresh.setPlayHead (&head);
        fresh.processBlock (buffer, midi); // the block start reads the host position
        fresh.assistRun.startAssist();
        // The tempo is streamed into the failure message, with 0 standing for no tempo.
        EXPECT_EQ (fresh.assistRun.lengths().captureSeconds, c.capture) << (c.bpm ? *c.bpm : 0.0);
        EXPECT_EQ (fresh.assistRun.lengths().timeoutSeconds, c.timeout) << (c.bpm ? *c.bpm : 0.0);
        fresh.setPlayHead (nullptr);
    }
}

TEST_F (RunCycle, HostRequestStartsOneRunAndResetsTheTrigger)
{
    // A host presses the one-shot trigger by setting it to 1; the next tick must start listening
    // and set the trigger back to 0.
    p.params.getParameter (id::assistRun)->setValueNotifyingHost (1.0f);
    p.runCycleTick();
    EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::listening);
    EXPECT_EQ (raw (p, id::assistRun), 0.0f);
    // The generation identifies a run, so an unchanged value after later pulses proves the run was
    // not restarted.
    const int generation = p.assistRun.generation().load();

    // Pulses during the run neither restart it nor stay on.
    playNoise (2.0);
    const int capturedSoFar = p.assist.progress().count;
    p.params.getParameter (id::assistRun)->setValueNotifyingHost (1.0f);
    p.params.getParameter (id::assistRun)->setValueNotifyingHost (1.0f);
    p.runCycleTick();
    EXPECT_EQ (p.assistRun.generation().load(), generation);
    EXPECT_EQ (raw (p, id::assistRun), 0.0f);
    // GE rather than EQ: the capture may have grown since, but the pulses must not have reset it.
    EXPECT_GE (p.assist.progress().count, capturedSoFar);
    EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::listening);
}

TEST_F (RunCycle, SilenceEndsWithNoSignalAndChangesNothing)
{
    // Width starts at a value other than the default, so finding 150 afterwards shows the failed
    // run wrote nothing.
    setPlain (p, id::width, 150.0f);
    CaptureStderr err;
    p.assistRun.startAssist();
    // 10.2 s gives 1020 blocks and 102 ticks, a little past a 10 s capture, so the run has ended
    // by the last tick.
    playSilence (10.2);
    EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::idle);
    EXPECT_EQ (p.assistRun.status().answerCount, 1);
    EXPECT_FALSE (p.assistRun.status().answerOk);
    EXPECT_EQ (p.assistRun.status().answerWidth, 0.0);
    EXPECT_STREQ (p.assistRun.status().failure, "no signal");
    EXPECT_EQ (err.str(), noSignalLine);
    EXPECT_EQ (raw (p, id::width), 150.0f);
    EXPECT_FALSE (p.assistRun.active());
}

TEST_F (RunCycle, TimeOutWithoutAudioDependsOnTheLastTransportState)
{
    for (bool playing : { true, false })
    {
        // The play head reports its transport in one block only. With no audio afterwards, the run
        // can end only through the 16 s time-out, judged as no signal if the transport was last
        // playing and as timed out if it was stopped.
        head.playing = playing;
        p.processBlock (buffer, midi); // the host reports its transport once, then stops calling
        CaptureStderr err;
        const int before = p.assistRun.status().answerCount;
        p.assistRun.startAssist();
        // After 15.9 s the run is just inside the 16 s time-out; adding 0.2 s takes it to 16.1 s,
        // past the time-out.
        now += 15900.0;
        p.runCycleTick();
        EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::listening) << "still inside the 16 s time-out";
        now += 200.0;
        p.runCycleTick();
        EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::idle);
        EXPECT_EQ (p.assistRun.status().answerCount, before + 1);
        EXPECT_FALSE (p.assist.capturing.load());
        EXPECT_STREQ (p.assistRun.status().failure, playing ? "no signal" : "timed out");
        EXPECT_EQ (err.str(), playing ? noSignalLine : timedOutLine);
    }
}

// The run cycle applies every answer as one undo step, with no editor open too; undo
// restores what the answer changed, redo applies it again.
TEST_F (RunCycle, AnAnswerIsOneUndoStep)
{
    auto& view = p.viewModel();
    // The starting values differ from what an answer sets (width 90, output -4, auto match off),
    // so undo can be seen to bring each one back.
    setPlain (p, id::width, 90.0f);
    setPlain (p, id::output, -4.0f);
    setPlain (p, id::autoMatch, 0.0f);
    p.assistRun.startAssist();
    playNoise (10.2);
    ASSERT_TRUE (p.assistRun.status().answerOk);
    // The answer is recorded under this name, and the single undo that follows must restore all
    // three values, which shows they form one step.
    EXPECT_EQ (view.historyStatus().undoName, "ASSIST answer");
    ASSERT_TRUE (view.undo());
    EXPECT_EQ (raw (p, id::width), 90.0f);
    EXPECT_EQ (raw (p, id::output), -4.0f);
    EXPECT_EQ (raw (p, id::autoMatch), 0.0f);
    ASSERT_TRUE (view.redo());
    EXPECT_EQ (raw (p, id::width), (float) p.assistRun.status().answerWidth);
    EXPECT_EQ (raw (p, id::autoMatch), 1.0f);

    // A run without an answer is no step.
    p.assistRun.startAssist();
    playSilence (10.2);
    EXPECT_FALSE (p.assistRun.status().answerOk);
    EXPECT_EQ (view.historyStatus().undoName, "ASSIST answer");
    EXPECT_EQ (view.historyStatus().redoName, "");
}

TEST_F (RunCycle, AnswerIsAppliedWithThreeGesturesWhenNoEditorIsOpen)
{
    setPlain (p, id::monoBelow, 20.0f);
    setPlain (p, id::output, -4.0f);
    setPlain (p, id::autoMatch, 0.0f);
    HostRecorder host;
    CaptureStderr err;
    p.assistRun.startAssist();
    // 9.9 s keeps the run listening, so the listener added next sees only the changes the answer
    // makes, not the setup.
    playNoise (9.9);
    EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::listening);
    p.addListener (&host);
    // 0.3 s more (30 blocks and 3 ticks) crosses the end of the capture, and the answer is applied
    // with the listener attached.
    playNoise (0.3);
    p.removeListener (&host);

    EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::idle);
    ASSERT_TRUE (p.assistRun.status().answerOk);
    EXPECT_EQ (p.assistRun.status().failure, nullptr);
    EXPECT_EQ (err.str(), "");
    // Each parameter gets its own begin, value and end, in the order width, output, auto_match;
    // the answer sets output to 0 and turns auto_match on.
    const std::vector<std::string> expected = { "begin width", "value width", "end width",
        "begin output", "value output", "end output",
        "begin auto_match", "value auto_match", "end auto_match" };
    EXPECT_EQ (host.events, expected);
    EXPECT_EQ (raw (p, id::width), (float) p.assistRun.status().answerWidth);
    EXPECT_EQ (raw (p, id::output), 0.0f);
    EXPECT_EQ (raw (p, id::autoMatch), 1.0f);
}

// Noise with equal mid and side energy in every band: the answer law gives
// 100 * sqrt((1 - m) / (1 + m)) for margin m, which is 85.97 at MODERATE.
TEST_F (RunCycle, EndToEndProposalMatchesTheLawForKnownBandRatios)
{
    setPlain (p, id::monoBelow, 20.0f);
    struct Case
    {
        float margin;
        float sideGain;
        double expected;
    };
    // Each case gives the assist_intensity margin, the noise's side gain and the expected width.
    const Case cases[] = { { 1.0f, 1.0f, 85.97 }, { 0.0f, 0.5f, 2.0 * 73.38 }, { 2.0f, 2.0f, 50.0 } };
    for (const auto& c : cases)
    {
        setPlain (p, id::assistIntensity, c.margin);
        noise.sideGain = c.sideGain;
        p.assistRun.startAssist();
        playNoise (10.2);
        ASSERT_TRUE (p.assistRun.status().answerOk);
        // A tolerance of 4 leaves room between the measured band energies and the exact law.
        EXPECT_NEAR (p.assistRun.status().answerWidth, c.expected, 4.0) << "margin " << c.margin << " side gain " << c.sideGain;
        EXPECT_EQ (p.assistRun.status().answerWidth, p.assistRun.computeAnswer().width) << "the answer comes from the published energies";
    }
}

TEST_F (RunCycle, FullScaleInputLogsAndStillAnswers)
{
    CaptureStderr err;
    setPlain (p, id::monoBelow, 20.0f);
    p.assistRun.startAssist();
    play (10.2, [this] (auto& buf)
        {
        noise.fill (buf);
        // One sample in each block is forced to 1.0 on channel 0. The answer must still be given,
        // with a single log line and a stored peak of 1.
        buf.setSample (0, 7, 1.0f); });
    EXPECT_TRUE (p.assistRun.status().answerOk);
    EXPECT_EQ (err.str(), fullScaleLine);
    EXPECT_EQ (p.assist.progress().peak, 1.0f);
}

TEST_F (RunCycle, SecondRunClearsTheBandEnergiesAndTheGovernorLetsGoDuringARun)
{
    setPlain (p, id::width, 220.0f);
    noise.sideGain = 2.0f; // wide: SAFE holds bands
    playNoise (0.5);
    // A band counts as held when its bandHeld value is below 0.99; at width 220 with wide noise,
    // at least one band should be held.
    bool anyHeld = false;
    for (auto& held : p.engine.meters.bandHeld)
        anyHeld = anyHeld || held.load() < 0.99f;
    EXPECT_TRUE (anyHeld);

    p.assistRun.startAssist();
    playNoise (1.0);
    // While ASSIST listens, every band's value must be above 0.99, meaning the governor has let
    // go.
    for (auto& held : p.engine.meters.bandHeld)
        EXPECT_GT (held.load(), 0.99f) << "no band is held while ASSIST listens";
    // Band 6's side energy after one second of the first run is the reference for the restart
    // check.
    const double firstRunSide = p.engine.publishedSideEnergy (6);
    ASSERT_GT (firstRunSide, 0.0);

    p.assistRun.startAssist(); // restart while listening
    playNoise (0.1);
    // Within 0.1 s of the restart, the energy must fall below half the first run's value, which
    // holds only if the accumulated energies were cleared.
    EXPECT_LT (p.engine.publishedSideEnergy (6), firstRunSide * 0.5) << "energies restart with the new generation";
}

// The command line asks for every margin's answer without touching "assist_intensity";
// each must be the answer the run cycle gives with that margin chosen.
TEST_F (RunCycle, AnswerForAMarginIsTheAnswerWithThatMarginChosen)
{
    setPlain (p, id::monoBelow, 20.0f);
    setPlain (p, id::assistIntensity, 1.0f);
    p.assistRun.startAssist();
    playNoise (10.2);
    ASSERT_TRUE (p.assistRun.status().answerOk);

    std::array<float, 3> widths {};
    for (int margin = 0; margin < 3; ++margin)
    {
        // The answer is computed with this margin chosen. The parameter is then moved to the next
        // margin (0 to 1, 1 to 2, 2 to 0) before answerFor is called, so answerFor cannot simply
        // be reading the parameter.
        setPlain (p, id::assistIntensity, (float) margin);
        const auto chosen = p.assistRun.computeAnswer();
        setPlain (p, id::assistIntensity, (float) ((margin + 1) % 3));
        const auto asked = p.assistRun.answerFor (margin);
        EXPECT_EQ (asked.status, kr::AssistEngine::answered) << margin;
        EXPECT_EQ (asked.width, chosen.width) << margin;
        EXPECT_EQ (raw (p, id::assistIntensity), (float) ((margin + 1) % 3)) << "asking moves no parameter";
        widths[(size_t) margin] = asked.width;
    }
    // MILD keeps the most margin, AGGRESSIVE the least: the margin really is the one asked for.
    EXPECT_LT (widths[0], widths[1]);
    EXPECT_LT (widths[1], widths[2]);
}

TEST_F (RunCycle, CancelFromAnyStateLeavesNoRunAndNoOutcome)
{
    // All entries act on the same processor in turn, so each state is reached from whatever the
    // entries before it left.
    const std::pair<const char*, std::function<void()>> states[] = {
        { "fresh", [] {} },
        { "just started", [this]
            { p.assistRun.startAssist(); } },
        { "listening for a while", [this]
            {
            p.assistRun.startAssist();
            playNoise (3.0); } },
        { "after an outcome", [this]
            {
            p.assistRun.startAssist();
            playSilence (10.2); } },
        { "already cancelled", [this]
            {
            p.assistRun.startAssist();
            p.assistRun.cancel(); } },
    };
    for (const auto& [name, reach] : states)
    {
        SCOPED_TRACE (name);
        reach();
        // The outcome count and the capture count are taken before the cancel, and nothing may add
        // to either afterwards.
        const int answers = p.assistRun.status().answerCount;
        const int captured = p.assist.progress().count;
        CaptureStderr err;
        p.assistRun.cancel();
        EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::idle);
        EXPECT_FALSE (p.assistRun.active());
        EXPECT_FALSE (p.assist.capturing.load());
        EXPECT_EQ (raw (p, id::assistRun), 0.0f);

        // Nothing is left to finish: no outcome however long the cycle runs on.
        playNoise (0.5);
        // 20 s is past the 16 s time-out, so a run that was still pending would end here and add
        // an outcome.
        now += 20000.0;
        p.runCycleTick();
        EXPECT_EQ (p.assistRun.status().answerCount, answers);
        EXPECT_EQ (p.assist.progress().count, captured) << "the capture took no samples after the cancel";
        EXPECT_EQ (err.str(), "");
    }
}

// The judgement the run cycle and the command line share: full scale is never judged
// silent and still gives the answer law's width, and says so.
TEST_F (RunCycle, FinishedCaptureIsJudgedWithTheFullScaleRule)
{
    setPlain (p, id::monoBelow, 20.0f);
    struct Case
    {
        const char* what;
        float level;
        bool peak;
        int status;
    };
    const Case cases[] = {
        { "noise", 0.1f, false, kr::AssistEngine::answered },
        { "noise reaching full scale", 0.1f, true, kr::AssistEngine::answered },
        { "silence", 0.0f, false, kr::AssistEngine::noSignal },
        { "silence with one full-scale sample", 0.0f, true, kr::AssistEngine::answered },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A level of 0 makes the noise source produce silence.
        noise.level = c.level;
        p.assistRun.startAssist();
        // Two seconds: short of the capture, so the run is still listening when finished here.
        for (int b = 0; b < 200; ++b)
        {
            noise.fill (buffer);
            // A single sample at -1 on channel 1 in block 50 must still count as full scale, even
            // though it is negative.
            if (c.peak && b == 50)
                buffer.setSample (1, 9, -1.0f);
            p.processBlock (buffer, midi);
        }
        CaptureStderr err;
        // No ticks were run, so the run is still listening; finish ends it directly and returns
        // the verdict without writing to stderr.
        const auto verdict = p.assistRun.finish();
        EXPECT_EQ (verdict.result.status, c.status);
        EXPECT_EQ (verdict.fullScale, c.peak);
        // 200 blocks of 480 samples make 96000 samples, exactly 2 s at 48 kHz.
        EXPECT_EQ (verdict.captured, 200 * 480);
        EXPECT_DOUBLE_EQ (verdict.capturedSeconds, 2.0);
        if (c.status == kr::AssistEngine::answered)
        {
            EXPECT_EQ (verdict.result.width, p.assistRun.computeAnswer().width);
        }
        EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::idle);
        EXPECT_FALSE (p.assistRun.active());
        EXPECT_EQ (err.str(), "") << "the log is the run cycle's";
    }
}

TEST_F (RunCycle, ReturnToIdleIsTheRunCycleOfAFreshProcessor)
{
    // One block reads a tempo of 480 and a stopped transport, so runs from now on have a 4 s
    // capture and time-outs are judged as timed out.
    head.bpm = 480.0;
    head.playing = false;
    p.processBlock (buffer, midi);
    p.assistRun.startAssist();
    playSilence (5.0); // one outcome to keep
    // A run, a pending trigger and a detached play head are all left in place for returnToIdle to
    // clear.
    p.assistRun.startAssist();
    p.params.getParameter (id::assistRun)->setValueNotifyingHost (1.0f);
    p.setPlayHead (nullptr);

    // returnToIdle must drop the run, the capture and the pending trigger, while keeping the
    // outcome count.
    p.assistRun.returnToIdle();
    EXPECT_EQ (p.assistRun.status().state, kr::AssistRun::State::idle);
    EXPECT_FALSE (p.assistRun.active());
    EXPECT_FALSE (p.assist.capturing.load());
    EXPECT_EQ (p.assistRun.status().answerCount, 1) << "an open editor has seen the outcome";
    EXPECT_FALSE (p.assistRun.takeRunRequest());

    // No tempo known: a 10 s capture; the transport counts as playing again.
    p.assistRun.startAssist();
    EXPECT_EQ (p.assistRun.lengths().captureSeconds, 10.0);
    now += 16100.0;
    CaptureStderr err;
    p.runCycleTick();
    EXPECT_EQ (err.str(), noSignalLine);
}
