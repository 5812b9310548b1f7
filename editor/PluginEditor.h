#pragma once

#include "DrumStrip.h"
#include "KitBar.h"
#include "KnobPanel.h"
#include "Look.h"
#include "SampleMatch.h"

namespace brakka
{
/** The plug-in window. Across the top the kit bar and the size menu, then a
    strip per drum in kit order (name, note, pad with its light, level knob,
    where it plays), then the selected drum's panel of knobs beside the
    global chain's. Everything comes from the drums' and parameters'
    declarations. Laid out at 100 % and scaled as a whole between 75 % and
    200 % (corner resizer, size menu, or the host), keeping its aspect ratio;
    the chosen size is saved with the plug-in's state and offered as the
    default for new instances.

    With the window focused, the keys in drumKeys play the drums in kit order
    and the arrow keys move the selection. */
class BrakkaAudioProcessorEditor final
    : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    /** The processor it is the editor of, and what it may use of it. */
    BrakkaAudioProcessorEditor (juce::AudioProcessor&, DrumKitControls&);
    ~BrakkaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;

    static constexpr int margin = 16;
    static constexpr int gap = 8;
    static constexpr int topBarHeight = 56;
    static constexpr int stripGap = 6;
    static constexpr int globalColumns = 3;
    static constexpr int globalPanelWidth = 2 * KnobPanel::padding + globalColumns * KnobPanel::knobWidth;
    // Two groups of knobs fit the drum's panel: its sound, and room for another.
    static constexpr int panelHeight = KnobPanel::heightFor (2, 2);
    static constexpr int baseWidth = 2 * margin + numDrums * DrumStrip::width + (numDrums - 1) * stripGap;
    static constexpr int footerHeight = 26; // a line of hints under the panels
    static constexpr int baseHeight = topBarHeight + gap + DrumStrip::height + gap + panelHeight + footerHeight;
    static constexpr float minimumScale = 0.75f;
    static constexpr float maximumScale = 2.0f;

    /** The sizes the size menu offers. */
    static const std::array<float, 5> menuScales;

    /** The keys that play the drums, in kit order. A key held down plays once:
        its auto-repeat is ignored until it is let go. */
    static constexpr const char* drumKeys = "1234567890-=";

    /** Resizes the window to a scale of the 100 % layout. */
    void setScale (float scale);

    /** What the size menu does: resizes, and makes the size the default for
        new instances. */
    void chooseScale (float scale);
    float getScale() const noexcept { return scale; }

    /** The button that opens the size menu. */
    juce::TextButton& getSizeButton() noexcept { return sizeButton; }

    /** Shows the drum's panel and marks its strip. */
    void selectDrum (DrumId);
    DrumId getSelectedDrum() const noexcept { return selected; }

    DrumStrip& getStrip (DrumId drum) noexcept { return *strips[(size_t) drum]; }
    KnobPanel& getDrumPanel (DrumId drum) noexcept { return *drumPanels[(size_t) drum]; }
    KnobPanel& getGlobalPanel() noexcept { return globalPanel; }
    KitBar& getKitBar() noexcept { return kitBar; }

#if BRAKKA_HAVE_MATCHER
    /** The drum's "Match sample…", in its panel's heading. */
    SampleMatch& getSampleMatch (DrumId drum) noexcept { return *sampleMatches[(size_t) drum]; }
#endif

    /** How often the hit lights look for new hits. */
    static constexpr int lightsPerSecond = 30;

    /** Looks for new hits and moves the lights' fades on; the timer calls it. */
    void updateHitLights();

    /** Marks the drums that play on their own output; the timer calls it. */
    void updateOutputMarks();

    /** Waits for the next note played (through the processor's lock-free
        last-note count): it becomes the drum's trigger note. Again, or
        choosing another drum, stops waiting. */
    void learnTriggerNote (DrumId);
    std::optional<DrumId> getLearningDrum() const noexcept { return learning; }

    /** Takes a note that arrived while learning; the timer calls it. */
    void updateLearning();

    /** Writes the drum's hit (as brakka-render --export-hits writes it) to a
        WAV file in a temporary folder, for a drag of its pad out of the
        window. Renders at once, on the message thread: one hit takes a moment. */
    juce::File writeHitForDrag (DrumId);

private:
    void timerCallback() override;
    void showSizeMenu();

    // The base class holds it as a plain AudioProcessor.
    DrumKitControls& controls;
    // Declared first: every child draws with it until the last is gone.
    BrakkaLook look;
    juce::TooltipWindow tooltips { this, 700 };
    juce::Component content; // the 100 % layout, drawn through one scale
    KitBar kitBar;
    juce::TextButton sizeButton;
    const juce::String hints; // the line under the panels
    std::vector<std::unique_ptr<DrumStrip>> strips; // in kit order
    std::vector<std::unique_ptr<KnobPanel>> drumPanels; // in kit order; the selected one shows
    KnobPanel globalPanel;
#if BRAKKA_HAVE_MATCHER
    std::vector<std::unique_ptr<SampleMatch>> sampleMatches; // in kit order
#endif
    DrumId selected = DrumId::kick;
    std::optional<DrumId> learning;
    juce::uint32 notesSeenBeforeLearning = 0;
    float scale = 1.0f;
    std::array<juce::uint32, numDrums> hitsSeen {};
    std::array<int, numDrums> heldKeys {}; // the key code of each drum's key while it is down, or 0

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessorEditor)
};
} // namespace brakka
