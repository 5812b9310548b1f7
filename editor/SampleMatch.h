#pragma once

#if BRAKKA_HAVE_MATCHER

#include "instrument/Drums.h"
#include "match/Matcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>

namespace brakka
{
class DrumKitControls;

/** A drum's "Match sample…": sets the drum's sound and level to sound like a
    recorded hit (the matcher of brakka-render --match), from the kit as it
    is. The file is read and the search runs on a thread of the match's own,
    never the message or audio thread, while a progress bar and Cancel show.
    The result is set on the message thread as one edit (a host gesture per
    changed parameter, one undo step); Revert sets back what it changed, as
    long as the drum's values are still the matched ones. */
class SampleMatch final
    : public juce::Component
    , private juce::Thread
    , private juce::AsyncUpdater
    , private juce::Timer
{
public:
    SampleMatch (DrumKitControls&, DrumId);
    ~SampleMatch() override;

    /** Starts matching the drum to the hit in the file; false (and nothing
        changes) while a match runs or when the file is not WAV or AIFF.
        Message thread only. */
    bool start (const juce::File& hitFile);

    /** Stops the search at its next render; the drum stays as it was. */
    void cancel();

    /** True from start until the result (or the error) has been handled. */
    bool isBusy() const noexcept { return busy; }

    /** True while the drum's values are the last match's. */
    bool canRevert() const;

    /** Puts back the values from before the match, as one edit. */
    void revert();

    /** The distance the last match reached, while it is shown (else empty). */
    const juce::String& getResultText() const noexcept { return resultText; }

    /** Accepts WAV and AIFF by their names; the reader decides the rest. */
    static bool isAudioFile (const juce::File&);

    /** Opens an asynchronous file chooser and matches the file chosen. */
    void chooseFile();

    void resized() override;
    void paint (juce::Graphics&) override;

    /** The search's options (its budget, seed and threads; a progress given
        here is called besides the bar's); tests shrink the budget. */
    match::MatchOptions options;

    /** Shows a problem (a file that is not a hit); an alert unless replaced. */
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

    /** Called on the message thread when a match has ended, however it ended. */
    std::function<void()> onFinished;

    juce::TextButton matchButton, cancelButton { "Cancel" }, revertButton { "Revert" };
    juce::ProgressBar progressBar { progress };

    static constexpr int preferredWidth = 300;

private:
    void run() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void showState();

    DrumKitControls& controls;
    const DrumId drum;

    // The running match's input and outcome: written by start and the match's
    // thread, read on the message thread once it has handed its end back.
    juce::File file;
    ParameterSnapshot base;
    match::MatchResult result;
    juce::String error;
    std::atomic<bool> cancelled { false };
    std::atomic<double> progressFromSearch { 0.0 };
    bool busy = false;

    double progress = 0.0; // what the bar shows, copied on the message thread
    std::map<juce::String, float> beforeMatch, matched;
    juce::String resultText;
    juce::uint32 resultShownAt = 0;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleMatch)
};
} // namespace brakka

#endif
