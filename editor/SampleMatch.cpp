/*
 * Runs a search that fits one drum to a recorded hit, then sets what it found as a single edit
 * that can be taken back. start copies the parameters and launches the thread, run loads the file
 * and searches, and an asynchronous update brings the outcome to handleAsyncUpdate on the message
 * thread. busy spans that whole path and keeps a second start out, so the input and outcome need
 * no lock; the cancel flag and progress cross threads as atomics. showState derives the buttons
 * from this state.
 */
#include "SampleMatch.h"

#if BRAKKA_HAVE_MATCHER

#include "EditHistory.h"
#include "Look.h"
#include "match/HitFile.h"
#include "offline/KitDice.h"
#include "processor/DrumKitControls.h"
#include "processor/ParameterSource.h"

namespace brakka
{
namespace
{
const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
constexpr int resultShownMs = 8000;
} // namespace

SampleMatch::SampleMatch (DrumKitControls& c, DrumId d) : juce::Thread ("Brakka sample match"), controls (c), drum (d)
{
    // Leave a core to the audio thread.
    options.threads = juce::jmax (1, juce::SystemStats::getNumCpus() - 1);

    const auto title = juce::String (describe (drum).title);
    matchButton.setButtonText ("Match sample" + ellipsis);
    matchButton.setTooltip ("Set the " + title.toLowerCase()
                            + " to sound like a recorded hit (WAV or AIFF); "
                              "dropping a file on the drum's strip does the same");
    matchButton.setTitle (title + " Match Sample");
    matchButton.onClick = [this] { chooseFile(); };
    cancelButton.setTitle (title + " Cancel Match");
    cancelButton.onClick = [this] { cancel(); };
    revertButton.setTooltip ("Put back the " + title.toLowerCase() + " from before the match");
    revertButton.setTitle (title + " Revert Match");
    revertButton.onClick = [this] { revert(); };
    progressBar.setTitle (title + " Match Progress");
    progressBar.setColour (juce::ProgressBar::foregroundColourId,
                           juce::Colour (describe (drum).colour).withAlpha (0.6f));

    addAndMakeVisible (matchButton);
    addChildComponent (cancelButton);
    addChildComponent (revertButton);
    addChildComponent (progressBar);

    showMessage = [] (const juce::String& heading, const juce::String& message)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (heading)
                                          .withMessage (message)
                                          .withButton ("OK"),
                                      nullptr);
    };
}

SampleMatch::~SampleMatch()
{
    // run does not look at the thread's exit signal, so this flag is what ends a search early. The
    // pending update is cancelled last, since the thread can post one until it has ended.
    cancelled = true;
    stopThread (30000);
    cancelPendingUpdate();
}

bool SampleMatch::isAudioFile (const juce::File& f) { return f.hasFileExtension ("wav;aif;aiff"); }

bool SampleMatch::start (const juce::File& hitFile)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy)
        return false;

    if (! isAudioFile (hitFile))
    {
        showMessage ("Cannot match the sample", hitFile.getFileName() + ": not a WAV or AIFF file.");
        return false;
    }

    // The thread has ended its last run (its end was handed back), so it can start again.
    stopThread (-1);

    file = hitFile;
    ParameterSource (controls.getParameterTree()).read (base);
    error.clear();
    // Left set by an earlier Cancel, this would end the new search too.
    cancelled = false;
    progressFromSearch = 0.0;
    progress = 0.0;
    resultText.clear();
    // A new match ends the last one's Revert, however it ends.
    matched.clear();
    beforeMatch.clear();
    busy = true;
    startThread (juce::Thread::Priority::low);
    startTimerHz (10);
    showState();
    return true;
}

// Only raises the flag: busy stays true, and the progress bar visible, until handleAsyncUpdate has
// run.
void SampleMatch::cancel() { cancelled = true; }

// Each way out posts the asynchronous update, without which busy would stay true and start would
// refuse further files. handleAsyncUpdate tells a failed load from a result by the error text
// alone.
void SampleMatch::run()
{
    match::Hit hit;
    error.clear();

    if (! match::loadHit (file, hit, error))
    {
        triggerAsyncUpdate();
        return;
    }

    // A copy, so the public options keep their own cancel and progress. They are read on this
    // thread and must not change while a match runs.
    auto search = options;
    search.cancel = &cancelled;
    search.progress = [this, report = options.progress] (double f)
    {
        progressFromSearch = f;
        if (report)
            report (f);
    };
    result = match::matchDrum (hit.samples, drum, base, search);
    triggerAsyncUpdate();
}

void SampleMatch::handleAsyncUpdate()
{
    // Cleared first, because canRevert is false while busy and onFinished may start the next
    // match.
    busy = false;

    if (error.isNotEmpty())
    {
        showMessage ("Cannot match the sample", error);
    }
    else if (! result.cancelled)
    {
        // The drum's sound and level only: its playing controls, the global
        // chain and the other drums stay as they are.
        const auto now = currentValues (controls.getParameterTree());
        const auto& description = describe (drum);
        std::map<juce::String, float> before, changed;

        for (int p = 0; p < numSoundParameters (description); ++p)
        {
            const juce::String id (soundParameter (description, p).id);
            auto* parameter = controls.getParameterTree().getParameter (id);
            // As the parameter will hold it (its steps), so an unmoved value makes no gesture.
            const auto value = parameter->convertFrom0to1 (parameter->convertTo0to1 (result.values.get (drum, p)));

            // The current values were read after the search, so a knob moved meanwhile is what
            // Revert returns to. With steps of 0.01, a found 0.123 is held as 0.12, and a
            // parameter already at 0.12 goes into neither map.
            if (! juce::exactlyEqual (now.at (id), value))
            {
                before[id] = now.at (id);
                changed[id] = value;
            }
        }

        controls.getEditHistory().perform ([&] { controls.setParameterValues (changed); });

        // As the parameters hold them, so that Revert knows the drum is unchanged since.
        const auto after = currentValues (controls.getParameterTree());
        matched.clear();
        // If nothing had to change, matched stays empty and no Revert is offered, though the
        // distance still shows.
        for (const auto& entry : changed)
            matched[entry.first] = after.at (entry.first);
        beforeMatch = std::move (before);

        resultText = "Matched: " + juce::String (result.distance, 2) + " dB";
        resultShownAt = juce::Time::getMillisecondCounter();
    }

    showState();

    if (onFinished)
        onFinished();
}

// Both sides of the comparison come from currentValues, so they stay exactly equal until a matched
// parameter moves. Parameters the match left alone are not compared.
bool SampleMatch::canRevert() const
{
    if (busy || matched.empty())
        return false;

    const auto now = currentValues (controls.getParameterTree());
    for (const auto& [id, value] : matched)
        if (! juce::exactlyEqual (now.at (id), value))
            return false;

    return true;
}

void SampleMatch::revert()
{
    // The button can lag behind a change of the drum by a timer tick, so the check is repeated
    // before older values overwrite newer ones.
    if (! canRevert())
        return;

    controls.getEditHistory().perform ([&] { controls.setParameterValues (beforeMatch); });
    matched.clear();
    beforeMatch.clear();
    resultText.clear();
    showState();
}

void SampleMatch::chooseFile()
{
    chooser = std::make_unique<juce::FileChooser> (
        "Match " + juce::String (describe (drum).title).toLowerCase() + " to a sample",
        juce::File::getSpecialLocation (juce::File::userMusicDirectory), "*.wav;*.aif;*.aiff");
    juce::Component::SafePointer<SampleMatch> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc)
                          {
                              // A dismissed dialog gives an empty File, and the component may be
                              // gone by the time it closes.
                              if (safe != nullptr && fc.getResult() != juce::File())
                                  safe->start (fc.getResult());
                          });
}

void SampleMatch::timerCallback()
{
    progress = progressFromSearch.load();

    // Unsigned subtraction survives the counter's wrap at 2^32: shown at 4294967000 and read at
    // 7705, the difference is 8001, so the text goes.
    if (resultText.isNotEmpty() && juce::Time::getMillisecondCounter() - resultShownAt > (juce::uint32) resultShownMs)
    {
        resultText.clear();
        repaint();
    }

    showState();

    // The exact opposite of the condition on which showState starts the timer, so the two never
    // disagree. It comes after showState, which would otherwise start the timer again.
    if (! busy && resultText.isEmpty() && ! canRevert())
        stopTimer();
}

void SampleMatch::showState()
{
    const auto revertable = canRevert();
    matchButton.setVisible (! busy);
    progressBar.setVisible (busy);
    cancelButton.setVisible (busy);
    revertButton.setVisible (revertable);

    if (! busy && (revertable || resultText.isNotEmpty()))
        startTimerHz (10); // Revert goes once the drum changes, the distance after a while

    // Called directly because the layout depends on which buttons show, and a change of visibility
    // alone does not trigger it.
    resized();
    repaint();
}

void SampleMatch::resized()
{
    auto area = getLocalBounds();
    const auto buttonHeight = 26;

    if (busy)
    {
        cancelButton.setBounds (area.removeFromRight (70).withSizeKeepingCentre (70, buttonHeight));
        area.removeFromRight (6);
        progressBar.setBounds (area.withSizeKeepingCentre (area.getWidth(), 18));
        return;
    }

    matchButton.setBounds (area.removeFromRight (120).withSizeKeepingCentre (120, buttonHeight));
    area.removeFromRight (6);
    if (revertButton.isVisible())
        revertButton.setBounds (area.removeFromRight (70).withSizeKeepingCentre (70, buttonHeight));
}

void SampleMatch::paint (juce::Graphics& g)
{
    if (busy || resultText.isEmpty())
        return;

    // Mirrors the widths in resized: 120 and a gap of 6 for the match button, 70 + 6 for Revert.
    // At 300 wide, 98 remain beside Revert and 174 without it.
    auto area = getLocalBounds().withTrimmedRight (120 + 6 + (revertButton.isVisible() ? 76 : 0));
    g.setColour (palette::dimText);
    g.setFont (type::plain (type::small));
    g.drawText (resultText, area, juce::Justification::centredRight, true);
}
} // namespace brakka

#endif
