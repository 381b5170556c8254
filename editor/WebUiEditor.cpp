#include "editor/WebUiEditor.h"

#include <BinaryData.h>

namespace page = orvane::page;

namespace
{
orvane::Clock systemClock()
{
    return []
    { return juce::Time::getMillisecondCounterHiRes(); };
}
} // namespace

WebUiEditor::WebUiEditor (kr::ViewModel& m, juce::AudioProcessor& p, orvane::Clock c)
    : juce::AudioProcessorEditor (p)
    , evaluate (link.evaluate)
    , model (m)
    , clock (c ? std::move (c) : systemClock())
    , edits (model, model, link, clock, [this]
          {
              schedule.wake();
              setTickInterval (tickMs); })
    , header (model, link, [this]
          { edits.finishOpenEdits(); })
{
    evaluate = [this] (const juce::String& script)
    {
        if (browser != nullptr)
            browser->evaluateJavascript (script);
    };
    openUrl = [] (const juce::URL& url)
    { url.launchInDefaultBrowser(); };
    openFile = [] (const juce::File& file)
    { file.startAsProcess(); };

    namespace ev = page::event;
    link.on (ev::brandSite, [this] (const juce::var&)
        { openSite(); });
    link.on (ev::helpManual, [this] (const juce::var&)
        { openManual(); });
    link.on (ev::assistRun, [this] (const juce::var&)
        {
        listeningAnnounced = true;
        model.startAssist(); });
    link.on (ev::assistCancel, [this] (const juce::var&)
        {
        listeningAnnounced = false;
        model.cancelAssist(); });

    setWantsKeyboardFocus (false);
    lastAnswerCount = model.assistStatus().answerCount;
    startTimer (tickMs);
}

WebUiEditor::~WebUiEditor()
{
    stopTimer();
}

juce::WebBrowserComponent::Options WebUiEditor::makeOptions()
{
    return juce::WebBrowserComponent::Options {}
        .withNativeIntegrationEnabled()
        .withResourceProvider ([this] (const juce::String& path)
            { return serve (path); })
        .withEventListener (page::nativeEvent, [this] (const juce::var& payload)
            { handleEvent (payload); });
}

void WebUiEditor::createBrowserWhenShowing()
{
    if (browser != nullptr || missingWebView != nullptr || ! isShowing())
        return;

    browser = std::make_unique<juce::WebBrowserComponent> (makeOptions());
    if (! orvane::webViewStarted (*browser))
    {
        browser.reset();
        missingWebView = std::make_unique<orvane::WebViewMissingNotice>();
        addAndMakeVisible (*missingWebView);
        missingWebView->setBounds (getLocalBounds());
        return;
    }
    addAndMakeVisible (*browser);
    browser->setWantsKeyboardFocus (false);
    resized();

    // Shown only after the page's time: load it now rather than never.
    if (schedule.pageRequested())
        loadPage();
}

void WebUiEditor::loadPage()
{
    if (browser != nullptr)
        browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
}

void WebUiEditor::visibilityChanged()
{
    createBrowserWhenShowing();
}

void WebUiEditor::parentHierarchyChanged()
{
    createBrowserWhenShowing();
}

void WebUiEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (0, 0, getWidth(), getHeight());
    sizing.resized();
}

void WebUiEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    sizing.hostScaleChanged (newScale);
}

std::optional<juce::WebBrowserComponent::Resource> WebUiEditor::provide (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false);

    if (! path.isEmpty() && path != "/" && name.containsChar ('.'))
        return std::nullopt;

    // The document starts with a UTF-8 byte-order mark (the page build puts it
    // there): WebKitGTK drops the MIME type of a custom-scheme response and would
    // otherwise decode the page as windows-1252.
    const auto* bytes = reinterpret_cast<const std::byte*> (BinaryData::Orvane_embed_html);
    std::vector<std::byte> data (bytes, bytes + BinaryData::Orvane_embed_htmlSize);
    return juce::WebBrowserComponent::Resource { std::move (data), "text/html" };
}

//==============================================================================
void WebUiEditor::timerCallback()
{
    tick();
    ++ticks;
}

void WebUiEditor::tick()
{
    createBrowserWhenShowing();
    sizing.followStoredSize();
    link.beginTick();

    // A page whose ready event this tick answers needs no late scripts besides the answer's.
    const auto jobs = schedule.jobs (link.isConfirmed() || link.readyWaiting());
    if (jobs.requestPage)
        loadPage();
    if (! jobs.live)
        return;

    // First, so that a drag's undo step that closes here reaches the header at once.
    edits.endIdleGestures();

    // Meters for a window nobody can see (minimised, or hidden by the host) would
    // only keep the web view busy; the next tick after it shows again brings them.
    // Meters the page already has are not sent again: on silence or a stopped
    // transport the page then has nothing to draw, and the web view stays idle.
    if (browser == nullptr || isShowing())
        link.sendIfChanged (page::call::setMeters, page::metersJs (model.meters(), model.parameters()));
    header.send();

    if (link.takeReady())
        answerPageReady();

    sendAssistNews();

    if (jobs.scripts)
    {
        link.send (page::bridgeScript);
        link.send (page::embedFixScript);
    }
    if (jobs.fullPush)
        edits.pushAll();
    else
        edits.pushEchoes();

    // A still editor (silence, a stopped transport) wakes the host less often; the
    // start-up schedule, open gestures and a run listening keep the full rate.
    const bool busy = edits.anyGestureOpen() || model.assistStatus().listening;
    setTickInterval (schedule.interval (link.isConfirmed(), link.sentAnything(), busy));
}

void WebUiEditor::setTickInterval (int ms)
{
    if (ms == tickInterval)
        return;
    tickInterval = ms;
    if (isTimerRunning())
        startTimer (ms);
}

void WebUiEditor::answerPageReady()
{
    // A (re)loaded page has no meters and no session: the next tick sends them
    // whatever they are.
    link.forgetSent();
    header.pageReloaded();
    link.send (page::bridgeScript);
    link.send (page::embedFixScript);
    edits.pushAll();
    // A run still listening; an outcome needs no replay, since the plug-in has
    // applied it and the push above carries its values.
    if (model.assistStatus().listening)
    {
        listeningAnnounced = true;
        link.send (page::assistListeningJs);
    }
}

void WebUiEditor::sendAssistNews()
{
    const auto assist = model.assistStatus();
    if (assist.listening && ! listeningAnnounced)
    {
        listeningAnnounced = true;
        link.send (page::assistListeningJs);
    }
    // The plug-in has applied an answer already; the page shows it arriving.
    if (assist.answerCount != lastAnswerCount)
    {
        lastAnswerCount = assist.answerCount;
        listeningAnnounced = false;
        link.send (assist.answerOk ? page::assistResultJs (assist.answerWidth) : page::assistIdleJs);
    }
}

//==============================================================================
std::array<juce::File, 2> WebUiEditor::manualCandidates()
{
    auto under = [] (juce::File::SpecialLocationType where)
    {
        return juce::File::getSpecialLocation (where)
            .getChildFile ("Application Support")
            .getChildFile ("KESTRIMA")
            .getChildFile ("Documentation")
            .getChildFile ("Orvane User Manual.pdf");
    };
    return { under (juce::File::commonApplicationDataDirectory), under (juce::File::userApplicationDataDirectory) };
}

std::optional<juce::File> WebUiEditor::findManual (const std::array<juce::File, 2>& candidates)
{
    for (const auto& file : candidates)
        if (file.existsAsFile())
            return file;
    return std::nullopt;
}

void WebUiEditor::openManual()
{
    if (const auto manual = findManual (manualCandidates()))
        openFile (*manual);
    else
        openSite();
}

void WebUiEditor::openSite()
{
    openUrl (juce::URL (ORVANE_SITE_URL));
}
