#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/PageProtocol.h"
#include "editor/WebViewFallback.h"
#include "plugin/EditorSize.h"
#include "plugin/ViewModel.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvane
{
// The whole number of ticks nearest to a time, for a schedule that is set in time.
constexpr int ticksNearest (int tickMs, int ms) { return (ms + tickMs / 2) / tickMs; }
} // namespace orvane

// The plug-in's editor: a web view showing the embedded control page, the bridge
// for the page's "krparam" events, and the 50 ms tick that keeps the page current.
class WebUiEditor : public juce::AudioProcessorEditor, public juce::Timer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Bind = orvane::page::Bind;
    static constexpr const auto& binds = orvane::page::binds;

    // The tick, and so the meters' rate: every meters call is a frame of the software-
    // rendered web view, and 20 a second keep the bars' motion smooth at two thirds
    // of the cost of 30.
    static constexpr int tickMs = 50;
    static constexpr int pageRequestTick = orvane::ticksNearest (tickMs, 500);
    static constexpr int lastScriptTick = orvane::ticksNearest (tickMs, 1950);
    static constexpr int lastFullPushTick = orvane::ticksNearest (tickMs, 1000);
    static constexpr int gestureEndTicks = orvane::ticksNearest (tickMs, 200);
    // Past lastScriptTick, a page that has not said it is ready still gets the
    // bridge and embed-fix scripts this often.
    static constexpr int lateScriptEveryTicks = orvane::ticksNearest (tickMs, 165);
    // Once the page is confirmed, no gesture is open and this many ticks in a row had
    // nothing to send (silence, a stopped transport, no automation), the tick slows to
    // idleTickMs; the first tick that sends anything, or a page edit, brings back tickMs.
    static constexpr int quietTicksBeforeIdle = orvane::ticksNearest (tickMs, 500);
    static constexpr int idleTickMs = 100;

    // The editor sees the plug-in only through the model; the framework's editor
    // base needs the processor object itself.
    WebUiEditor (kr::ViewModel& model, juce::AudioProcessor& processor);
    ~WebUiEditor() override;

    void resized() override;
    // The host's own scale (VST3's content scale, LV2's scale factor); the framework
    // applies it as a transform, and the editor then leaves the desktop's scale to it.
    void setScaleFactor (float newScale) override;
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Serves the embedded page for every path whose last segment has no full stop.
    static std::optional<juce::WebBrowserComponent::Resource> provide (const juce::String& path);

    // The "krparam" handler: a page object {bind, value}.
    void handleEvent (const juce::var& payload);

    // Every script the editor sends to the page goes through here; it does nothing
    // while the web view does not exist yet.
    std::function<void (const juce::String&)> evaluate;
    // Answers the web view's resource requests; provide unless a test serves a
    // changed document. Set it before the editor is first shown.
    std::function<std::optional<juce::WebBrowserComponent::Resource> (const juce::String&)> serve = provide;
    // Opening the maker's site and the manual leaves the plug-in through these.
    std::function<void (const juce::URL&)> openUrl;
    std::function<void (const juce::File&)> openFile;

    // The manual's two possible places, system-wide first.
    static std::array<juce::File, 2> manualCandidates();
    // The first candidate that is a file; none when neither is.
    static std::optional<juce::File> findManual (const std::array<juce::File, 2>& candidates);

    juce::WebBrowserComponent* getBrowser() const noexcept { return browser.get(); }
    int getTicks() const noexcept { return ticks; }
    // The interval the editor wants its tick at now: tickMs, or idleTickMs while idle.
    int getTickInterval() const noexcept { return tickInterval; }
    bool hasOpenGesture (const juce::String& paramId) const;
    bool isPageConfirmed() const noexcept { return pageConfirmed; }
    // Editor pixels per design pixel at the design size: the desktop's scale, less
    // what the framework and the host apply already.
    double getUnitScale() const noexcept { return unitScale; }
    // Takes the size a restored state brought, if it differs from the one shown;
    // every tick calls it.
    void followStoredSize();

private:
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Sets the size limits and the size for a share of the design size.
    void applyScale (double userScale);
    void updateUnitScale();

    juce::WebBrowserComponent::Options makeOptions();
    void createBrowserWhenShowing();

    void pushAllParams();
    void answerPageReady();
    // Every script the tick sends leaves through here, which notes that it sent one.
    void send (const juce::String& script);
    // Sends a call whose text differs from the last one sent, and keeps it as the last.
    void sendIfChanged (juce::String script, juce::String& lastSent);
    // Ends the host's gesture of every drag still open.
    void endOpenGestures();
    // Sets the tick's interval; a stopped timer (a test that moves the tick) stays stopped.
    void setTickInterval (int ms);

    // Page edits become undo steps: a step opens with the first value the page sets
    // and takes every parameter that edit changes. A click closes it at once; a
    // drag, when the page says the drag ended or its gesture runs out, or when any
    // other edit, preset, A/B, undo or ASSIST action comes first.
    void openStep (kr::Param param);
    void closeStep();
    bool handleSessionEvent (const juce::String& bind, const juce::var& value);
    orvane::page::Session session() const;
    void refreshUserPresets();
    // A preset action's outcome: a failure's message stays on the page until the next.
    void notePresetResult (const juce::Result& result);

    void setFloat (juce::AudioParameterFloat& param, const juce::var& value);
    void setBool (juce::AudioParameterBool& param, const juce::var& value);
    void setChoice (juce::AudioParameterChoice& param, const juce::var& value, bool byNumber);
    void setChoiceIdx (juce::AudioParameterChoice& param, int index);
    void openManual();
    void openSite();

    kr::ViewModel& model;
    // Made only once the editor is on screen: a host may build the editor without a
    // display (LV2's ui.ttl step), and the web view's process needs one.
    std::unique_ptr<juce::WebBrowserComponent> browser;
    // Shown instead of the web view when none can be made (WebKitGTK missing).
    std::unique_ptr<orvane::WebViewMissingNotice> missingWebView;
    std::map<juce::String, int> bindIndex;
    std::array<std::atomic<bool>, orvane::page::numBinds> dirty {};
    // The tick of the last page edit of each float whose gesture is open.
    std::map<juce::AudioParameterFloat*, int> openGestures;
    std::atomic<bool> applyingFromPage { false };
    int ticks = 0;
    int tickInterval = tickMs;
    // Ticks in a row that sent nothing, and whether the current one has sent anything.
    int quietTicks = 0;
    bool sentThisTick = false;
    int lastAnswerCount = 0;
    // The last meters call sent; an identical one is not sent again.
    juce::String lastMetersSent;
    // The same for the session call (presets, A/B, undo).
    juce::String lastSessionSent;
    // The user's preset names, read again whenever the page or a preset action may
    // have changed them, never on the tick.
    juce::StringArray userPresetNames;
    const juce::StringArray factoryPresetNames { model.factoryPresetNames() };
    juce::String presetNote;

    // The open undo step of page edits: the comparison before it, its parameter and
    // every parameter it has changed.
    struct OpenStep
    {
        kr::Comparison before;
        kr::Param param;
        std::array<bool, kr::numParams> touched {};
    };
    std::optional<OpenStep> step;
    bool listeningAnnounced = false;
    bool pageRequested = false;
    // The page has said it is ready at least once; until then the start-up scripts
    // keep coming. A reload leaves it set: the reloaded page says so again.
    bool pageConfirmed = false;
    // A ready event waits here for the next tick, which answers it.
    bool readyPending = false;
    // An ASSIST outcome was sent before the page had said it was ready, so the page
    // may never have seen it; the editor has left its application to the page.
    bool outcomePending = false;

    double desktopScale = 1.0; // device pixels per pixel, as the desktop asks
    double hostScale = 1.0;
    double unitScale = 1.0;
    // The share of the design size last applied or stored; a restored state that
    // differs is applied by the watch.
    double appliedScale = kr::editor_size::defaultScale;
    bool applyingSize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebUiEditor)
};
