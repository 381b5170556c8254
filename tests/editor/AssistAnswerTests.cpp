// ASSIST's answer with the real processor, the plug-in's own editor and a host
// recorder: the plug-in applies it when the run ends, once, whatever the editor does.
#include "ProcessorTestSupport.h"

#include "editor/WebUiEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace test_support;
namespace ids = orvane::ids;

namespace
{
// What a host sees: per parameter, its begins ('b'), values ('v') and ends ('e').
struct Recorder : juce::AudioProcessorListener
{
    explicit Recorder (juce::AudioProcessor& p)
        : proc (p)
    {
        proc.addListener (this);
    }
    ~Recorder() override { proc.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index, 'v'); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index, 'b'); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index, 'e'); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void note (int index, char what)
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[index]))
            traces[p->paramID] += what;
    }
    std::string trace (const char* id) const
    {
        const auto found = traces.find (id);
        return found == traces.end() ? std::string() : found->second;
    }
    juce::AudioProcessor& proc;
    std::map<juce::String, std::string> traces;
};

juce::var event (const char* bind, const juce::var& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    object->setProperty ("value", value);
    return juce::var (object);
}

// The editor the processor opens for a host, on the test's clock.
double* editorClock = nullptr;
juce::AudioProcessorEditor* clockedEditor (OrvaneProcessor& processor)
{
    return new WebUiEditor (processor.viewModel(), processor, []
        { return *editorClock; });
}

// The processor as a host has it, its run cycle and its editor's tick moved by the
// test on one clock.
struct AssistAnswer : ::testing::Test
{
    OrvaneProcessor p { &clockedEditor };
    double now = 1000.0;
    NoiseSource noise;
    juce::AudioBuffer<float> buffer { 2, 480 };
    juce::MidiBuffer midi;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<juce::String> scripts;

    void SetUp() override
    {
        editorClock = &now;
        p.assistRun.setClock ([this]
            { return now; });
        prepare (p, 48000.0, 480);
        // Settings the answer changes: each of its three parameters moves.
        setPlain (p, ids::monoBelow, 20.0f);
        setPlain (p, ids::width, 180.0f);
        setPlain (p, ids::output, -4.0f);
        setPlain (p, ids::autoMatch, 0.0f);
    }
    void TearDown() override { editorClock = nullptr; }

    // The host opens the editor. No display here: it never makes its web view, as
    // with the native notice, and its scripts go nowhere unless the test keeps them;
    // its page never says it is ready unless the test says so.
    WebUiEditor& openEditor (bool keepScripts = true)
    {
        editor.reset();
        editor.reset (p.createEditorIfNeeded());
        EXPECT_EQ (p.getActiveEditor(), editor.get());
        auto& e = dynamic_cast<WebUiEditor&> (*editor);
        e.stopTimer();
        if (keepScripts)
            e.evaluate = [this] (const juce::String& js)
            { scripts.push_back (js); };
        return e;
    }

    // seconds of noise in 10 ms blocks; every 100 ms the run cycle ticks, and an open
    // editor ticks every 50 ms.
    void play (double seconds)
    {
        for (int b = 0, blocks = (int) std::lround (seconds * 100.0); b < blocks; ++b)
        {
            noise.fill (buffer);
            p.processBlock (buffer, midi);
            now += 10.0;
            if (b % 5 == 4 && editor != nullptr)
                dynamic_cast<WebUiEditor&> (*editor).timerCallback();
            if (b % 10 == 9)
                p.runCycleTick();
        }
    }

    // The host's ASSIST switch.
    void hostStartsRun()
    {
        setPlain (p, ids::assistRun, 1.0f);
        p.runCycleTick();
        ASSERT_EQ (p.assistRun.status().state, kr::AssistRun::State::listening);
    }

    void expectAppliedOnce (const Recorder& host)
    {
        ASSERT_TRUE (p.assistRun.status().answerOk);
        EXPECT_EQ (raw (p, ids::width), (float) p.assistRun.status().answerWidth);
        EXPECT_EQ (raw (p, ids::output), 0.0f);
        EXPECT_EQ (raw (p, ids::autoMatch), 1.0f);
        for (const auto* id : { ids::width, ids::output, ids::autoMatch })
            EXPECT_EQ (host.trace (id), "bve") << id << ": one gesture with one value";
        EXPECT_EQ (p.viewModel().historyStatus().undoName, "ASSIST answer");
    }
};
} // namespace

TEST_F (AssistAnswer, IsAppliedOnceWhateverTheEditorDoes)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "no editor", [] {} },
        { "an editor without a page, as with the native notice", [this]
            { openEditor (false); } },
        { "an editor whose page never says it is ready", [this]
            { openEditor(); } },
    };
    for (const auto& [what, open] : cases)
    {
        SCOPED_TRACE (what);
        SetUp();
        open();
        hostStartsRun();
        Recorder host (p);
        play (10.2);
        play (2.0); // and long after: nothing more
        expectAppliedOnce (host);
        editor.reset();
    }
}

TEST_F (AssistAnswer, IsAppliedOnceWhenTheEditorClosesWhileListeningOrJustAfter)
{
    {
        SCOPED_TRACE ("closed while listening");
        openEditor();
        play (1.0);
        dynamic_cast<WebUiEditor&> (*editor).handleEvent (event (orvane::page::event::assistRun, 1));
        Recorder host (p);
        play (3.0);
        editor.reset();
        play (8.0);
        expectAppliedOnce (host);
    }
    {
        SCOPED_TRACE ("closed on the answer, before the editor's next tick, then opened again");
        SetUp();
        openEditor();
        play (1.0);
        hostStartsRun();
        Recorder host (p);
        // Up to the run cycle's tick that ends the run; the editor does not tick again.
        while (p.assistRun.status().state == kr::AssistRun::State::listening)
        {
            noise.fill (buffer);
            p.processBlock (buffer, midi);
            now += 10.0;
            if (p.assist.progress().count >= (int) (p.assistRun.lengths().captureSeconds * 48000.0))
                p.runCycleTick();
        }
        editor.reset();
        openEditor();
        play (2.0);
        expectAppliedOnce (host);
        for (const auto& js : scripts)
            EXPECT_FALSE (js.contains ("assistResult")) << "a new editor does not announce an old answer";
    }
}

TEST_F (AssistAnswer, ACancelWhileListeningAppliesNothing)
{
    auto& e = openEditor();
    play (1.0);
    e.handleEvent (event (orvane::page::event::assistRun, 1));
    play (4.0);
    Recorder host (p);
    e.handleEvent (event (orvane::page::event::assistCancel, 1));
    play (15.0);
    EXPECT_TRUE (host.traces.empty());
    EXPECT_EQ (raw (p, ids::width), 180.0f);
    EXPECT_EQ (p.assistRun.status().answerCount, 0);
    EXPECT_EQ (p.viewModel().historyStatus().undoName, "");
}

TEST_F (AssistAnswer, UndoRestoresTheSettingsBeforeTheAnswer)
{
    auto& e = openEditor();
    hostStartsRun();
    play (10.2);
    ASSERT_TRUE (p.assistRun.status().answerOk);
    ASSERT_NE (raw (p, ids::width), 180.0f);

    e.handleEvent (event (orvane::page::event::undo, 1));
    EXPECT_EQ (raw (p, ids::width), 180.0f);
    EXPECT_EQ (raw (p, ids::output), -4.0f);
    EXPECT_EQ (raw (p, ids::autoMatch), 0.0f);

    // A hand-set OUTPUT after a redone answer still switches the match off: only
    // ASSIST's own write is exempt.
    e.handleEvent (event (orvane::page::event::redo, 1));
    EXPECT_EQ (raw (p, ids::autoMatch), 1.0f);
    e.handleEvent (event (orvane::page::bind::output, -1.0));
    EXPECT_EQ (raw (p, ids::autoMatch), 0.0f);
}
