// The editor in a real window and web view: the served page must get the
// parameter values and live meters, its KR.onParam must move the processor's
// parameters with host gestures, and host changes must reach it; also when the
// page is slow to start or is reloaded.
//
// Two more runs play a machine without some libraries (RefuseDlopen.c, preloaded):
//   --runtime-names   without the unversioned library names only -dev packages
//                     install, the page still appears;
//   --without-webkit  without WebKitGTK, the editor says what to install.
//
// A framework application rather than a plain main(): the web view's helper
// process is this program started again, and a window under Xvfb needs the
// application's error handling.

#include <juce_gui_extra/juce_gui_extra.h>

#include "WindowTestApp.h"
#include "XScreen.h"
#include "editor/DesktopScale.h"
#include "editor/WebUiEditor.h"
#include "editor/WebViewFallback.h"
#include "plugin/EditorSize.h"
#include "plugin/PluginProcessor.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace ids = orvane::ids;

namespace
{
const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (OrvaneProcessor& p)
        : proc (p)
    {
        proc.addListener (this);
    }
    ~HostRecorder() override { proc.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ('v', index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ('b', index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ('e', index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void add (char what, int index)
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[index]))
            trace[p->paramID] += what;
    }

    OrvaneProcessor& proc;
    std::map<juce::String, std::string> trace;
};

using window_test::EditorWindow;

// Everything the page shows of the thirteen bound parameters, as one JSON text.
const char* const controlsJs = R"JS(
(function(){
  // Results travel back as Latin-1 in this web view: keep them ASCII.
  var ascii=function(t){return t.replace(/[\u0080-\uffff]/g,function(c){return '\\u'+('000'+c.charCodeAt(0).toString(16)).slice(-4);});};
  var t=function(s){var e=document.querySelector(s);return e?e.textContent:null;};
  var lit=function(s,i){var e=document.querySelectorAll(s+' .seg')[i];return e?e.classList.contains('lit'):null;};
  var cur=document.querySelector('#margin-list .current');
  var m=document.getElementById('matched-on');
  return ascii(JSON.stringify({
    tuneOn:t('#tune-seg'), key:t('#key-label'), pitch:t('#pitch-label'),
    width:t('.knob[data-bind="width"] .knob-val'),
    trimLow:t('.knob[data-bind="trim.low"] .knob-val'),
    trimMid:t('.knob[data-bind="trim.mid"] .knob-val'),
    trimHigh:t('.knob[data-bind="trim.high"] .knob-val'),
    mono:t('.knob[data-bind="mono.below"] .knob-val'),
    safeOn:lit('#safe-pill',0), safeOff:lit('#safe-pill',1),
    mono1:lit('#aud-pill',0), diff:lit('#aud-pill',1),
    output:t('.knob[data-bind="output"] .knob-val'),
    matched:m?m.style.display!=='none':null,
    margin:cur?cur.dataset.name:null
  }));
})()
)JS";

const char* const metersJs = R"JS(
(function(){
  // Results travel back as Latin-1 in this web view: keep them ASCII.
  var ascii=function(t){return t.replace(/[\u0080-\uffff]/g,function(c){return '\\u'+('000'+c.charCodeAt(0).toString(16)).slice(-4);});};
  return ascii(JSON.stringify({
    bars:Array.prototype.map.call(document.querySelectorAll('.bar-val'),function(e){return e.textContent;}),
    overall:(document.getElementById('ro-overall')||{}).textContent
  }));
})()
)JS";

const char* const layoutJs = R"JS(
(function(){
  var r=document.getElementById('ov-root');var b=r?r.getBoundingClientRect():null;
  return JSON.stringify({
    fixes:document.querySelectorAll('#kr-embedfix').length,
    root:b?[b.left,b.top,b.width,b.height]:null,
    view:[window.innerWidth,window.innerHeight],
    demo:document.querySelectorAll('[data-demo-only]').length
  });
})()
)JS";
// A page drag of the WIDTH knob, upwards in three moves, as the mouse would do it.
const char* const dragWidthJs = R"JS(
(function(){
  var face=document.querySelector('.knob[data-bind="width"] .knob-face');
  if(!face)return 'no knob';
  var at=function(type,y,target){(target||window).dispatchEvent(new MouseEvent(type,{clientY:y,bubbles:true,cancelable:true}));};
  at('mousedown',300,face);at('mousemove',296);at('mousemove',292);at('mousemove',288);at('mouseup',288);
  return 'dragged';
})()
)JS";

// The start-up cases: how long the page takes, after it has loaded, to install
// window.KR, and whether it is reloaded (by then with the editor's schedule over).
struct StartCase
{
    const char* name;
    int bootDelayMs;
    int reloadAfterMs; // after the page was first ready; negative: no reload
};

const StartCase startCases[] = {
    { "page ready 0.3 s after loading", 300, -1 },
    { "page ready 1.5 s after loading", 1500, -1 },
    { "page ready 3 s after loading", 3000, -1 },
    { "page ready 10 s after loading", 10000, -1 },
    { "page reloaded 2 s after it was ready", 300, 2000 },
};

// The served document with a script in its head that holds back the page's start
// (its DOMContentLoaded handlers) and numbers each load.
std::optional<juce::WebBrowserComponent::Resource> slowPage (const juce::String& path, int delayMs, std::atomic<int>& loads)
{
    auto resource = WebUiEditor::provide (path);
    if (! resource.has_value())
        return resource;

    std::string html (reinterpret_cast<const char*> (resource->data.data()), resource->data.size());
    const auto head = html.find ("<head>");
    if (head == std::string::npos)
        return resource;

    const auto script = "<script>window.__krLoad=" + std::to_string (++loads)
        + ";(function(){var add=document.addEventListener;document.addEventListener=function(type,fn,opts){"
          "if(type==='DOMContentLoaded')return add.call(document,type,function(e){setTimeout(function(){fn(e);},"
        + std::to_string (delayMs) + ");},opts);return add.apply(document,arguments);};})();</script>";
    html.insert (head + 6, script);
    const auto* bytes = reinterpret_cast<const std::byte*> (html.data());
    resource->data.assign (bytes, bytes + html.size());
    return resource;
}

// How many library opens the preloaded refusal has turned down; -1 without it.
int refusedLibraryOpens()
{
    using Count = int (*)();
    if (auto count = reinterpret_cast<Count> (dlsym (RTLD_DEFAULT, "orvane_refused_dlopen_count")))
        return count();
    return -1;
}

// Desktops scaled as GNOME and KDE scale them on X11, through the XSETTINGS daemon,
// the X resources and the toolkit's environment.
struct ScaleCase
{
    const char* name;
    double scale;
    const char* xsettings; // the daemon's configuration
    const char* resources; // the X resources
    const char* gdkScale; // GDK_SCALE, or none
};

const ScaleCase scaleCases[] = {
    { "desktop at 100 %", 1.0, "Gdk/WindowScalingFactor 1\nXft/DPI 98304\n", "", nullptr },
    { "desktop at 150 % (whole-pixel scale 1, Xft/DPI 144)", 1.5, "Gdk/WindowScalingFactor 1\nXft/DPI 147456\n", "", nullptr },
    { "desktop at 200 % (Gdk/WindowScalingFactor 2, Xft/DPI 192)", 2.0, "Gdk/WindowScalingFactor 2\nXft/DPI 196608\n", "", nullptr },
    { "desktop at 200 % (Xft.dpi resource 192, GDK_SCALE=2)", 2.0, "", "Xft.dpi:\t192\n", "2" },
};

// The page's root against the window: it must fill it exactly, no more, no less.
const char* const fitJs = R"JS(
(function(){
  var r=document.getElementById('ov-root');var b=r?r.getBoundingClientRect():null;
  return JSON.stringify({root:b?[b.left,b.top,b.width,b.height]:null,view:[innerWidth,innerHeight],dpr:devicePixelRatio,
    layout:r?[r.offsetWidth,r.offsetHeight]:null});
})()
)JS";

bool fills (const juce::var& v)
{
    auto* root = v["root"].getArray();
    auto* view = v["view"].getArray();
    if (root == nullptr || view == nullptr || root->size() != 4 || view->size() != 2)
        return false;
    return std::abs ((double) (*root)[0]) < 0.5 && std::abs ((double) (*root)[1]) < 0.5
        && std::abs ((double) (*root)[2] - (double) (*view)[0]) < 1.0 && std::abs ((double) (*root)[3] - (double) (*view)[1]) < 1.0;
}

// The centre of the OUTPUT knob, in the page's pixels.
const char* const outputKnobJs = R"JS(
(function(){
  var e=document.querySelector('.knob[data-bind="output"] .knob-face');var b=e?e.getBoundingClientRect():null;
  return JSON.stringify({x:b?b.left+b.width/2:-1,y:b?b.top+b.height/2:-1});
})()
)JS";

// Share of pixels that differ visibly (by more than an eighth of the range in a channel).
double differentShare (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.isNull())
        return 1.0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    long different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const auto d = std::max ({ std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                std::abs (ca.getBlue() - cb.getBlue()) });
            different += d > 32 ? 1 : 0;
        }
    return (double) different / ((double) a.getWidth() * a.getHeight());
}

// At most this share may differ between the page at a scale, brought back to the
// design size, and the page at 100 %: resampling and the web view's zoomed text
// move edges (about 2 % of the pixels), nothing more. A page drawn twice as large
// or cut at its right third differs in over 20 %.
constexpr double maxDifferentShare = 0.05;

// How sharp a picture is: the mean squared step in brightness between neighbours.
// A stretched bitmap spreads every edge over several pixels of smaller steps.
double edgeEnergy (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto at = [&pixels] (int x, int y)
    { return (double) pixels.getPixelColour (x, y).getPerceivedBrightness() * 255.0; };
    double sum = 0.0;
    for (int y = 0; y + 1 < image.getHeight(); ++y)
        for (int x = 0; x + 1 < image.getWidth(); ++x)
        {
            const auto c = at (x, y), dx = at (x + 1, y) - c, dy = at (x, y + 1) - c;
            sum += dx * dx + dy * dy;
        }
    return sum / ((double) image.getWidth() * image.getHeight());
}

// The page drawn at the device's resolution is this much sharper than the page at
// 100 % stretched to the same size (measured: over twice at 150 % and 200 %).
constexpr double minSharpnessOverStretched = 1.5;

juce::Image toDesignSize (const juce::Image& image)
{
    return image.rescaled (kr::editor_size::designWidth, kr::editor_size::designHeight, juce::Graphics::highResamplingQuality)
        .convertedToFormat (juce::Image::RGB);
}
} // namespace

class WebViewTestApp : public window_test::Application, private juce::Timer
{
public:
    WebViewTestApp()
        : window_test::Application ("orvane_editor_webview_test")
    {
    }

    void initialise (const juce::String& commandLine) override
    {
        if (! hasDisplay())
        {
            std::puts ("skipped: no display");
            skipped = true;
            quit();
            return;
        }

        processor = std::make_unique<OrvaneProcessor>();
        presetBeforeOpening();
        host = std::make_unique<HostRecorder> (*processor);
        clock.onTick = [this]
        { driveEditor(); };

        if (commandLine.contains ("--runtime-names"))
            buildRuntimeNameSteps();
        else if (commandLine.contains ("--without-webkit"))
            buildWithoutWebKitSteps();
        else
            buildSteps();
        startTimer (50);
    }

    void shutdown() override
    {
        stopTimer();
        clock.stopTimer();
        window.reset(); // closes the editor and the web view's helper first
        host.reset();
        assistHost.reset();
        processor.reset();

        if (! skipped)
            std::printf ("%d passed, %d failed\n", passed, failed);
        std::fflush (stdout);
        setApplicationReturnValue (skipped || (failed == 0 && finished) ? 0 : 1);

        endOwnProcessGroup();
    }

private:
    struct Step
    {
        const char* name;
        int timeoutMs;
        std::function<bool()> poll; // true once the step has passed
        bool essential = false; // nothing after it can run when it fails
    };

    // Ticks the editor itself when it runs on the test's clock.
    struct Clock : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { onTick(); }
    };

    void presetBeforeOpening()
    {
        auto set = [this] (const char* id, float plain)
        {
            auto* p = processor->params.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        };
        set (ids::tuneOn, 0.0f);
        set (ids::tuneKey, 3.0f);
        set (ids::pitch, 1.0f);
        set (ids::width, 137.0f);
        set (ids::trimLow, -20.0f);
        set (ids::trimMid, 13.0f);
        set (ids::trimHigh, 40.0f);
        set (ids::monoBelow, 200.0f);
        set (ids::safe, 0.0f);
        set (ids::audition, 2.0f);
        set (ids::output, -3.5f);
        set (ids::autoMatch, 0.0f);
        set (ids::assistIntensity, 2.0f);

        const float corr[] = { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, -0.3f, 0.1f };
        auto& m = processor->engine.meters;
        for (int i = 0; i < 10; ++i)
        {
            m.bandCorr[i] = corr[i];
            m.bandHeld[i] = 1.0f;
        }
        m.correlation = -0.5f;
        m.monoLoss = -0.5f;
        m.given = 137.0f;
    }

    void openEditor (bool ownClock, int bootDelayMs = -1)
    {
        window.reset();
        // Driven by the test, the editor's clock moves a tick's length per tick.
        drivenTicks = 0;
        editor = new WebUiEditor (processor->viewModel(), *processor, ownClock ? orvane::Clock {} : orvane::Clock ([this]
                                                                          { return drivenTicks * (double) WebUiEditor::tickMs; }));
        if (bootDelayMs >= 0)
            editor->serve = [this, bootDelayMs] (const juce::String& path)
            { return slowPage (path, bootDelayMs, pageLoads); };
        pageReady = blankSeen = false;
        if (! ownClock)
        {
            // The test is the clock: it holds the page's request tick until it has seen
            // the empty view, and the tick after it, the first that talks to the page, until the page has
            // its API, so that what follows does not depend on how fast this machine
            // starts the web view and runs the page.
            editor->stopTimer();
            clock.startTimer (WebUiEditor::tickMs);
        }
        window = std::make_unique<EditorWindow> (editor);
    }

    void driveEditor()
    {
        if (editor == nullptr || (editor->getTicks() == pageRequestTick && ! blankSeen)
            || (editor->getTicks() == pageRequestTick + 1 && ! pageReady))
            return;
        editor->timerCallback();
        ++drivenTicks;
    }

    // Sends a script once and hands its parsed JSON result to `check` when it comes;
    // returns false (and asks again on a later poll) until `check` accepts.
    bool ask (const juce::String& js, std::function<bool (const juce::var&)> check)
    {
        if (answer.has_value() && answer->first == js)
        {
            const auto result = answer->second;
            answer.reset();
            lastAnswer = result.isString() ? result.toString() : juce::JSON::toString (result, true);
            return check (juce::JSON::parse (lastAnswer));
        }
        if (! waiting && editor != nullptr && editor->getBrowser() != nullptr)
        {
            waiting = true;
            juce::Component::SafePointer<WebUiEditor> safe (editor);
            editor->getBrowser()->evaluateJavascript (js, [this, safe, js] (juce::WebBrowserComponent::EvaluationResult r)
                {
                waiting = false;
                if (safe == nullptr)
                    return;
                if (const auto* v = r.getResult())
                    answer = { js, *v };
                else
                    answer = { js, juce::var ("{\"error\":" + juce::JSON::toString (r.getError()->message) + "}") }; });
        }
        return false;
    }

    static bool showsPreset (const juce::var& v)
    {
        return v["tuneOn"] == "OFF" && v["key"] == "C" && v["pitch"] == "432 Hz" && v["width"] == "137%"
            && v["trimLow"] == minus + "20" && v["trimMid"] == "+13" && v["trimHigh"] == "+40"
            && v["mono"] == "200" && ! (bool) v["safeOn"] && (bool) v["safeOff"]
            && ! (bool) v["mono1"] && (bool) v["diff"] && v["output"] == minus + "3.5"
            && ! (bool) v["matched"] && v["margin"] == "AGGRESSIVE";
    }

    bool pageHasApi()
    {
        return ask ("(function(){return JSON.stringify({kr:!!(window.KR&&window.KR.setParam)});})()",
            [] (const juce::var& v)
            { return (bool) v["kr"]; });
    }

    // The first two steps of the full run: a page that gets its API and the values.
    void addFirstOpeningSteps()
    {
        // First opening: the editor's own timer, as in a host. However soon the
        // page has its API (before, during or after the full pushes that end on
        // lastFullPushTick, depending on the machine), it says so and gets the values then.
        steps.push_back ({ "with its own timer, the editor loads a page that installs window.KR", 30000, [this]
            {
                if (editor == nullptr)
                    openEditor (true);
                if (! pageHasApi())
                    return false;
                apiTick = editor->getTicks();
                return true;
            },
            true });

        steps.push_back ({ "with its own timer, the start-up scripts end", 10000, [this]
            {
                if (editor->getElapsedMs() <= WebUiEditor::Schedule::scriptsUntilMs + 150.0)
                    return false;
                if (! apiTickNoted)
                {
                    std::printf ("  note: window.KR answered at editor tick %d (full pushes end after tick %d)\n",
                        apiTick, (int) (WebUiEditor::Schedule::fullPushUntilMs / WebUiEditor::tickMs));
                    apiTickNoted = true;
                }
                return ask (controlsJs, [this] (const juce::var& v)
                    { return showsPreset (v) && editor->isPageConfirmed(); });
            } });
    }

    void buildRuntimeNameSteps()
    {
        addFirstOpeningSteps();
        steps.push_back ({ "the framework was refused the unversioned library names", 1000, [this]
            {
                lastAnswer = "refused opens: " + juce::String (refusedLibraryOpens());
                return refusedLibraryOpens() > 0;
            } });
    }

    void buildWithoutWebKitSteps()
    {
        steps.push_back ({ "without WebKitGTK the editor says what to install, through its start-up", 20000, [this]
            {
                if (editor == nullptr)
                    openEditor (true);
                auto* notice = dynamic_cast<orvane::WebViewMissingNotice*> (editor->findChildWithID (orvane::WebViewMissingNotice::componentId));
                lastAnswer = "ticks " + juce::String (editor->getTicks()) + ", browser " + (editor->getBrowser() != nullptr ? "made" : "none")
                    + ", notice " + (notice != nullptr ? (notice->isShowing() ? "showing" : "hidden") : "none")
                    + ", refused opens " + juce::String (refusedLibraryOpens());
                return editor->getElapsedMs() > WebUiEditor::Schedule::scriptsUntilMs + WebUiEditor::Schedule::lateScriptEveryMs
                    && editor->getBrowser() == nullptr && notice != nullptr && notice->isShowing()
                    && notice->getBounds() == editor->getLocalBounds()
                    && orvane::WebViewMissingNotice::message().contains ("libwebkit2gtk-4.1-0")
                    && refusedLibraryOpens() > 0;
            },
            true });

        steps.push_back ({ "the notice keeps to the editor's size", 1000, [this]
            {
                auto* notice = editor->findChildWithID (orvane::WebViewMissingNotice::componentId);
                editor->setSize (700, 400);
                const bool followed = notice->getBounds() == editor->getLocalBounds();
                editor->setSize (kr::editor_size::designWidth, kr::editor_size::designHeight);
                if (! followed || notice->getBounds() != editor->getLocalBounds())
                    return false;
                saveSnapshot (*editor, "editor-notice.png");
                return true;
            } });

        // The notice tells the user to use the host's controls: a run started there is
        // applied by the plug-in, exactly once, with no page to take part.
        steps.push_back ({ "behind the notice, the plug-in applies a host-started ASSIST answer once", 10000, [this]
            {
                auto& run = processor->assistRun;
                if (assistHost == nullptr)
                {
                    processor->setRateAndBufferSizeDetails (48000.0, 480);
                    processor->prepareToPlay (48000.0, 480);
                    answersBefore = run.status().answerCount;
                    assistHost = std::make_unique<HostRecorder> (*processor);
                    processor->params.getParameter (ids::assistRun)->setValueNotifyingHost (1.0f);
                    return false;
                }
                if (run.status().state == kr::AssistRun::State::listening && ! assistFed)
                {
                    // Ten seconds of wide noise at once; the processor's own timer ends the run.
                    juce::Random random (7);
                    juce::AudioBuffer<float> buffer (2, 480);
                    juce::MidiBuffer midi;
                    for (int block = 0; block < 1020; ++block)
                    {
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                        {
                            const float m = 0.1f * (random.nextFloat() - 0.5f), side = 0.1f * (random.nextFloat() - 0.5f);
                            buffer.setSample (0, i, m + side);
                            buffer.setSample (1, i, m - side);
                        }
                        processor->processBlock (buffer, midi);
                    }
                    assistFed = true;
                    return false;
                }
                auto& trace = assistHost->trace;
                lastAnswer = "answers " + juce::String (run.status().answerCount - answersBefore) + ", width " + juce::String (trace[ids::width])
                    + ", output " + juce::String (trace[ids::output]) + ", match " + juce::String (trace[ids::autoMatch]);
                return run.status().answerCount == answersBefore + 1 && run.status().answerOk
                    && trace[ids::width] == "bve" && trace[ids::output] == "bve" && trace[ids::autoMatch] == "bve"
                    && processor->params.getRawParameterValue (ids::autoMatch)->load() == 1.0f
                    && processor->params.getRawParameterValue (ids::output)->load() == 0.0f;
            } });
    }

    void buildSteps()
    {
        addFirstOpeningSteps();

        steps.push_back ({ "the web view is made once the editor is on screen", 10000, [this]
            {
                if (! reopened)
                {
                    openEditor (false);
                    reopened = true;
                }
                return editor->getBrowser() != nullptr && editor->getBrowser()->isShowing();
            },
            true });

        steps.push_back ({ "the web view covers the editor", 1000, [this]
            {
                const auto covers = [this]
                { return editor->getBrowser()->getBounds() == editor->getLocalBounds(); };
                if (! covers() || editor->getLocalBounds() != juce::Rectangle<int> (0, 0, 1024, 600))
                    return false;
                editor->setSize (700, 400);
                const bool followed = covers();
                editor->setSize (1024, 600);
                return followed && covers();
            } });

        steps.push_back ({ "before its page tick the web view is empty", 20000, [this]
            {
                if (! ask ("(function(){return JSON.stringify({url:location.href,kr:!!window.KR});})()",
                        [] (const juce::var& v)
                        { return v["url"] == "about:blank" && ! (bool) v["kr"]; }))
                    return false;
                const bool early = editor->getTicks() <= pageRequestTick;
                blankSeen = true;
                return early;
            },
            true });

        steps.push_back ({ "the page installs window.KR", 30000, [this]
            {
                if (editor->getTicks() <= pageRequestTick || ! pageHasApi())
                    return false;
                pageReady = true;
                return true;
            },
            true });

        steps.push_back ({ "start-up scripts are over", 10000, [this]
            { return editor->getTicks() > startUpScriptTicks + 3; } });
        steps.push_back ({ "the page is read as UTF-8", 5000, [this]
            {
                return ask ("(function(){return JSON.stringify({cs:document.characterSet});})()",
                    [] (const juce::var& v)
                    { return v["cs"] == "UTF-8"; });
            } });

        steps.push_back ({ "the page shows the thirteen values the processor had", 5000, [this]
            {
                return ask (controlsJs, showsPreset);
            } });

        steps.push_back ({ "the page shows the engine's meters", 5000, [this]
            {
                return ask (metersJs, [] (const juce::var& v)
                    {
                const juce::StringArray expected { "+0.90", "+0.80", "+0.70", "+0.60", "+0.50",
                                                   "+0.40", "+0.30", "+0.20", minus + "0.30", "+0.10" };
                auto* bars = v["bars"].getArray();
                if (bars == nullptr || bars->size() != 10)
                    return false;
                for (int i = 0; i < 10; ++i)
                    if ((*bars)[i].toString() != expected[i])
                        return false;
                return v["overall"] == minus + "0.50"; });
            } });

        steps.push_back ({ "meters stay live", 5000, [this]
            {
                processor->engine.meters.correlation = 0.75f;
                return ask (metersJs, [] (const juce::var& v)
                    { return v["overall"] == "+0.75"; });
            } });

        // Nothing moves (no audio runs here): after the read-outs have caught up, the
        // editor sends nothing and the page draws no frame, by its own count; the
        // editor's tick has slowed to its idle rate.
        steps.push_back ({ "with steady meters the page draws no frame for two seconds, and the tick idles", 10000, [this]
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (stillFrom == 0)
                    stillFrom = now + 500;
                if (now < stillFrom)
                    return false;
                return ask ("(function(){return JSON.stringify(KR.drawn());})()", [this, now] (const juce::var& v)
                    {
                    const auto frames = (int) v["frames"];
                    if (stillFrames < 0 || now - stillFrom < 2000)
                    {
                        if (stillFrames < 0)
                            stillFrames = frames;
                        return false;
                    }
                    lastAnswer << " (frames were " << stillFrames << "; tick " << editor->getTickInterval() << " ms)";
                    return frames == stillFrames && editor->getTickInterval() == WebUiEditor::idleTickMs; });
            } });

        steps.push_back ({ "KR.onParam('width', 150) moves the processor with one gesture", 5000, [this]
            {
                if (! sentWidth)
                {
                    host->trace.clear();
                    editor->getBrowser()->evaluateJavascript ("KR.onParam('width', 150)");
                    sentWidth = true;
                }
                const auto width = processor->params.getRawParameterValue (ids::width)->load();
                const auto& trace = host->trace[ids::width];
                lastAnswer = "width " + juce::String (width) + ", host saw " + juce::String (trace);
                return juce::exactlyEqual (width, 150.0f) && trace == "bve" && ! editor->hasOpenGesture (ids::width);
            } });

        steps.push_back ({ "a host change of safe reaches the page", 5000, [this]
            {
                if (! hostSetSafe)
                {
                    processor->params.getParameter (ids::safe)->setValueNotifyingHost (1.0f);
                    hostSetSafe = true;
                }
                return ask (controlsJs, [] (const juce::var& v)
                    { return (bool) v["safeOn"] && ! (bool) v["safeOff"]; });
            } });

        steps.push_back ({ "exactly one embed-fix style, and the page root fills the view", 5000, [this]
            {
                return ask (layoutJs, [] (const juce::var& v)
                    {
                auto* root = v["root"].getArray();
                return (int) v["fixes"] == 1 && (int) v["demo"] == 0 && root != nullptr && root->size() == 4
                    && juce::exactlyEqual ((double) (*root)[0], 0.0) && juce::exactlyEqual ((double) (*root)[1], 0.0)
                    && juce::exactlyEqual ((double) (*root)[2], 1024.0) && juce::exactlyEqual ((double) (*root)[3], 600.0); });
            } });

        for (const auto& c : startCases)
            addStartCase (c);

        for (const auto& c : scaleCases)
            addScaleCase (c);
        addResizeSteps();
    }

    void closeEditor()
    {
        window.reset();
        editor = nullptr; // the test's clock may still run
    }

    // Sets the desktop's scale the way the desktop does, for the editors opened next.
    void setDesktop (const ScaleCase& c)
    {
        juce::File (conf).replaceWithText (c.xsettings);
        kill ((pid_t) daemon, SIGHUP);
        screen.setResources (c.resources);
        if (c.gdkScale != nullptr)
            setenv ("GDK_SCALE", c.gdkScale, 1);
        else
            unsetenv ("GDK_SCALE");
    }

    // The framework has seen what the daemon now says.
    static bool desktopSays (const ScaleCase& c)
    {
        return juce::approximatelyEqual (orvane::desktop::scaleOf (orvane::desktop::currentHints()), c.scale);
    }

    // The editor opened on a desktop scaled by s: the window is the design size
    // times s, the page fills it, looks as it does at 100 % and takes the pointer
    // where it draws its controls.
    void addScaleCase (const ScaleCase& c)
    {
        steps.push_back ({ c.name, 30000, [this, &c]
            {
                if (conf.isEmpty() || daemon <= 0)
                {
                    lastAnswer = "no XSETTINGS daemon: run through tests/editor/scaled-desktop.sh";
                    return false;
                }
                if (scaling.name != c.name)
                {
                    scaling = {};
                    scaling.name = c.name;
                    closeEditor();
                    setDesktop (c);
                    // OUTPUT at 0 dB, where a drag upwards has room to move it.
                    processor->params.getParameter (ids::output)->setValueNotifyingHost (0.5f);
                }
                if (! scaling.opened)
                {
                    if (! desktopSays (c))
                    {
                        const auto h = orvane::desktop::currentHints();
                        lastAnswer = "the desktop does not say " + juce::String (c.scale) + " yet: factor "
                            + juce::String (h.windowScalingFactor.value_or (-1)) + ", Xft/DPI " + juce::String (h.xftDpi.value_or (-1))
                            + ", GDK_SCALE '" + h.gdkScale + "', resources '" + h.resources + "'";
                        return false;
                    }
                    openEditor (true);
                    scaling.opened = true;
                }
                const auto want = juce::Rectangle<int> (juce::roundToInt (kr::editor_size::designWidth * c.scale),
                    juce::roundToInt (kr::editor_size::designHeight * c.scale));
                lastAnswer = "editor " + editor->getScreenBounds().toString() + ", page " + lastAnswer;
                if (editor->getScreenBounds().withZeroOrigin() != want || ! editor->isPageConfirmed())
                    return false;
                return ask (fitJs, [] (const juce::var& v)
                    { return fills (v); });
            },
            true });

        steps.push_back ({ "  the page brought back to 100 % looks as it does at 100 %", 10000, [this, &c]
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (scaling.shotAtMs == 0)
                {
                    // The goniometer's cloud moves with the page's clock; the pointer
                    // must not hover a control and raise its tooltip.
                    editor->getBrowser()->evaluateJavascript ("(function(){var s=document.createElement('style');"
                                                              "s.textContent='#cloud{visibility:hidden!important}';document.head.appendChild(s);})()");
                    screen.moveTo ({ 2590, 1490 });
                    scaling.shotAtMs = now;
                    return false;
                }
                if (now - scaling.shotAtMs < 1000)
                    return false;

                const auto seen = screen.capture (editor->getScreenBounds());
                const auto shot = toDesignSize (seen);
                const auto name = "editor-at-" + juce::String (juce::roundToInt (c.scale * 100));
                const auto file = juce::File (ORVANE_SCREENSHOT_FILE).getSiblingFile (name + ".png");
                saveImage (seen, file.getSiblingFile (name + "-as-seen.png"));
                saveImage (shot, file);

                if (reference.isNull())
                {
                    reference = shot;
                    referenceAsSeen = seen;
                    // The tolerance must fail the faults it is there for: a page drawn
                    // twice as large (its top-left quarter shown) and one cut at the right.
                    const auto doubled = toDesignSize (reference.getClippedImage ({ 0, 0, 512, 300 }));
                    auto cut = reference.createCopy();
                    cut.clear ({ 683, 0, 341, 600 }, juce::Colours::black);
                    const auto doubledShare = differentShare (reference, doubled), cutShare = differentShare (reference, cut);
                    lastAnswer = "doubled page differs by " + juce::String (doubledShare, 3) + ", cut page by " + juce::String (cutShare, 3);
                    std::printf ("  note: %s\n", lastAnswer.toRawUTF8());
                    return doubledShare > maxDifferentShare && cutShare > maxDifferentShare;
                }
                const auto share = differentShare (reference, shot);
                const auto stretched = referenceAsSeen.rescaled (seen.getWidth(), seen.getHeight(), juce::Graphics::highResamplingQuality);
                const auto sharpness = edgeEnergy (seen) / edgeEnergy (stretched);
                lastAnswer = juce::String (share, 4) + " of the pixels differ, " + juce::String (sharpness, 2)
                    + " times as sharp as the page at 100 % stretched; see " + file.getFullPathName();
                if (share > maxDifferentShare || sharpness < minSharpnessOverStretched)
                    return false;
                std::printf ("  note: %.4f of the pixels differ from the page at 100 %% (at most %.2f); %.2f times as sharp as it "
                             "stretched (at least %.1f)\n",
                    share, maxDifferentShare, sharpness, minSharpnessOverStretched);
                return true;
            } });

        steps.push_back ({ "  a drag on the screen at the OUTPUT knob moves OUTPUT", 10000, [this]
            {
                if (outputKnob.x < 0.0)
                {
                    // At 100 % the page's pixels are the design's.
                    return ask (outputKnobJs, [this] (const juce::var& v)
                        {
                        // The framework hands the result of a script evaluated without a
                        // callback to the next one waiting: take only a knob's answer.
                        if (v.getDynamicObject() != nullptr && v.hasProperty ("x") && (double) v["x"] > 0.0)
                            outputKnob = { (double) v["x"], (double) v["y"] };
                        return false; });
                }
                auto* output = processor->params.getParameter (ids::output);
                if (! scaling.dragged)
                {
                    scaling.outputBefore = output->getValue();
                    host->trace.clear();
                    const auto k = editor->getWidth() / (double) kr::editor_size::designWidth;
                    const auto at = editor->getScreenBounds().getTopLeft() + (outputKnob * k).roundToInt();
                    screen.drag (at, { 0, -juce::roundToInt (40 * k) }, 5);
                    scaling.dragged = true;
                    return false;
                }
                const auto& trace = host->trace[ids::output];
                lastAnswer = "OUTPUT " + juce::String (output->getValue()) + " (was " + juce::String (scaling.outputBefore) + "), host saw " + juce::String (trace);
                return output->getValue() > scaling.outputBefore + 0.01f && trace.size() >= 3 && trace.front() == 'b'
                    && trace.back() == 'e' && ! editor->hasOpenGesture (ids::output);
            } });
    }

    // A host (or the user at the window's corner) resizes the editor on a desktop at
    // 150 %; the page follows and the size outlives the editor and the processor.
    void addResizeSteps()
    {
        static const ScaleCase& desktop = scaleCases[1];
        for (const double share : { kr::editor_size::minScale, kr::editor_size::maxScale })
        {
            steps.push_back ({ share < 1.0 ? "resized to 75 %, the page fits and the size is stored" : "resized to 200 %, the page fits and the size is stored", 30000, [this, share]
                {
                    if (scaling.name != desktop.name)
                    {
                        scaling = {};
                        scaling.name = desktop.name;
                        closeEditor();
                        setDesktop (desktop);
                    }
                    if (! scaling.opened)
                    {
                        if (! desktopSays (desktop))
                            return false;
                        openEditor (true);
                        scaling.opened = true;
                    }
                    if (! editor->isPageConfirmed())
                        return false;
                    const auto unit = desktop.scale;
                    const auto want = juce::Rectangle<int> (juce::roundToInt (kr::editor_size::designWidth * share * unit),
                        juce::roundToInt (kr::editor_size::designHeight * share * unit));
                    if (editor->getLocalBounds() != want)
                    {
                        // As the stand-alone window and the LV2 wrapper hand a host's size on.
                        editor->setBoundsConstrained (want);
                        return false;
                    }
                    const auto stored = processor->viewModel().editorScale();
                    lastAnswer = "stored " + juce::String (stored) + ", page " + lastAnswer;
                    if (std::abs (stored - share) > 0.002)
                        return false;
                    return ask (fitJs, [] (const juce::var& v)
                        { return fills (v); });
                } });
        }

        steps.push_back ({ "reopened from the saved state, the editor has the size it had and the page fits it", 30000, [this]
            {
                if (! scaling.reopened)
                {
                    juce::MemoryBlock saved;
                    processor->getStateInformation (saved);
                    window.reset();
                    host.reset();
                    processor = std::make_unique<OrvaneProcessor>();
                    processor->setStateInformation (saved.getData(), (int) saved.getSize());
                    host = std::make_unique<HostRecorder> (*processor);
                    openEditor (true);
                    scaling.reopened = true;
                }
                const auto want = juce::Rectangle<int> (juce::roundToInt (kr::editor_size::designWidth * 2.0 * 1.5),
                    juce::roundToInt (kr::editor_size::designHeight * 2.0 * 1.5));
                lastAnswer = "editor " + editor->getLocalBounds().toString() + ", page " + lastAnswer;
                if (editor->getLocalBounds() != want || ! editor->isPageConfirmed())
                    return false;
                return ask (fitJs, [] (const juce::var& v)
                    { return fills (v); });
            } });
    }

    static void saveImage (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // A new processor with settings the page does not start with, opened before any
    // audio: the page must show exactly those values and neutral meters, however late
    // it becomes ready, and a drag on it must reach the host as one gesture.
    void addStartCase (const StartCase& c)
    {
        steps.push_back ({ c.name, c.bootDelayMs + c.reloadAfterMs + 30000, [this, c]
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (startCase.name != c.name)
                {
                    startCase = {};
                    startCase.name = c.name;
                    window.reset();
                    host.reset();
                    processor = std::make_unique<OrvaneProcessor>();
                    auto set = [this] (const char* id, float plain)
                    {
                        auto* p = processor->params.getParameter (id);
                        p->setValueNotifyingHost (p->convertTo0to1 (plain));
                    };
                    set (ids::width, 150.0f);
                    set (ids::trimLow, -20.0f);
                    set (ids::safe, 0.0f);
                    set (ids::tuneKey, 5.0f); // D
                    host = std::make_unique<HostRecorder> (*processor);
                    pageLoads = 0;
                    openEditor (true, c.bootDelayMs);
                }

                if (c.reloadAfterMs >= 0 && ! startCase.reloaded)
                {
                    if (startCase.readyAtMs == 0)
                    {
                        if (ask ("(function(){return JSON.stringify({kr:!!(window.KR&&window.KR.setParam)});})()",
                                [] (const juce::var& v)
                                { return (bool) v["kr"]; }))
                            startCase.readyAtMs = now;
                    }
                    else if (now - startCase.readyAtMs >= (juce::uint32) c.reloadAfterMs && ! waiting && editor->getBrowser() != nullptr)
                    {
                        editor->getBrowser()->evaluateJavascript ("location.reload()");
                        startCase.reloaded = true;
                        answer.reset();
                    }
                    return false;
                }

                const int load = c.reloadAfterMs >= 0 ? 2 : 1;
                return ask (startupJs(), [this, load] (const juce::var& v)
                    { return (int) v["load"] == load && showsCaseValues (v["c"]) && showsNeutralMeters (v)
                          && editor->isPageConfirmed(); });
            } });

        steps.push_back ({ "  then a page drag of WIDTH reaches the processor as one gesture", 5000, [this]
            {
                if (! startCase.dragged)
                {
                    host->trace.clear();
                    editor->getBrowser()->evaluateJavascript (dragWidthJs);
                    startCase.dragged = true;
                }
                const auto width = processor->params.getRawParameterValue (ids::width)->load();
                const auto trace = host->trace[ids::width];
                const bool oneGesture = trace.size() >= 3 && trace.front() == 'b' && trace.back() == 'e'
                    && trace.find_first_not_of ('v', 1) == trace.size() - 1;
                if (! oneGesture || editor->hasOpenGesture (ids::width) || juce::exactlyEqual (width, 150.0f))
                {
                    lastAnswer = "width " + juce::String (width) + ", host saw " + juce::String (trace);
                    return false;
                }
                return ask (controlsJs, [width] (const juce::var& v)
                    { return v["width"] == juce::String (juce::roundToInt (width)) + "%"; });
            } });
    }

    static juce::String startupJs()
    {
        return juce::String ("(function(){"
                             "var ascii=function(t){return t.replace(/[\\u0080-\\uffff]/g,function(c){return '\\\\u'+('000'+c.charCodeAt(0).toString(16)).slice(-4);});};"
                             "var held=Array.prototype.filter.call(document.querySelectorAll('.held'),function(e){return e.style.opacity!=='0';}).length;"
                             "return ascii(JSON.stringify({load:window.__krLoad||0,held:held,"
                             "widthRo:(document.getElementById('ro-width')||{}).textContent,"
                             "c:JSON.parse(")
            + controlsJs + "),m:JSON.parse(" + metersJs + ")}));})()";
    }

    static bool showsCaseValues (const juce::var& v)
    {
        return v["tuneOn"] == "ON" && v["key"] == "D" && v["pitch"] == "440 Hz" && v["width"] == "150%"
            && v["trimLow"] == minus + "20" && v["trimMid"] == "0" && v["trimHigh"] == "0"
            && v["mono"] == "120" && ! (bool) v["safeOn"] && (bool) v["safeOff"]
            && ! (bool) v["mono1"] && ! (bool) v["diff"] && v["output"] == "0.0"
            && (bool) v["matched"] && v["margin"] == "MODERATE";
    }

    // Before any audio: no band held, every band given as asked, correlations +1.
    static bool showsNeutralMeters (const juce::var& v)
    {
        auto* bars = v["m"]["bars"].getArray();
        if (bars == nullptr || bars->size() != 10)
            return false;
        for (const auto& bar : *bars)
            if (bar.toString() != "+1.00")
                return false;
        return (int) v["held"] == 0 && v["widthRo"] == "150 / 150%" && v["m"]["overall"] == "+1.00";
    }

    // A picture of one component, drawn by the framework, for a person to look at. Not a check.
    static void saveSnapshot (juce::Component& c, const char* name)
    {
        const auto out = juce::File (ORVANE_SCREENSHOT_FILE).getSiblingFile (name);
        out.deleteFile();
        juce::FileOutputStream stream (out);
        if (stream.openedOk() && juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), stream))
            std::printf ("  snapshot: %s\n", out.getFullPathName().toRawUTF8());
    }

    // A picture of the editor's window as it was last seen, for a person to look at.
    // Not a check.
    void saveScreenshot()
    {
        const juce::File out (ORVANE_SCREENSHOT_FILE);
        out.deleteFile();
        if (editor != nullptr)
            saveImage (screen.capture (editor->getScreenBounds()), out);
        if (out.existsAsFile())
            std::printf ("  screenshot: %s\n", out.getFullPathName().toRawUTF8());
    }

    void timerCallback() override
    {
        if (current >= steps.size())
        {
            if (! finished)
                saveScreenshot();
            finished = true;
            stopTimer();
            quit();
            return;
        }

        auto& step = steps[current];
        if (stepStartMs == 0)
            stepStartMs = juce::Time::getMillisecondCounter();

        if (step.poll())
        {
            std::printf ("PASS %s\n", step.name);
            ++passed;
            next();
        }
        else if (juce::Time::getMillisecondCounter() - stepStartMs > (juce::uint32) step.timeoutMs)
        {
            std::printf ("FAIL %s (last seen: %s)\n", step.name, lastAnswer.toRawUTF8());
            ++failed;
            const bool essential = step.essential;
            next();
            if (essential)
            {
                failed += (int) (steps.size() - current);
                current = steps.size();
            }
        }
        std::fflush (stdout);
    }

    void next()
    {
        ++current;
        stepStartMs = 0;
        answer.reset();
        lastAnswer = {};
    }

    std::unique_ptr<OrvaneProcessor> processor;
    std::unique_ptr<HostRecorder> host;
    // The ASSIST run behind the native notice: what the host saw of it, and its progress.
    std::unique_ptr<HostRecorder> assistHost;
    int answersBefore = 0;
    bool assistFed = false;
    WebUiEditor* editor = nullptr; // owned by the window
    std::unique_ptr<EditorWindow> window;
    Clock clock;

    std::vector<Step> steps;
    size_t current = 0;
    juce::uint32 stepStartMs = 0;
    std::optional<std::pair<juce::String, juce::var>> answer; // script, its result
    juce::String lastAnswer;
    int apiTick = -1;
    // Ticks the test has driven; the editor's clock when the test drives it.
    int drivenTicks = 0;
    // The schedule's times as the test's driven ticks.
    static constexpr int pageRequestTick = (int) (WebUiEditor::Schedule::pageRequestMs / WebUiEditor::tickMs);
    static constexpr int startUpScriptTicks = (int) (WebUiEditor::Schedule::scriptsUntilMs / WebUiEditor::tickMs);
    bool apiTickNoted = false;
    std::atomic<int> pageLoads { 0 }; // counted by the resource provider's thread
    struct
    {
        const char* name = nullptr; // the case these belong to
        bool reloaded = false, dragged = false;
        juce::uint32 readyAtMs = 0;
    } startCase;
    bool waiting = false, pageReady = false, blankSeen = false, reopened = false, sentWidth = false, hostSetSafe = false;
    bool finished = false, skipped = false;
    juce::uint32 stillFrom = 0;
    int stillFrames = -1;
    int passed = 0, failed = 0;

    // The desktop scale cases: the daemon the test runs under, the screen, the page
    // at 100 % and where its OUTPUT knob is.
    juce::String conf = juce::SystemStats::getEnvironmentVariable ("ORVANE_XSETTINGS_CONF", {});
    int daemon = juce::SystemStats::getEnvironmentVariable ("ORVANE_XSETTINGS_PID", "0").getIntValue();
    x_screen::Screen screen;
    juce::Image reference, referenceAsSeen;
    juce::Point<double> outputKnob { -1.0, -1.0 };
    struct
    {
        const char* name = nullptr; // the case these belong to
        bool opened = false, dragged = false, reopened = false;
        juce::uint32 shotAtMs = 0;
        float outputBefore = 0.0f;
    } scaling;
};

int main (int argc, char* argv[])
{
    return window_test::run<WebViewTestApp> (argc, argv);
}
