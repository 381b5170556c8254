#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/EditorSizing.h"
#include "editor/PageLink.h"
#include "editor/PageProtocol.h"
#include "editor/PageSchedule.h"
#include "editor/ParameterEdits.h"
#include "editor/SessionHeader.h"
#include "editor/WebViewFallback.h"
#include "plugin/ViewModel.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The plug-in's editor: a web view showing the embedded control page, and the tick
// that keeps the page current. Its parts each own one concern: the page link
// (scripts out, events in, the ready handshake), the schedule (start-up and the
// tick's rate, in time), the size, the parameters' edits and echoes, and the
// session header; the editor itself owns the web view, the meters and ASSIST's news.
class WebUiEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using Schedule = orvane::PageSchedule;
    static constexpr int tickMs = Schedule::tickMs;
    static constexpr int idleTickMs = Schedule::idleTickMs;

    // The editor sees the plug-in only through the model; the framework's editor
    // base needs the processor object itself. The clock times every schedule; the
    // system's unless a test brings its own.
    WebUiEditor (kr::ViewModel& model, juce::AudioProcessor& processor, orvane::Clock clock = {});
    ~WebUiEditor() override;

    void resized() override;
    void setScaleFactor (float newScale) override;
    void timerCallback() override;

    // Serves the embedded page for every path whose last segment has no full stop.
    static std::optional<juce::WebBrowserComponent::Resource> provide (const juce::String& path);

    // The native event's handler: a page object {bind, value}.
    void handleEvent (const juce::var& payload) { link.receive (payload); }

    // Every script the editor sends to the page goes through here; it does nothing
    // while the web view does not exist yet.
    std::function<void (const juce::String&)>& evaluate;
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
    // Ticks run so far (during a tick, its number from 0), and the time since the editor was made.
    int getTicks() const noexcept { return ticks; }
    double getElapsedMs() const { return schedule.elapsedMs(); }
    // The interval the editor wants its tick at now: tickMs, or idleTickMs while idle.
    int getTickInterval() const noexcept { return tickInterval; }
    bool hasOpenGesture (const juce::String& paramId) const { return edits.hasOpenGesture (paramId); }
    bool isPageRequested() const noexcept { return schedule.pageRequested(); }
    bool isPageConfirmed() const noexcept { return link.isConfirmed(); }
    double getUnitScale() const noexcept { return sizing.getUnitScale(); }
    // Takes the size a restored state brought, if it differs from the one shown;
    // every tick calls it.
    void followStoredSize() { sizing.followStoredSize(); }

private:
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    juce::WebBrowserComponent::Options makeOptions();
    void createBrowserWhenShowing();
    void loadPage();
    // One tick's work: the start-up schedule, gesture ends, meters, the session, the
    // page's ready event, ASSIST's news, the scripts and the parameters' pushes.
    void tick();

    // The page has (re)loaded and has its window.KR: everything it may have missed.
    void answerPageReady();
    // A run listening that the page has not been told of, and each new outcome.
    void sendAssistNews();
    // Sets the tick's interval; a stopped timer (a test that moves the tick) stays stopped.
    void setTickInterval (int ms);
    void openManual();
    void openSite();

    // Made only once the editor is on screen: a host may build the editor without a
    // display (LV2's ui.ttl step), and the web view's process needs one.
    std::unique_ptr<juce::WebBrowserComponent> browser;
    // Shown instead of the web view when none can be made (WebKitGTK missing).
    std::unique_ptr<orvane::WebViewMissingNotice> missingWebView;

    kr::ViewModel& model;
    const orvane::Clock clock;
    orvane::PageLink link;
    orvane::PageSchedule schedule { clock };
    orvane::EditorSizing sizing { *this, model };
    orvane::ParameterEdits edits;
    orvane::SessionHeader header;

    int ticks = 0;
    int tickInterval = tickMs;
    int lastAnswerCount = 0;
    bool listeningAnnounced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebUiEditor)
};
