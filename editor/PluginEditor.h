#pragma once

#include "DrumPanels.h"
#include "KitBar.h"

namespace brakka
{
class BrakkaAudioProcessor;

/** The plug-in window: the kit bar, then 1000 x 100 rows, from the top
    kick, snare, hi-hat, wood block, global effects and then the drums added
    after the first four, laid out at 100 % and scaled as a whole
    between 75 % and 200 % (corner resizer, size menu, or the host), keeping
    its aspect ratio. The chosen size is saved with the plug-in's state and
    offered as the default for new instances. */
class BrakkaAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit BrakkaAudioProcessorEditor (BrakkaAudioProcessor&);
    ~BrakkaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int baseWidth = 1000;
    static constexpr int numRows = 5 + numDrums - numDrumsBeforeGlobal;
    static constexpr int baseHeight = KitBar::barHeight + 100 * numRows;
    static constexpr float minimumScale = 0.75f;
    static constexpr float maximumScale = 2.0f;

    /** The sizes the size menu offers. */
    static const std::array<float, 5> menuScales;

    /** Resizes the window to a scale of the 100 % layout. */
    void setScale (float scale);

    /** What the size menu does: resizes, and makes the size the default for
        new instances. */
    void chooseScale (float scale);
    float getScale() const noexcept { return scale; }

    /** The button that opens the size menu. */
    juce::TextButton& getSizeButton() noexcept { return sizeButton; }

    /** How often the hit lights look for new hits. */
    static constexpr int lightsPerSecond = 30;

    /** Looks for new hits and moves the lights' fades on; the timer calls it. */
    void updateHitLights();

private:
    void timerCallback() override { updateHitLights(); }
    void showSizeMenu();

    // The base class holds it as a plain AudioProcessor.
    BrakkaAudioProcessor& brakkaProcessor;
    KickComponent kickComponent;
    SnareComponent snareComponent;
    HiHatComponent hiHatComponent;
    WoodComponent woodComponent;
    GlobalEffectsComponent globalEffectsComponent;
    std::vector<std::unique_ptr<DrumPanel>> laterDrumPanels; // below the global row, in drum order
    KitBar kitBar;
    juce::TextButton sizeButton;
    float scale = 1.0f;
    std::array<juce::uint32, numDrums> hitsSeen {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessorEditor)
};
} // namespace brakka
