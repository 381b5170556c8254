#include <gtest/gtest.h>

#include "editor/WebUiEditor.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace ids = orvane::ids;

namespace
{
// What a host sees of the processor's parameters: values and change gestures.
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        char what;
        juce::String id;
        float value;
    }; // 'b'egin, 'v'alue, 'e'nd

    explicit HostRecorder (OrvaneProcessor& p)
        : proc (p)
    {
        proc.addListener (this);
    }
    ~HostRecorder() override { proc.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', idOf (index), value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', idOf (index), 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', idOf (index), 0.0f });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[index]))
            return p->paramID;
        return {};
    }

    // "b", "v", "e" letters for one parameter, in order.
    std::string trace (const juce::String& id) const
    {
        std::string s;
        for (const auto& e : events)
            if (e.id == id)
                s += e.what;
        return s;
    }

    OrvaneProcessor& proc;
    std::vector<Event> events;
};

juce::var event (const juce::String& bind, const juce::var& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    object->setProperty ("value", value);
    return juce::var (object);
}

juce::var eventWithoutValue (const juce::String& bind)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    return juce::var (object);
}

// The processor as the editor sees it, with the real parameters but meters and an
// ASSIST run the test sets: the editor must work from the model alone.
struct FakeModel final : kr::ViewModel
{
    explicit FakeModel (kr::ViewModel& realModel)
        : params (realModel.parameterState())
        , typed (realModel.parameters())
        , real (realModel)
    {
    }

    juce::AudioProcessorValueTreeState& parameterState() override { return params; }
    kr::Parameters& parameters() override { return typed; }
    const kr::stereo::Meters& meters() const override { return fakeMeters; }
    AssistStatus assistStatus() const override { return status; }
    void startAssist() override { status.listening = true; }
    void cancelAssist() override { status.listening = false; }
    double editorScale() const override { return scale; }
    void setEditorScale (double s) override { scale = kr::editor_size::usableScale (s).value_or (scale); }

    // Presets and A/B are the real model's.
    juce::StringArray factoryPresetNames() const override { return real.factoryPresetNames(); }
    int factoryPreset() const override { return real.factoryPreset(); }
    void loadFactoryPreset (int index) override { real.loadFactoryPreset (index); }
    juce::StringArray userPresetNames() const override { return real.userPresetNames(); }
    juce::Result saveUserPreset (const juce::String& name) override { return real.saveUserPreset (name); }
    juce::Result loadUserPreset (const juce::String& name) override { return real.loadUserPreset (name); }
    juce::Result renameUserPreset (const juce::String& from, const juce::String& to) override { return real.renameUserPreset (from, to); }
    juce::Result removeUserPreset (const juce::String& name) override { return real.removeUserPreset (name); }
    kr::AbSlot abSlot() const override { return real.abSlot(); }
    void switchAb() override { real.switchAb(); }
    void copyAb (kr::AbSlot from) override { real.copyAb (from); }
    kr::Comparison comparison() const override { return real.comparison(); }
    PresetLabel presetLabel() override { return real.presetLabel(); }
    void recordEdit (const juce::String& name, const kr::Comparison& before, const kr::Comparison& after) override { real.recordEdit (name, before, after); }
    bool undo() override { return real.undo(); }
    bool redo() override { return real.redo(); }
    HistoryStatus historyStatus() override { return real.historyStatus(); }

    // A finished run, as the model reports it.
    void finish (bool ok, double width)
    {
        status = { false, status.answerCount + 1, ok, width };
    }

    juce::AudioProcessorValueTreeState& params;
    kr::Parameters& typed;
    kr::stereo::Meters fakeMeters;
    AssistStatus status;
    kr::ViewModel& real;
    double scale = kr::editor_size::defaultScale;
};

// The schedule's times as tick numbers at the full rate: tick t runs at t * tickMs.
constexpr int ticksFor (double ms) { return (int) (ms / WebUiEditor::tickMs); }
constexpr int pageRequestTick = ticksFor (WebUiEditor::Schedule::pageRequestMs);
constexpr int lastFullPushTick = ticksFor (WebUiEditor::Schedule::fullPushUntilMs);
constexpr int lastScriptTick = ticksFor (WebUiEditor::Schedule::scriptsUntilMs);
constexpr int lateScriptEveryTicks = ticksFor (WebUiEditor::Schedule::lateScriptEveryMs);
constexpr int quietTicksBeforeIdle = ticksFor (WebUiEditor::Schedule::quietBeforeIdleMs);
constexpr int gestureEndTicks = ticksFor (orvane::ParameterEdits::gestureEndMs);

bool isPush (const juce::String& js) { return js.startsWith ("if(window.KR&&KR.setParam){"); }
bool isMeters (const juce::String& js) { return js.startsWith ("if(window.KR&&KR.setMeters)"); }
bool isSession (const juce::String& js) { return js.startsWith ("if(window.KR&&KR.setSession)"); }

class EditorBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeEditor();
    }

    void makeEditor()
    {
        makeEditor (proc.viewModel());
    }

    void makeEditor (kr::ViewModel& model)
    {
        editor.reset();
        now = 0.0;
        editor = std::make_unique<WebUiEditor> (model, proc, [this]
            { return now; });
        // Only the test moves the tick.
        editor->stopTimer();
        editor->evaluate = [this] (const juce::String& js)
        { evaluated.push_back ({ editor->getTicks(), js }); };
        editor->openUrl = [this] (const juce::URL& url)
        { opened.push_back (url.toString (true)); };
        editor->openFile = [this] (const juce::File& file)
        { opened.push_back (file.getFullPathName()); };
    }

    // A tick, and the clock moves on by the tick's length.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            editor->timerCallback();
            now += stepMs;
        }
    }

    // Runs ticks until the editor has run `t` ticks (the next tick is number t).
    void tickTo (int t)
    {
        while (editor->getTicks() < t)
            tick();
    }

    std::vector<juce::String> scriptsOfTick (int t) const
    {
        std::vector<juce::String> out;
        for (const auto& [at, js] : evaluated)
            if (at == t)
                out.push_back (js);
        return out;
    }

    std::vector<juce::String> pushesAfter (size_t from) const
    {
        std::vector<juce::String> out;
        for (size_t i = from; i < evaluated.size(); ++i)
            if (isPush (evaluated[i].second))
                out.push_back (evaluated[i].second);
        return out;
    }

    float plain (const char* id) const { return proc.params.getRawParameterValue (id)->load(); }

    void hostSets (const char* id, float plainValue)
    {
        auto* param = proc.params.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    OrvaneProcessor proc;
    FakeModel fake { proc.viewModel() };
    // The editor's clock, and how far a tick moves it.
    double now = 0.0;
    int stepMs = WebUiEditor::tickMs;
    std::unique_ptr<WebUiEditor> editor;
    std::vector<std::pair<int, juce::String>> evaluated;
    std::vector<juce::String> opened;
};
} // namespace

TEST_F (EditorBridge, OpensAtTheStoredShareOfTheDesignSizeTimesTheDesktopsScale)
{
    namespace size = kr::editor_size;
    const auto unit = editor->getUnitScale();
    ASSERT_GE (unit, 1.0) << "no display here: only the environment can ask for more";
    const auto px = [unit] (int design, double share)
    { return juce::roundToInt (design * share * unit); };

    EXPECT_EQ (editor->getWidth(), px (size::designWidth, 1.0));
    EXPECT_EQ (editor->getHeight(), px (size::designHeight, 1.0));
    EXPECT_TRUE (editor->isResizable());
    // No display here: the web view is made only once the editor is on screen.
    EXPECT_EQ (editor->getBrowser(), nullptr);

    // A state that brought another size, with the editor open and again at opening.
    fake.scale = 1.5;
    makeEditor (fake);
    EXPECT_EQ (editor->getWidth(), px (size::designWidth, 1.5));
    EXPECT_EQ (editor->getHeight(), px (size::designHeight, 1.5));
    fake.scale = 0.75;
    editor->followStoredSize();
    EXPECT_EQ (editor->getWidth(), px (size::designWidth, 0.75));
    EXPECT_EQ (editor->getHeight(), px (size::designHeight, 0.75));
    EXPECT_DOUBLE_EQ (fake.scale, 0.75) << "applying the stored size must not store another";
}

TEST_F (EditorBridge, AHostResizeKeepsTheAspectAndTheLimitsAndIsStored)
{
    namespace size = kr::editor_size;
    makeEditor (fake);
    const auto unit = editor->getUnitScale();
    const auto px = [unit] (int design, double share)
    { return juce::roundToInt (design * share * unit); };

    struct Case
    {
        const char* what;
        juce::Rectangle<int> asked;
        double share;
    };
    const Case cases[] = {
        { "larger", { px (size::designWidth, 1.25), px (size::designHeight, 1.25) }, 1.25 },
        { "past the largest", { px (size::designWidth, 3.0), px (size::designHeight, 3.0) }, size::maxScale },
        { "below the smallest", { px (size::designWidth, 0.5), px (size::designHeight, 0.5) }, size::minScale },
        { "wider than the design", { px (size::designWidth, 1.5), px (size::designHeight, 1.0) }, -1.0 },
    };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);
        const auto w = editor->getWidth(), h = editor->getHeight();
        EXPECT_NEAR ((double) w / h, (double) size::designWidth / size::designHeight, 0.005) << c.what;
        if (c.share > 0.0)
        {
            EXPECT_NEAR (w, px (size::designWidth, c.share), 1) << c.what;
            EXPECT_NEAR (fake.scale, c.share, 0.002) << c.what;
        }
        EXPECT_NEAR (fake.scale, w / (size::designWidth * unit), 1e-9) << c.what << ": the shown size is the stored one";
    }
}

TEST_F (EditorBridge, AHostScaleReplacesTheDesktopsScale)
{
    namespace size = kr::editor_size;
    fake.scale = 1.25;
    makeEditor (fake);
    editor->setScaleFactor (2.0f);
    EXPECT_DOUBLE_EQ (editor->getUnitScale(), 1.0);
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (size::designWidth * 1.25));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (size::designHeight * 1.25));
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_DOUBLE_EQ (fake.scale, 1.25);
}

TEST_F (EditorBridge, StartupSchedule)
{
    constexpr int first = pageRequestTick + 1;
    constexpr int readyAt = first + 4;
    constexpr int end = lastScriptTick + 21;
    tickTo (first);
    EXPECT_TRUE (evaluated.empty()) << "nothing may reach the page before its request";

    // A page that is ready early, as on a quiet machine: the schedule is as it always was,
    // plus one answer to the ready event on the tick after it.
    tickTo (readyAt);
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tickTo (end);
    const auto push = scriptsOfTick (first).back();
    const auto scriptsFirst = scriptsOfTick (first);
    ASSERT_EQ (scriptsFirst.size(), 5u);
    EXPECT_TRUE (isMeters (scriptsFirst[0]));
    EXPECT_TRUE (isSession (scriptsFirst[1]));
    EXPECT_EQ (scriptsFirst[2], juce::String (orvane::page::bridgeScript));
    EXPECT_EQ (scriptsFirst[3], juce::String (orvane::page::embedFixScript));
    EXPECT_EQ (scriptsFirst[4],
        "if(window.KR&&KR.setParam){KR.setParam('tune.on',true);KR.setParam('tune.key',10);KR.setParam('pitch',440);"
        "KR.setParam('width',100);KR.setParam('trim.low',0);KR.setParam('trim.mid',0);KR.setParam('trim.high',0);"
        "KR.setParam('mono.below',120);KR.setParam('safe',true);KR.setParam('audition',\"OFF\");"
        "KR.setParam('output',0.0);KR.setParam('output.match',true);KR.setParam('assist.intensity',\"MODERATE\");}");

    int fullPushes = 0, bridges = 0, fixes = 0;
    for (int t = first; t < end; ++t)
    {
        SCOPED_TRACE (t);
        const auto scripts = scriptsOfTick (t);
        // The meters and the session do not change here: they go on the first tick,
        // and again on the tick after the answer to the ready page, which may have
        // reloaded.
        const bool meters = t == first || t == readyAt + 1;
        if (meters)
        {
            ASSERT_FALSE (scripts.empty());
            EXPECT_TRUE (isMeters (scripts[0])) << "meters come first";
            EXPECT_TRUE (isSession (scripts[1])) << "the session next";
        }
        for (const auto& js : scripts)
        {
            if (isPush (js))
            {
                EXPECT_LE (t, lastFullPushTick);
                EXPECT_EQ (js, push);
                ++fullPushes;
            }
            bridges += js == orvane::page::bridgeScript ? 1 : 0;
            fixes += js == orvane::page::embedFixScript ? 1 : 0;
        }
        const size_t answer = t == readyAt ? 3u : 0u;
        const size_t scheduled = t <= lastFullPushTick ? 3u : (t <= lastScriptTick ? 2u : 0u);
        EXPECT_EQ (scripts.size(), (meters ? 2u : 0u) + answer + scheduled);
    }
    EXPECT_EQ (fullPushes, lastFullPushTick - first + 2);
    EXPECT_EQ (bridges, lastScriptTick - first + 2);
    EXPECT_EQ (fixes, bridges);
}

// The schedule runs on the editor's clock: a tick of 100 ms (the idle one) moves
// none of its times.
TEST (EditorSchedule, KeepsItsTimesAtATickOf50Or100Ms)
{
    struct Times
    {
        double request = -1, lastFullPush = -1, lastStartUpScript = -1;
        std::vector<double> lateScripts;
        double gestureEnd = -1, idle = -1;
    };
    // Each run on a processor of its own, so that the first run's undo step does not
    // make the second's look unchanged to the header.
    const auto run = [] (int ms)
    {
        OrvaneProcessor processor;
        double now = 0.0;
        auto editor = std::make_unique<WebUiEditor> (processor.viewModel(), processor, [&]
            { return now; });
        editor->stopTimer();
        Times times;
        editor->evaluate = [&] (const juce::String& js)
        {
            if (isPush (js) && now <= 1000.0)
                times.lastFullPush = now;
            if (js == orvane::page::bridgeScript)
            {
                if (now <= 2000.0)
                    times.lastStartUpScript = now;
                else
                    times.lateScripts.push_back (now);
            }
        };
        while (now < 6000.0)
        {
            // The page says it is ready at 3 s; a drag's one value at 4 s.
            if (juce::exactlyEqual (now, 3000.0))
                editor->handleEvent (event (orvane::page::event::ready, 1));
            if (juce::exactlyEqual (now, 4000.0))
                editor->handleEvent (event ("width", 120));
            const auto at = now;
            const bool open = editor->hasOpenGesture (ids::width);
            const bool idle = editor->getTickInterval() == WebUiEditor::idleTickMs;
            editor->timerCallback();
            now += ms;
            if (times.request < 0 && editor->isPageRequested())
                times.request = at;
            if (open && ! editor->hasOpenGesture (ids::width))
                times.gestureEnd = at;
            // The last time the tick slowed: after the drag.
            if (! idle && editor->getTickInterval() == WebUiEditor::idleTickMs)
                times.idle = at;
        }
        return times;
    };

    const auto at50 = run (50);
    const auto at100 = run (100);
    EXPECT_EQ (at50.request, 500.0);
    EXPECT_EQ (at50.lastFullPush, 1000.0);
    EXPECT_EQ (at50.lastStartUpScript, 2000.0);
    // Late scripts every 200 ms until the page is ready; at 3 s, only the answer's own.
    EXPECT_EQ (at50.lateScripts, (std::vector<double> { 2200.0, 2400.0, 2600.0, 2800.0, 3000.0 }));
    EXPECT_EQ (at50.gestureEnd, 4000.0 + orvane::ParameterEdits::gestureEndMs);
    // Quiet for 500 ms after the tick that sent the drag's undo step to the header.
    EXPECT_EQ (at50.idle, at50.gestureEnd + 500.0);
    EXPECT_EQ (at100.request, at50.request);
    EXPECT_EQ (at100.lastFullPush, at50.lastFullPush);
    EXPECT_EQ (at100.lastStartUpScript, at50.lastStartUpScript);
    EXPECT_EQ (at100.lateScripts, at50.lateScripts);
    EXPECT_EQ (at100.gestureEnd, at50.gestureEnd);
    EXPECT_EQ (at100.idle, at50.idle);
}

TEST_F (EditorBridge, ThePageIsAnsweredOnTheTickAfterItSaysItIsReady)
{
    // Ready during the full pushes, between them and the end of the scripts, and long after.
    for (const int readyAt : { lastFullPushTick - 5, (lastFullPushTick + lastScriptTick) / 2, 200 })
    {
        SCOPED_TRACE (readyAt);
        evaluated.clear();
        makeEditor();
        hostSets (ids::width, 100.0f);
        tickTo (readyAt - 5);
        hostSets (ids::width, 150.0f); // a host change the slow page has not seen
        hostSets (ids::safe, 0.0f);
        proc.assistRun.startAssist(); // and a run it has not been told of
        tickTo (readyAt);
        editor->handleEvent (event (orvane::page::event::ready, 1));
        EXPECT_FALSE (editor->isPageConfirmed());
        tick();
        EXPECT_TRUE (editor->isPageConfirmed());

        // The meters have not changed since the host's change: the answer comes first,
        // and the meters follow on the next tick, for a page that may have reloaded.
        const auto scripts = scriptsOfTick (readyAt);
        ASSERT_GE (scripts.size(), 4u);
        EXPECT_EQ (scripts[0], juce::String (orvane::page::bridgeScript));
        EXPECT_EQ (scripts[1], juce::String (orvane::page::embedFixScript));
        EXPECT_TRUE (isPush (scripts[2]));
        for (const auto& row : orvane::page::binds)
            EXPECT_TRUE (scripts[2].contains (orvane::page::setParamJs (proc.parameters, row))) << row.bind;
        EXPECT_TRUE (scripts[2].contains ("KR.setParam('width',150);KR.setParam('trim.low',0);"));
        EXPECT_TRUE (scripts[2].contains ("KR.setParam('safe',false);"));
        EXPECT_EQ (scripts[3], juce::String (orvane::page::assistListeningJs));

        // Told once: the run is not announced again, nor (after the floor's full pushes)
        // are the values pushed again.
        tickTo (std::max (readyAt + 1, lastFullPushTick + 1));
        const auto mark = evaluated.size();
        tick (10);
        EXPECT_TRUE (pushesAfter (mark).empty());
        for (const auto& [t, js] : evaluated)
            EXPECT_FALSE (t > readyAt && js == orvane::page::assistListeningJs);
        const auto next = scriptsOfTick (readyAt + 1);
        ASSERT_FALSE (next.empty());
        EXPECT_TRUE (isMeters (next[0]));

        editor.reset();
        proc.assistRun.cancel();
    }
}

TEST_F (EditorBridge, AHostChangeWhileTheReadyPushIsBuiltIsEchoedAfterIt)
{
    tickTo (100);
    const auto mark = evaluated.size();
    editor->handleEvent (event (orvane::page::event::ready, 1));
    // Automation from another thread lands just as the full push is on its way.
    bool moved = false;
    editor->evaluate = [&] (const juce::String& js)
    {
        evaluated.push_back ({ editor->getTicks(), js });
        if (isPush (js) && ! moved)
        {
            moved = true;
            hostSets (ids::width, 33.0f);
        }
    };
    tick (2);
    ASSERT_TRUE (moved);
    EXPECT_TRUE (scriptsOfTick (100)[2].contains ("KR.setParam('width',100);"));
    const auto echoes = pushesAfter (mark);
    ASSERT_EQ (echoes.size(), 2u);
    EXPECT_EQ (echoes[1], "if(window.KR&&KR.setParam){KR.setParam('width',33);}");
}

TEST_F (EditorBridge, ScriptsKeepComingUntilThePageIsReady)
{
    auto bridgeTicks = [this] (int from, int to)
    {
        std::vector<int> out;
        for (const auto& [t, js] : evaluated)
            if (t >= from && t < to && js == orvane::page::bridgeScript)
                out.push_back (t);
        return out;
    };

    tickTo (300);
    const auto late = bridgeTicks (lastScriptTick + 1, 300);
    ASSERT_FALSE (late.empty());
    EXPECT_EQ (late.front(), lastScriptTick + lateScriptEveryTicks) << "the first late push";
    for (size_t i = 1; i < late.size(); ++i)
        EXPECT_EQ (late[i] - late[i - 1], lateScriptEveryTicks);
    EXPECT_GT (late.back(), 299 - lateScriptEveryTicks);
    // The embed fix goes with every bridge.
    for (const int t : late)
    {
        const auto scripts = scriptsOfTick (t);
        const auto bridge = std::find (scripts.begin(), scripts.end(), juce::String (orvane::page::bridgeScript));
        ASSERT_NE (bridge, scripts.end());
        ASSERT_NE (bridge + 1, scripts.end());
        EXPECT_EQ (*(bridge + 1), juce::String (orvane::page::embedFixScript));
    }

    editor->handleEvent (event (orvane::page::event::ready, 1));
    tickTo (400);
    EXPECT_EQ (bridgeTicks (300, 400), std::vector<int> { 300 }) << "only the answer to the ready event";

    // A reload: the page says so again and gets everything again; no scripts follow unasked.
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tickTo (500);
    EXPECT_EQ (bridgeTicks (400, 500), std::vector<int> { 400 });
    const auto reload = scriptsOfTick (400);
    ASSERT_GE (reload.size(), 3u);
    EXPECT_TRUE (isPush (reload[2])) << "bridge, embed fix, every value (the meters, unchanged, follow a tick later)";
}

// The plug-in has applied every answer itself: a page that (re)loads gets the values
// in the push, and no outcome again; only a run still listening is told again.
TEST_F (EditorBridge, AReadyPageGetsNoOutcomeAgainButARunStillListening)
{
    auto assistCalls = [this] (int t)
    {
        std::vector<juce::String> out;
        for (const auto& js : scriptsOfTick (t))
            if (js.contains ("KR.setAssist") || js.contains ("KR.assistResult"))
                out.push_back (js);
        return out;
    };

    tickTo (40);
    proc.assistRun.recordOutcome ({ kr::AssistEngine::answered, 87.5f });
    tickTo (70);
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tick();
    EXPECT_TRUE (assistCalls (70).empty());

    proc.assistRun.startAssist();
    tick();
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tick();
    EXPECT_EQ (assistCalls (72), (std::vector<juce::String> { orvane::page::assistListeningJs }));
}

TEST_F (EditorBridge, GesturesStayBalancedAcrossReadyEvents)
{
    HostRecorder host (proc);
    // A drag begun before the page said it was ready (its KR.onParam was wired by a
    // scheduled bridge push), running through the ready answer and a reload.
    tickTo (18);
    editor->handleEvent (event ("width", 110));
    tick();
    editor->handleEvent (event (orvane::page::event::ready, 1));
    editor->handleEvent (event ("width", 120));
    tick();
    editor->handleEvent (event ("width", 130));
    tick (2);
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tick();
    editor->handleEvent (event ("width", 140));
    tick (20);
    EXPECT_EQ (host.trace (ids::width), "bvvvve");
    EXPECT_FLOAT_EQ (plain (ids::width), 140.0f);

    // Opened and closed on both sides of a ready event: one end, from the destructor.
    editor->handleEvent (event ("trim.low", 10));
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tick();
    editor.reset();
    EXPECT_EQ (host.trace (ids::trimLow), "bve");
}

TEST_F (EditorBridge, ChangesBeforeTheFullPushesEndAreNotEchoedAgain)
{
    tickTo (lastFullPushTick - 10);
    hostSets (ids::width, 150.0f);
    tickTo (lastFullPushTick + 1);
    const auto mark = evaluated.size();
    tick (3);
    EXPECT_TRUE (pushesAfter (mark).empty());
    EXPECT_TRUE (scriptsOfTick (lastFullPushTick).back().contains ("KR.setParam('width',150);"));
}

TEST_F (EditorBridge, HostAutomationIsEchoedOnceOnTheNextTick)
{
    tickTo (40);
    hostSets (ids::width, 150.0f);
    hostSets (ids::assistRun, 1.0f); // no row: the page never hears of it
    auto mark = evaluated.size();
    tick();
    EXPECT_EQ (pushesAfter (mark), std::vector<juce::String> { "if(window.KR&&KR.setParam){KR.setParam('width',150);}" });

    mark = evaluated.size();
    tick (3);
    EXPECT_TRUE (pushesAfter (mark).empty());

    // Several changes in one tick: one push, row order, values read at push time.
    hostSets (ids::audition, 2.0f);
    hostSets (ids::tuneOn, 0.0f);
    hostSets (ids::output, -1.0f);
    hostSets (ids::output, -2.5f);
    mark = evaluated.size();
    tick();
    EXPECT_EQ (pushesAfter (mark), std::vector<juce::String> { "if(window.KR&&KR.setParam){KR.setParam('tune.on',false);KR.setParam('audition',\"DIFF\");KR.setParam('output',-2.5);}" });
}

TEST_F (EditorBridge, MetersFollowTheEngineAndTheWidthsOnEveryTick)
{
    tickTo (70);
    for (int i = 0; i < 10; ++i)
    {
        proc.engine.meters.bandCorr[i] = 0.0f;
        proc.engine.meters.bandHeld[i] = 1.0f;
    }
    proc.engine.meters.correlation = 0.25f;
    hostSets (ids::width, 200.0f);
    hostSets (ids::trimHigh, 50.0f);
    tick();
    const auto scripts = scriptsOfTick (70);
    ASSERT_FALSE (scripts.empty());
    EXPECT_TRUE (scripts[0].contains ("correlation:0.250,"));
    EXPECT_TRUE (scripts[0].contains ("bandGiven:[200.0,200.0,200.0,200.0,200.0,200.0,200.0,220.0,220.0,220.0]")) << scripts[0];

    // bandGiven moves with WIDTH also on a tick without a parameter push (a page edit is not echoed).
    editor->handleEvent (event ("width", 50));
    const auto mark = evaluated.size();
    tick();
    EXPECT_TRUE (pushesAfter (mark).empty());
    EXPECT_TRUE (scriptsOfTick (71)[0].contains ("bandGiven:[50.0,50.0,50.0,50.0,50.0,50.0,50.0,100.0,100.0,100.0]"));
}

TEST_F (EditorBridge, MetersThePageAlreadyHasAreNotSentAgain)
{
    auto metersCallsIn = [this] (int ticks)
    {
        const auto mark = evaluated.size();
        tick (ticks);
        int n = 0;
        for (size_t i = mark; i < evaluated.size(); ++i)
            n += isMeters (evaluated[i].second) ? 1 : 0;
        return n;
    };

    tickTo (70);
    EXPECT_EQ (metersCallsIn (20), 0) << "steady meters (silence, a stopped transport) send nothing";

    proc.engine.meters.correlation = 0.5f;
    EXPECT_EQ (metersCallsIn (1), 1) << "a change is sent on the next tick";
    EXPECT_EQ (metersCallsIn (5), 0);

    hostSets (ids::width, 150.0f); // the bands' given widths follow WIDTH
    EXPECT_EQ (metersCallsIn (1), 1);

    // A reloaded page has lost its meters: it gets them again, unchanged as they are.
    editor->handleEvent (event (orvane::page::event::ready, 1));
    EXPECT_EQ (metersCallsIn (2), 1);
    EXPECT_EQ (metersCallsIn (5), 0);
}

TEST_F (EditorBridge, AStillEditorSlowsItsTickAndAnythingToSendBringsItBack)
{
    const auto interval = [this]
    { return editor->getTickInterval(); };
    // The timer the host runs follows the interval the editor wants.
    editor->startTimer (WebUiEditor::tickMs);

    tickTo (200);
    EXPECT_EQ (interval(), WebUiEditor::tickMs) << "a page that has not said it is ready keeps the start-up rate";
    editor->handleEvent (event (orvane::page::event::ready, 1));
    tick (2); // the answer, then the meters again for a page that may have reloaded

    const auto settles = [&]
    {
        tick (quietTicksBeforeIdle - 1);
        EXPECT_EQ (interval(), WebUiEditor::tickMs) << "not idle before quietTicksBeforeIdle quiet ticks";
        tick();
        EXPECT_EQ (interval(), WebUiEditor::idleTickMs);
        EXPECT_EQ (editor->getTimerInterval(), WebUiEditor::idleTickMs);
    };
    settles();
    tick (20);
    EXPECT_EQ (interval(), WebUiEditor::idleTickMs) << "silence stays idle";

    const std::pair<const char*, std::function<void()>> wakers[] = {
        { "moving meters", [&]
            { proc.engine.meters.correlation = proc.engine.meters.correlation + 0.25f; } },
        { "host automation", [&]
            { hostSets (ids::trimMid, 7.0f); } },
    };
    for (const auto& [what, wake] : wakers)
    {
        SCOPED_TRACE (what);
        wake();
        const auto mark = evaluated.size();
        tick();
        EXPECT_GT (evaluated.size(), mark) << "sent on the first (idle) tick";
        EXPECT_EQ (interval(), WebUiEditor::tickMs);
        EXPECT_EQ (editor->getTimerInterval(), WebUiEditor::tickMs);
        settles();
    }

    // A page edit brings the full rate back at once, so that its gesture ends on time.
    HostRecorder host (proc);
    editor->handleEvent (event ("width", 120));
    EXPECT_EQ (interval(), WebUiEditor::tickMs);
    EXPECT_EQ (editor->getTimerInterval(), WebUiEditor::tickMs);
    tick (gestureEndTicks);
    EXPECT_EQ (host.trace (ids::width), "bv");
    tick();
    EXPECT_EQ (host.trace (ids::width), "bve");
    // The drag's undo step reaches the header on the same tick, which is not quiet.
    ASSERT_FALSE (evaluated.empty());
    EXPECT_TRUE (isSession (evaluated.back().second));
    tick (quietTicksBeforeIdle);
    EXPECT_EQ (interval(), WebUiEditor::idleTickMs);

    // A run listening keeps the full rate for its answer, however quiet the meters.
    proc.assistRun.startAssist();
    tick (3 * quietTicksBeforeIdle);
    EXPECT_EQ (interval(), WebUiEditor::tickMs);
    proc.assistRun.cancel();
    tick();
    EXPECT_EQ (interval(), WebUiEditor::idleTickMs) << "quiet all along: idle once the run has ended";
    editor->stopTimer();
}

// Nothing the page sends applies an answer: the plug-in has applied it already.
TEST_F (EditorBridge, ThePageCannotApplyAnAnswer)
{
    hostSets (ids::width, 90.0f);
    proc.assistRun.recordOutcome ({ kr::AssistEngine::answered, 150.0f });
    HostRecorder host (proc);
    editor->handleEvent (event ("assist.apply", 150));
    EXPECT_FLOAT_EQ (plain (ids::width), 90.0f);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorBridge, TwoWidthEditsMakeOneGestureThatEndsGestureEndTicksAfterTheLast)
{
    HostRecorder host (proc);
    tickTo (40);
    editor->handleEvent (event ("width", 120));
    tick (2);
    editor->handleEvent (event ("width", 130));
    EXPECT_EQ (host.trace (ids::width), "bvv");
    EXPECT_FLOAT_EQ (plain (ids::width), 130.0f);

    // The second edit came at tick count 42: the end is due gestureEndMs later.
    tickTo (42 + gestureEndTicks);
    EXPECT_EQ (host.trace (ids::width), "bvv");
    EXPECT_TRUE (editor->hasOpenGesture (ids::width));
    tick();
    EXPECT_EQ (host.trace (ids::width), "bvve");
    EXPECT_FALSE (editor->hasOpenGesture (ids::width));
    tick (10);
    EXPECT_EQ (host.trace (ids::width), "bvve");

    // The page already shows its own edits: nothing is echoed.
    for (const auto& [t, js] : evaluated)
        EXPECT_FALSE (t > lastFullPushTick && isPush (js)) << js;
}

TEST_F (EditorBridge, SwitchAndChoiceEditsAreCompleteGestures)
{
    HostRecorder host (proc);
    editor->handleEvent (event ("safe", false));
    editor->handleEvent (event ("audition", "mono"));
    editor->handleEvent (event ("output.match", "true"));
    EXPECT_EQ (host.trace (ids::safe), "bve");
    EXPECT_EQ (host.trace (ids::audition), "bve");
    EXPECT_EQ (host.trace (ids::autoMatch), "bve");
    EXPECT_FALSE (editor->hasOpenGesture (ids::safe));
}

TEST_F (EditorBridge, PageEventsSetTheirParameters)
{
    struct Case
    {
        const char* bind;
        juce::var value;
        const char* id;
        float expected;
    };
    const Case cases[] = {
        { "safe", "TRUE", ids::safe, 0.0f },
        { "safe", "true", ids::safe, 1.0f },
        { "safe", 0, ids::safe, 0.0f },
        { "safe", "1", ids::safe, 1.0f },
        { "safe", juce::var(), ids::safe, 0.0f },
        { "safe", 2, ids::safe, 1.0f },
        { "safe", false, ids::safe, 0.0f },
        { "safe", true, ids::safe, 1.0f },
        { "audition", "mono", ids::audition, 1.0f },
        { "audition", " Diff  ", ids::audition, 2.0f },
        { "audition", "LOUD", ids::audition, 0.0f },
        { "audition", "7", ids::audition, 2.0f },
        { "audition", true, ids::audition, 1.0f },
        { "audition", 1.9, ids::audition, 1.0f },
        { "pitch", 432, ids::pitch, 1.0f },
        { "pitch", 445, ids::pitch, 0.0f },
        { "pitch", 431.6, ids::pitch, 1.0f },
        { "pitch", "432", ids::pitch, 1.0f },
        { "tune.key", 3, ids::tuneKey, 3.0f },
        { "tune.key", "c#", ids::tuneKey, 4.0f },
        { "tune.key", 12, ids::tuneKey, 11.0f },
        { "tune.on", false, ids::tuneOn, 0.0f },
        { "width", "87.6", ids::width, 88.0f },
        { "width", 999, ids::width, 220.0f },
        { "width", 1.0e300, ids::width, 220.0f },
        { "width", -1.0e300, ids::width, 0.0f },
        { "trim.low", -12, ids::trimLow, -12.0f },
        { "trim.mid", 51, ids::trimMid, 50.0f },
        { "trim.high", 7.4, ids::trimHigh, 7.0f },
        { "mono.below", 89.4, ids::monoBelow, 89.0f },
        { "mono.below", 1.0e300, ids::monoBelow, 400.0f },
        { "assist.intensity", "mild", ids::assistIntensity, 0.0f },
        { "output.match", 0, ids::autoMatch, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bind) + " <- " + c.value.toString());
        editor->handleEvent (event (c.bind, c.value));
        EXPECT_FLOAT_EQ (plain (c.id), c.expected);
    }
}

TEST_F (EditorBridge, MissingValuesReadAsZero)
{
    hostSets (ids::monoBelow, 200.0f);
    hostSets (ids::pitch, 1.0f);
    hostSets (ids::trimMid, 30.0f);
    editor->handleEvent (eventWithoutValue ("width"));
    editor->handleEvent (eventWithoutValue ("mono.below"));
    editor->handleEvent (eventWithoutValue ("pitch"));
    editor->handleEvent (eventWithoutValue ("trim.mid"));
    EXPECT_FLOAT_EQ (plain (ids::width), 0.0f);
    EXPECT_FLOAT_EQ (plain (ids::monoBelow), 20.0f);
    EXPECT_FLOAT_EQ (plain (ids::pitch), 0.0f);
    EXPECT_FLOAT_EQ (plain (ids::trimMid), 0.0f);
}

TEST_F (EditorBridge, UnknownBindsAndMalformedPayloadsDoNothing)
{
    HostRecorder host (proc);
    editor->handleEvent (event ("Width", 10));
    editor->handleEvent (event ("width ", 10));
    editor->handleEvent (event ("__warmup__", 0));
    editor->handleEvent (event ("help.tooltips", 1));
    editor->handleEvent (event ("assist_run", 1));
    editor->handleEvent (juce::var ("width"));
    editor->handleEvent (juce::var (5));
    editor->handleEvent (juce::var());
    juce::Array<juce::var> array { juce::var ("width"), juce::var (10) };
    editor->handleEvent (juce::var (array));
    EXPECT_TRUE (host.events.empty());
    EXPECT_FLOAT_EQ (plain (ids::width), 100.0f);
    EXPECT_TRUE (opened.empty());
    EXPECT_EQ (proc.assistRun.status().state, kr::AssistRun::State::idle);
}

TEST_F (EditorBridge, OutputEditSwitchesMatchingOffAndTellsThePage)
{
    HostRecorder host (proc);
    tickTo (40);
    editor->handleEvent (event ("output", -3.5));
    EXPECT_FLOAT_EQ (plain (ids::output), -3.5f);
    EXPECT_FLOAT_EQ (plain (ids::autoMatch), 0.0f);
    EXPECT_EQ (host.trace (ids::output), "bv");
    EXPECT_EQ (host.trace (ids::autoMatch), "bve");

    auto mark = evaluated.size();
    tick();
    EXPECT_EQ (pushesAfter (mark), std::vector<juce::String> { "if(window.KR&&KR.setParam){KR.setParam('output.match',false);}" });

    // With matching already off, an output edit leaves it alone and echoes nothing.
    editor->handleEvent (event ("output", 2));
    mark = evaluated.size();
    tick();
    EXPECT_TRUE (pushesAfter (mark).empty());
    EXPECT_EQ (host.trace (ids::autoMatch), "bve");
}

TEST_F (EditorBridge, ClosingTheEditorEndsAnOpenGesture)
{
    HostRecorder host (proc);
    tickTo (40);
    editor->handleEvent (event ("width", 150));
    editor->handleEvent (event ("trim.low", 10));
    tick (2);
    EXPECT_EQ (host.trace (ids::width), "bv");
    editor.reset();
    EXPECT_EQ (host.trace (ids::width), "bve");
    EXPECT_EQ (host.trace (ids::trimLow), "bve");

    // The listeners are gone with the editor.
    hostSets (ids::width, 10.0f);
}

TEST_F (EditorBridge, SiteAndManual)
{
    editor->handleEvent (event ("brand.site", 1));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], ORVANE_SITE_URL);
    EXPECT_TRUE (opened[0].startsWith ("https://"));
    EXPECT_TRUE (opened[0].endsWith ("?from=orvane"));

    const auto candidates = WebUiEditor::manualCandidates();
    EXPECT_TRUE (candidates[0].getFullPathName().endsWith ("Application Support/KESTRIMA/Documentation/Orvane User Manual.pdf"));
    EXPECT_TRUE (candidates[1].getFullPathName().endsWith ("Application Support/KESTRIMA/Documentation/Orvane User Manual.pdf"));
    EXPECT_TRUE (candidates[0].isAChildOf (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)));
    EXPECT_TRUE (candidates[1].isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));

    opened.clear();
    editor->handleEvent (event ("help.manual", 1));
    ASSERT_EQ (opened.size(), 1u);
    if (auto installed = WebUiEditor::findManual (candidates))
        EXPECT_EQ (opened[0], installed->getFullPathName());
    else
        EXPECT_EQ (opened[0], ORVANE_SITE_URL) << "no manual installed: the site instead";
}

TEST (ManualLookup, FirstCandidateThatIsAFile)
{
    juce::TemporaryFile dir;
    const auto root = dir.getFile();
    ASSERT_TRUE (root.createDirectory());
    const auto a = root.getChildFile ("system/Orvane User Manual.pdf");
    const auto b = root.getChildFile ("user/Orvane User Manual.pdf");

    EXPECT_FALSE (WebUiEditor::findManual ({ a, b }).has_value());

    ASSERT_TRUE (a.createDirectory()); // a folder of that name is no manual
    ASSERT_TRUE (b.create());
    EXPECT_EQ (WebUiEditor::findManual ({ a, b }), b);

    ASSERT_TRUE (a.deleteRecursively());
    ASSERT_TRUE (a.create());
    EXPECT_EQ (WebUiEditor::findManual ({ a, b }), a);
    root.deleteRecursively();
}

TEST_F (EditorBridge, HostStartedRunIsAnnouncedOnce)
{
    tickTo (40);
    hostSets (ids::assistRun, 1.0f);
    proc.runCycleTick(); // the processor's own timer starts the run
    ASSERT_EQ (proc.assistRun.status().state, kr::AssistRun::State::listening);
    EXPECT_FLOAT_EQ (plain (ids::assistRun), 0.0f);

    tick (5);
    int listening = 0;
    for (const auto& [t, js] : evaluated)
        if (js == orvane::page::assistListeningJs)
        {
            ++listening;
            EXPECT_EQ (t, 40);
        }
    EXPECT_EQ (listening, 1);
}

TEST_F (EditorBridge, PageStartedRunIsNotAnnouncedAndCancelStopsIt)
{
    tickTo (40);
    const int answers = proc.assistRun.status().answerCount;
    editor->handleEvent (event ("assist.run", 1));
    EXPECT_EQ (proc.assistRun.status().state, kr::AssistRun::State::listening);
    EXPECT_TRUE (proc.assistRun.active());
    EXPECT_TRUE (proc.assist.capturing.load());
    tick (3);
    for (const auto& [t, js] : evaluated)
        EXPECT_NE (js, orvane::page::assistListeningJs);

    editor->handleEvent (event ("assist.cancel", 1));
    EXPECT_EQ (proc.assistRun.status().state, kr::AssistRun::State::idle);
    EXPECT_FALSE (proc.assistRun.active());
    EXPECT_FALSE (proc.assist.capturing.load());
    EXPECT_EQ (proc.assistRun.status().answerCount, answers);
    EXPECT_FLOAT_EQ (plain (ids::assistRun), 0.0f);

    // A run the host starts after a cancel is announced again.
    proc.assistRun.startAssist();
    const auto mark = evaluated.size();
    tick();
    int listening = 0;
    for (size_t i = mark; i < evaluated.size(); ++i)
        listening += evaluated[i].second == orvane::page::assistListeningJs ? 1 : 0;
    EXPECT_EQ (listening, 1);
}

TEST_F (EditorBridge, EachOutcomeReachesThePageOnce)
{
    // Runs as the model reports them; the processor's run cycle plays no part.
    evaluated.clear();
    makeEditor (fake);
    // Within the start-up scripts, after the full pushes.
    tickTo (lastFullPushTick + 5);
    auto countOf = [this] (const juce::String& js)
    {
        int n = 0;
        for (const auto& e : evaluated)
            n += e.second == js ? 1 : 0;
        return n;
    };
    const juce::String answer88 = "if(window.KR&&KR.assistResult)KR.assistResult({width:88,output:0});";

    fake.status.listening = true; // started by the host
    tick();
    fake.finish (true, 87.5);
    tick (4);
    EXPECT_EQ (countOf (answer88), 1);
    const auto scripts = scriptsOfTick (lastFullPushTick + 6);
    ASSERT_EQ (scripts.size(), 3u) << "answer, bridge, embed fix (the meters have not changed)";
    EXPECT_EQ (scripts[0], answer88);

    // The announcement was cleared with the outcome: the next host run is told again.
    fake.status.listening = true;
    tick();
    EXPECT_EQ (countOf (orvane::page::assistListeningJs), 2);

    fake.finish (false, 0.0);
    tick (3);
    EXPECT_EQ (countOf (orvane::page::assistIdleJs), 1);
    EXPECT_EQ (countOf (answer88), 1);
}

TEST (EditorOpening, OutcomesBeforeTheEditorAreNotReplayedAndARunningRunIsAnnouncedOnTheFirstTickAfterTheRequest)
{
    OrvaneProcessor proc;
    for (int run = 0; run < 3; ++run)
        proc.assistRun.recordOutcome ({ kr::AssistEngine::answered, 120.0f });
    proc.assistRun.startAssist();

    double now = 0.0;
    WebUiEditor editor (proc.viewModel(), proc, [&]
        { return now; });
    editor.stopTimer();
    std::vector<std::pair<int, juce::String>> evaluated;
    editor.evaluate = [&] (const juce::String& js)
    { evaluated.push_back ({ editor.getTicks(), js }); };
    for (int i = 0; i < 30; ++i, now += WebUiEditor::tickMs)
        editor.timerCallback();

    int listening = 0;
    for (const auto& [t, js] : evaluated)
    {
        EXPECT_FALSE (js.contains ("assistResult")) << js;
        EXPECT_FALSE (js.contains ("'idle'")) << js;
        if (js == orvane::page::assistListeningJs)
        {
            ++listening;
            EXPECT_EQ (t, pageRequestTick + 1);
        }
    }
    EXPECT_EQ (listening, 1);
}

TEST (PluginEntry, TheHostsProcessorOpensTheWebEditor)
{
    // The processor alone knows no editor; the plug-in's entry hands it the web view's.
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    EXPECT_NE (dynamic_cast<WebUiEditor*> (editor.get()), nullptr);
    EXPECT_EQ (plugin->getActiveEditor(), editor.get());
}

// Undo and redo through the page's events, with the real processor: each change made
// on the page is one step, and undo takes back exactly that step.
TEST_F (EditorBridge, EachPageChangeIsOneUndoStep)
{
    auto& view = proc.viewModel();
    tickTo (40);
    const auto undo = [this]
    { editor->handleEvent (event ("edit.undo", 1)); };
    const auto redo = [this]
    { editor->handleEvent (event ("edit.redo", 1)); };

    // A drag: many values, ended by the page; one step back to where it started.
    HostRecorder host (proc);
    for (const int w : { 110, 125, 140 })
        editor->handleEvent (event ("width", w));
    editor->handleEvent (event ("edit.end", "width"));
    EXPECT_EQ (host.trace (ids::width), "bvvve") << "the drag's end ends its gesture at once";
    EXPECT_EQ (view.historyStatus().undoName, "WIDTH");

    // A click, and a hand-set OUTPUT that switches the match off: both in its step.
    editor->handleEvent (event ("safe", false));
    editor->handleEvent (event ("output", -2.5));
    tick (gestureEndTicks + 1); // no end from the page: the gesture runs out
    EXPECT_EQ (plain (ids::autoMatch), 0.0f);
    EXPECT_EQ (view.historyStatus().undoName, "OUTPUT");

    undo();
    EXPECT_EQ (plain (ids::output), 0.0f);
    EXPECT_EQ (plain (ids::autoMatch), 1.0f) << "the match came back with the level";
    EXPECT_EQ (plain (ids::safe), 0.0f);
    undo();
    EXPECT_EQ (plain (ids::safe), 1.0f);
    EXPECT_FLOAT_EQ (plain (ids::width), 140.0f);

    // A host's automation is no step, and undo leaves it where it is.
    hostSets (ids::trimHigh, 30.0f);
    undo();
    EXPECT_FLOAT_EQ (plain (ids::width), 100.0f);
    EXPECT_FLOAT_EQ (plain (ids::trimHigh), 30.0f);
    EXPECT_EQ (view.historyStatus().undoName, "");
    undo(); // nothing left: nothing happens
    EXPECT_FLOAT_EQ (plain (ids::trimHigh), 30.0f);

    redo();
    EXPECT_FLOAT_EQ (plain (ids::width), 140.0f);
    EXPECT_EQ (view.historyStatus().redoName, "SAFE");

    // A preset and an A/B switch are a step each; undo restores the slot and program.
    const int wide = kr::factoryPresetIndex ("Wide Master");
    editor->handleEvent (event ("preset.factory", wide));
    EXPECT_EQ (view.factoryPreset(), wide);
    EXPECT_EQ (view.historyStatus().redoName, "") << "a new step forgets what was undone";
    editor->handleEvent (event ("ab.switch", 1));
    EXPECT_EQ (view.abSlot(), kr::AbSlot::b);
    EXPECT_EQ (proc.parameters.settings(), kr::defaultSettings());
    undo();
    EXPECT_EQ (view.abSlot(), kr::AbSlot::a);
    EXPECT_EQ (proc.parameters.settings(), kr::settingsOf (kr::factoryPresets[(size_t) wide]));
    undo();
    EXPECT_EQ (view.factoryPreset(), 0);
    EXPECT_FLOAT_EQ (plain (ids::width), 140.0f);
    EXPECT_FLOAT_EQ (plain (ids::trimHigh), 30.0f);
    redo();
    EXPECT_EQ (view.factoryPreset(), wide);
}

TEST_F (EditorBridge, UndoDuringADragEndsTheDragFirstAndARestoredStateStartsAfresh)
{
    auto& view = proc.viewModel();
    tickTo (40);
    HostRecorder host (proc);
    editor->handleEvent (event ("width", 150));
    editor->handleEvent (event ("edit.undo", 1));
    EXPECT_EQ (host.trace (ids::width), "bvebve") << "the drag's gesture ends before undo moves it back";
    EXPECT_FLOAT_EQ (plain (ids::width), 100.0f);
    EXPECT_FALSE (editor->hasOpenGesture (ids::width));
    EXPECT_EQ (view.historyStatus().redoName, "WIDTH");

    juce::MemoryBlock saved;
    proc.getStateInformation (saved);
    editor->handleEvent (event ("trim.low", 10));
    editor->handleEvent (event ("edit.end", "trim.low"));
    EXPECT_EQ (view.historyStatus().undoName, "TRIM LOW");
    proc.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (view.historyStatus().undoName, "");
    EXPECT_EQ (view.historyStatus().redoName, "");
}

// The session call tells the page what its header shows, and only when that changes.
TEST_F (EditorBridge, TheSessionFollowsPresetsSlotsAndHistory)
{
    tickTo (40);
    const auto lastSession = [this]
    {
        for (auto it = evaluated.rbegin(); it != evaluated.rend(); ++it)
            if (isSession (it->second))
                return it->second;
        return juce::String();
    };
    const auto sessions = [this]
    { return std::count_if (evaluated.begin(), evaluated.end(), [] (const auto& e)
          { return isSession (e.second); }); };

    EXPECT_TRUE (lastSession().contains ("preset:\"Default\",userPreset:false,modified:false,ab:'A',undo:\"\",redo:\"\""));
    const auto before = sessions();
    tick (10);
    EXPECT_EQ (sessions(), before) << "an unchanged session is not sent again";

    editor->handleEvent (event ("preset.factory", kr::factoryPresetIndex ("Tight Low End")));
    tick();
    EXPECT_TRUE (lastSession().contains ("preset:\"Tight Low End\",userPreset:false,modified:false,ab:'A',undo:\"preset Tight Low End\""));
    editor->handleEvent (event ("mono.below", 90));
    tick();
    EXPECT_TRUE (lastSession().contains ("modified:true"));
    editor->handleEvent (event ("ab.switch", 1));
    tick();
    EXPECT_TRUE (lastSession().contains ("preset:\"Default\",userPreset:false,modified:false,ab:'B',undo:\"A/B switch\""))
        << "a fresh B is the Default preset exactly, and is named so";

    // Out-of-range, fractional and non-number preset indices change nothing.
    const auto settings = proc.parameters.settings();
    for (const auto& bad : { juce::var (-1), juce::var (99), juce::var (1.5), juce::var ("Neutral"), juce::var() })
        editor->handleEvent (event ("preset.factory", bad));
    EXPECT_EQ (proc.parameters.settings(), settings);
}

TEST_F (EditorBridge, UserPresetsFromThePage)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile().getChildFile ("Presets");
    proc.userPresets = kr::UserPresets (folder);
    tickTo (40);
    const auto session = [this]
    {
        tick();
        for (auto it = evaluated.rbegin(); it != evaluated.rend(); ++it)
            if (isSession (it->second))
                return it->second;
        return juce::String();
    };

    editor->handleEvent (event ("width", 160));
    editor->handleEvent (event ("edit.end", "width"));
    editor->handleEvent (event ("preset.save", "Mine"));
    EXPECT_TRUE (session().contains ("user:[\"Mine\"],preset:\"Mine\",userPreset:true,modified:false"));

    editor->handleEvent (event ("width", 90));
    editor->handleEvent (event ("edit.end", "width"));
    EXPECT_TRUE (session().contains ("preset:\"Mine\",userPreset:true,modified:true"));
    editor->handleEvent (event ("preset.user", "Mine"));
    EXPECT_FLOAT_EQ (plain (ids::width), 160.0f);
    EXPECT_TRUE (session().contains ("modified:false,ab:'A',undo:\"preset Mine\""));

    auto* rename = new juce::DynamicObject();
    rename->setProperty ("from", "Mine");
    rename->setProperty ("to", "Ours");
    editor->handleEvent (event ("preset.rename", juce::var (rename)));
    EXPECT_TRUE (session().contains ("user:[\"Ours\"],preset:\"Ours\",userPreset:true,modified:false"));

    // A broken file: its message reaches the page, and nothing changes.
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText ("<not a preset"));
    const auto settings = proc.parameters.settings();
    editor->handleEvent (event ("preset.user", "Broken"));
    EXPECT_EQ (proc.parameters.settings(), settings);
    const auto broken = session();
    EXPECT_TRUE (broken.contains ("Broken")) << broken;
    EXPECT_FALSE (broken.contains ("note:\"\"")) << broken;

    // The next preset action clears the note; a preset of a wrong kind names nothing.
    editor->handleEvent (event ("preset.remove", "Broken"));
    editor->handleEvent (event ("preset.user", juce::var (7)));
    editor->handleEvent (event ("preset.remove", "Ours"));
    const auto after = session();
    EXPECT_TRUE (after.contains ("user:[]")) << after;
    EXPECT_EQ (proc.parameters.settings(), settings);
}
