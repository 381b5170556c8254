#include "editor/WebUiEditor.h"
#include "editor/DesktopScale.h"

#include <BinaryData.h>

#include <cmath>
#include <cstring>

namespace page = orvane::page;

WebUiEditor::WebUiEditor (kr::ViewModel& m, juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , model (m)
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

    // The whole index first: a listener can be called on the host's thread as soon
    // as it is added, and it reads the index.
    for (int row = 0; row < page::numBinds; ++row)
        bindIndex[binds[(size_t) row].paramId] = row;
    for (int row = 0; row < page::numBinds; ++row)
        model.parameterState().addParameterListener (binds[(size_t) row].paramId, this);

    setWantsKeyboardFocus (false);
    desktopScale = orvane::desktop::scaleOf (orvane::desktop::currentHints());
    setResizable (true, false);
    getConstrainer()->setFixedAspectRatio ((double) kr::editor_size::designWidth / kr::editor_size::designHeight);
    updateUnitScale();
    applyScale (model.editorScale());
    lastAnswerCount = model.assistStatus().answerCount;
    refreshUserPresets();
    startTimer (tickMs);
}

WebUiEditor::~WebUiEditor()
{
    stopTimer();

    for (const auto& row : binds)
        model.parameterState().removeParameterListener (row.paramId, this);

    // A drag still in progress must not leave the host's gesture open.
    endOpenGestures();
    // A drag the window closed on is still a step; the history outlives the editor.
    closeStep();
}

juce::WebBrowserComponent::Options WebUiEditor::makeOptions()
{
    return juce::WebBrowserComponent::Options {}
        .withNativeIntegrationEnabled()
        .withResourceProvider ([this] (const juce::String& path)
            { return serve (path); })
        .withEventListener ("krparam", [this] (const juce::var& payload)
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

    // Shown only after the page's tick: load it now rather than never.
    if (pageRequested)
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

    // A size the user or the host chose is kept with the state.
    if (! applyingSize && getWidth() > 0)
    {
        model.setEditorScale (getWidth() / (kr::editor_size::designWidth * unitScale));
        appliedScale = model.editorScale();
    }
}

void WebUiEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    hostScale = newScale;
    updateUnitScale();
    applyScale (appliedScale);
}

void WebUiEditor::followStoredSize()
{
    if (! juce::approximatelyEqual (model.editorScale(), appliedScale))
        applyScale (model.editorScale());
}

void WebUiEditor::updateUnitScale()
{
    // A host that scales the editor has taken the desktop's scale into account;
    // otherwise the editor asks for what the framework's own display scale (1 in a
    // plug-in on Linux, the whole-pixel desktop scale in a stand-alone program under
    // a window manager) leaves out.
    if (! juce::approximatelyEqual (hostScale, 1.0))
    {
        unitScale = 1.0;
        return;
    }
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto frameworkScale = display != nullptr && display->scale > 0.0 ? display->scale : 1.0;
    unitScale = desktopScale / frameworkScale;
}

void WebUiEditor::applyScale (double userScale)
{
    namespace size = kr::editor_size;
    const auto scale = size::usableScale (userScale).value_or (size::defaultScale);
    const auto pixels = [this] (int design, double share)
    { return juce::roundToInt (design * share * unitScale); };

    const juce::ScopedValueSetter<bool> own (applyingSize, true);
    setResizeLimits (pixels (size::designWidth, size::minScale), pixels (size::designHeight, size::minScale),
        pixels (size::designWidth, size::maxScale), pixels (size::designHeight, size::maxScale));
    setSize (pixels (size::designWidth, scale), pixels (size::designHeight, scale));
    appliedScale = scale;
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
    createBrowserWhenShowing();
    followStoredSize();

    const int t = ticks;
    sentThisTick = false;

    if (! pageRequested)
    {
        if (t >= pageRequestTick)
        {
            pageRequested = true;
            if (browser != nullptr)
                browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
        }
        ticks = t + 1;
        return;
    }

    // Meters for a window nobody can see (minimised, or hidden by the host) would
    // only keep the web view busy; the next tick after it shows again brings them.
    // Meters the page already has are not sent again: on silence or a stopped
    // transport the page then has nothing to draw, and the web view stays idle.
    if (browser == nullptr || isShowing())
    {
        sendIfChanged (page::metersJs (model.meters(), model.parameters()), lastMetersSent);
    }
    sendIfChanged (page::sessionJs (session()), lastSessionSent);

    if (readyPending)
    {
        readyPending = false;
        pageConfirmed = true;
        answerPageReady();
    }

    const auto assist = model.assistStatus();
    if (assist.listening && ! listeningAnnounced)
    {
        listeningAnnounced = true;
        send (page::assistListeningJs);
    }

    if (assist.answerCount != lastAnswerCount)
    {
        lastAnswerCount = assist.answerCount;
        listeningAnnounced = false;
        outcomePending = ! pageConfirmed;
        send (assist.answerOk ? page::assistResultJs (assist.answerWidth) : juce::String (page::assistIdleJs));
    }

    for (auto it = openGestures.begin(); it != openGestures.end();)
    {
        if (t - it->second >= gestureEndTicks)
        {
            it->first->endChangeGesture();
            it = openGestures.erase (it);
        }
        else
        {
            ++it;
        }
    }
    if (step.has_value() && openGestures.empty())
        closeStep();

    // A page that has not yet said it is ready may install window.KR at any time.
    if (t <= lastScriptTick || (! pageConfirmed && (t - lastScriptTick) % lateScriptEveryTicks == 0))
    {
        send (page::bridgeScript);
        send (page::embedFixScript);
    }

    if (t <= lastFullPushTick)
    {
        pushAllParams();
    }
    else
    {
        bool any = false;
        for (const auto& flag : dirty)
            any = any || flag.load (std::memory_order_relaxed);

        if (any)
        {
            std::array<bool, page::numBinds> rows {};
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = dirty[i].exchange (false, std::memory_order_acq_rel);
            send (page::paramPush (model.parameters(), rows));
        }
    }

    // A still editor (silence, a stopped transport) wakes the host less often; the
    // start-up schedule, open gestures and a run listening keep the full rate.
    quietTicks = sentThisTick ? 0 : quietTicks + 1;
    const bool idle = pageConfirmed && t > lastScriptTick && openGestures.empty() && ! assist.listening
        && quietTicks >= quietTicksBeforeIdle;
    setTickInterval (idle ? idleTickMs : tickMs);

    ticks = t + 1;
}

void WebUiEditor::send (const juce::String& script)
{
    sentThisTick = true;
    evaluate (script);
}

void WebUiEditor::sendIfChanged (juce::String script, juce::String& lastSent)
{
    if (script == lastSent)
        return;
    send (script);
    lastSent = std::move (script);
}

void WebUiEditor::endOpenGestures()
{
    for (const auto& [param, tick] : openGestures)
        param->endChangeGesture();
    openGestures.clear();
}

void WebUiEditor::setTickInterval (int ms)
{
    if (ms == tickInterval)
        return;
    tickInterval = ms;
    if (isTimerRunning())
        startTimer (ms);
}

void WebUiEditor::pushAllParams()
{
    // Flags first, values after: a host change that lands while the push is built
    // keeps its flag for the next echo instead of being cleared unsent.
    for (auto& flag : dirty)
        flag.exchange (false, std::memory_order_acq_rel);
    std::array<bool, page::numBinds> all;
    all.fill (true);
    send (page::paramPush (model.parameters(), all));
}

// The page has (re)loaded and has its window.KR: everything it may have missed,
// in the order it needs it.
void WebUiEditor::answerPageReady()
{
    // A (re)loaded page has no meters and no session: the next tick sends them
    // whatever they are.
    lastMetersSent.clear();
    lastSessionSent.clear();
    refreshUserPresets();
    send (page::bridgeScript);
    send (page::embedFixScript);
    pushAllParams();

    const auto assist = model.assistStatus();
    if (assist.listening)
    {
        listeningAnnounced = true;
        send (page::assistListeningJs);
    }
    else if (outcomePending)
    {
        // The page takes an answer only while it shows a run listening.
        if (assist.answerOk)
        {
            send (page::assistListeningJs);
            send (page::assistResultJs (assist.answerWidth));
        }
        else
        {
            send (page::assistIdleJs);
        }
    }
    outcomePending = false;
}

void WebUiEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (applyingFromPage.load (std::memory_order_acquire))
        return;

    const auto found = bindIndex.find (parameterID);
    if (found != bindIndex.end())
        dirty[(size_t) found->second].store (true, std::memory_order_relaxed);
}

//==============================================================================
void WebUiEditor::handleEvent (const juce::var& payload)
{
    // Only text can name a bind; converting other values to text is not even safe for all of them.
    const auto bindValue = payload.isObject() ? payload.getProperty ("bind", {}) : juce::var();
    const auto bind = bindValue.isString() ? bindValue.toString() : juce::String();
    const auto value = payload.isObject() ? payload.getProperty ("value", {}) : juce::var();

    if (bind == "__warmup__" || bind == "help.tooltips")
        return;

    if (bind == page::readyBind)
    {
        readyPending = true;
        return;
    }

    if (bind == "brand.site")
        return openSite();

    if (bind == "help.manual")
        return openManual();

    if (handleSessionEvent (bind, value))
        return;

    if (bind == "assist.run")
    {
        listeningAnnounced = true;
        model.startAssist();
        return;
    }

    // The page has glided to the answer it was sent. The plug-in applies it, as it does
    // with no editor open, so that the host records the same changes either way and
    // ASSIST's own OUTPUT write never reads as a hand-set level.
    if (bind == "assist.apply")
    {
        closeStep();
        model.applyAssistAnswer();
        return;
    }

    if (bind == "assist.cancel")
    {
        listeningAnnounced = false;
        model.cancelAssist();
        return;
    }

    for (const auto& row : binds)
    {
        if (bind != row.bind)
            continue;

        auto& p = model.parameters();
        const auto param = page::paramOf (row);
        if (step.has_value() && step->param != param)
            closeStep();
        if (! step.has_value())
            openStep (param);
        step->touched[(size_t) param] = true;

        if (auto* number = p.asFloat (param))
            setFloat (*number, value);
        else if (auto* toggle = p.asBool (param))
            setBool (*toggle, value);
        else if (auto* choice = p.asChoice (param))
            setChoice (*choice, value, row.kind == page::choiceNumber);

        // A hand-set output level means the user no longer wants it matched.
        if (param == kr::Param::output && p.plain (kr::Param::autoMatch) >= 0.5f)
        {
            setBool (p.autoMatch, false);
            dirty[(size_t) page::autoMatchRow].store (true, std::memory_order_release);
            step->touched[(size_t) kr::Param::autoMatch] = true;
        }
        // A click is a step of its own; a drag's step stays open for its next values.
        if (p.asFloat (param) == nullptr)
            closeStep();
        return;
    }
}

bool WebUiEditor::handleSessionEvent (const juce::String& bind, const juce::var& value)
{
    const bool edit = bind.startsWith ("edit."), preset = bind.startsWith ("preset."), ab = bind.startsWith ("ab.");
    if (! edit && ! preset && ! ab)
        return false;

    // Only a text can name a preset.
    const auto text = [] (const juce::var& v)
    { return v.isString() ? v.toString() : juce::String(); };

    if (bind == "edit.end")
    {
        // The page says a drag is over: its gesture ends now rather than when it runs out.
        for (const auto& row : binds)
            if (text (value) == row.bind)
                if (auto* number = model.parameters().asFloat (page::paramOf (row)))
                    if (const auto open = openGestures.find (number); open != openGestures.end())
                    {
                        number->endChangeGesture();
                        openGestures.erase (open);
                    }
        closeStep();
        return true;
    }

    if (bind == "preset.refresh")
    {
        refreshUserPresets();
        return true;
    }

    // Every other action changes parameters in steps of its own: a drag still open
    // ends first, so that no gesture is open twice and the drag is its own step.
    endOpenGestures();
    closeStep();

    if (bind == "edit.undo")
        model.undo();
    else if (bind == "edit.redo")
        model.redo();
    else if (bind == "ab.switch")
        model.switchAb();
    else if (bind == "ab.copy")
        model.copyAb (model.abSlot());
    else if (bind == "preset.factory")
    {
        const auto x = page::numberOf (value);
        if (x >= 0.0 && x < factoryPresetNames.size() && juce::exactlyEqual (x, std::floor (x)))
        {
            presetNote.clear();
            model.loadFactoryPreset ((int) x);
        }
    }
    else if (bind == "preset.user")
        notePresetResult (model.loadUserPreset (text (value)));
    else if (bind == "preset.save")
        notePresetResult (model.saveUserPreset (text (value)));
    else if (bind == "preset.rename")
        notePresetResult (model.renameUserPreset (text (value.getProperty ("from", {})), text (value.getProperty ("to", {}))));
    else if (bind == "preset.remove")
        notePresetResult (model.removeUserPreset (text (value)));

    if (preset)
        refreshUserPresets();
    return true;
}

void WebUiEditor::openStep (kr::Param param)
{
    step = OpenStep { model.comparison(), param, {} };
}

void WebUiEditor::closeStep()
{
    if (! step.has_value())
        return;
    // Only what this edit touched: a host's automation meanwhile is no part of it.
    auto after = step->before;
    const auto now = model.comparison();
    for (size_t i = 0; i < step->touched.size(); ++i)
        if (step->touched[i])
            after.slot (after.active)[i] = now.slot (now.active)[i];
    const auto name = juce::String (kr::spec (step->param).name).toUpperCase();
    const auto before = step->before;
    step.reset();
    model.recordEdit (name, before, after);
}

void WebUiEditor::refreshUserPresets()
{
    userPresetNames = model.userPresetNames();
}

void WebUiEditor::notePresetResult (const juce::Result& result)
{
    presetNote = result.wasOk() ? juce::String() : result.getErrorMessage();
}

orvane::page::Session WebUiEditor::session() const
{
    page::Session s;
    s.factory = factoryPresetNames;
    s.user = userPresetNames;
    const auto label = model.presetLabel();
    s.preset = label.name;
    s.userPreset = label.user;
    s.modified = label.modified;
    s.slotB = model.abSlot() == kr::AbSlot::b;
    const auto history = model.historyStatus();
    s.undo = history.undoName;
    s.redo = history.redoName;
    s.note = presetNote;
    return s;
}

void WebUiEditor::setFloat (juce::AudioParameterFloat& param, const juce::var& value)
{
    if (openGestures.count (&param) == 0)
        param.beginChangeGesture();
    openGestures[&param] = ticks;
    // The gesture ends gestureEndTicks after its last edit, counted at the full rate.
    quietTicks = 0;
    setTickInterval (tickMs);

    // The parameter clamps to its range anyway; clamping first keeps a number far
    // outside float's range (or NaN) from reaching its conversions.
    auto x = page::numberOf (value);
    if (std::isnan (x))
        x = 0.0;
    const auto& range = param.getNormalisableRange();
    x = juce::jlimit ((double) range.start, (double) range.end, x);

    applyingFromPage.store (true, std::memory_order_release);
    param.setValueNotifyingHost (param.convertTo0to1 ((float) x));
    applyingFromPage.store (false, std::memory_order_release);
}

void WebUiEditor::setBool (juce::AudioParameterBool& param, const juce::var& value)
{
    applyingFromPage.store (true, std::memory_order_release);
    param.beginChangeGesture();
    param.setValueNotifyingHost (page::isOn (value) ? 1.0f : 0.0f);
    param.endChangeGesture();
    applyingFromPage.store (false, std::memory_order_release);
}

void WebUiEditor::setChoice (juce::AudioParameterChoice& param, const juce::var& value, bool byNumber)
{
    setChoiceIdx (param, page::choiceFromVar (value, param.choices, byNumber));
}

void WebUiEditor::setChoiceIdx (juce::AudioParameterChoice& param, int index)
{
    applyingFromPage.store (true, std::memory_order_release);
    param.beginChangeGesture();
    const auto i = juce::jlimit (0, param.choices.size() - 1, index);
    param.setValueNotifyingHost (param.convertTo0to1 ((float) i));
    param.endChangeGesture();
    applyingFromPage.store (false, std::memory_order_release);
}

bool WebUiEditor::hasOpenGesture (const juce::String& paramId) const
{
    for (const auto& [param, tick] : openGestures)
        if (param->paramID == paramId)
            return true;
    return false;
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
