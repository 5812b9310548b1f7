#pragma once

#include "LabeledSlider.h"

#include "../processor/DrumKitControls.h"

/** The kick's row: title, eight knobs and a button that plays note 36 at once. */
class KickComponent final
    : public juce::Component
    , public juce::Button::Listener
{
public:
    KickComponent (DrumKitControls& controls, juce::AudioProcessorValueTreeState& tree);
    ~KickComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    DrumKitControls& controls;
    juce::Label titleLabel;
    LabeledSlider tuneSlider;
    LabeledSlider levelSlider;
    LabeledSlider decaySlider;
    LabeledSlider driveSlider;
    LabeledSlider noiseSlider;
    LabeledSlider shapeSlider;
    LabeledSlider fmSlider;
    LabeledSlider impactSlider;
    juce::TextButton triggerButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickComponent)
};

/** The snare's row: title, eleven knobs and a button that plays note 38 at once. */
class SnareComponent final
    : public juce::Component
    , public juce::Button::Listener
{
public:
    SnareComponent (DrumKitControls& controls, juce::AudioProcessorValueTreeState& tree);
    ~SnareComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    DrumKitControls& controls;
    juce::Label titleLabel;
    LabeledSlider tuneSlider;
    LabeledSlider levelSlider;
    LabeledSlider decaySlider;
    LabeledSlider shapeSlider;
    LabeledSlider driveSlider;
    LabeledSlider noiseSlider;
    LabeledSlider reverbSlider;
    LabeledSlider reverbSizeSlider;
    LabeledSlider gateSlider;
    LabeledSlider impactSlider;
    LabeledSlider fmSlider;
    juce::TextButton triggerButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnareComponent)
};

/** The hi-hat's row: title, eight knobs (no tuning) and a button that plays note 42 at once. */
class HiHatComponent final
    : public juce::Component
    , public juce::Button::Listener
{
public:
    HiHatComponent (DrumKitControls& controls, juce::AudioProcessorValueTreeState& tree);
    ~HiHatComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    DrumKitControls& controls;
    juce::Label titleLabel;
    LabeledSlider levelSlider;
    LabeledSlider decaySlider;
    LabeledSlider driveSlider;
    LabeledSlider noiseSlider;
    LabeledSlider shapeSlider;
    LabeledSlider delaySlider;
    LabeledSlider delayLevelSlider;
    LabeledSlider delayFeedbackSlider;
    juce::TextButton triggerButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiHatComponent)
};

/** The wood block's row: title, nine knobs and a button that plays note 43 at once. */
class WoodComponent final
    : public juce::Component
    , public juce::Button::Listener
{
public:
    WoodComponent (DrumKitControls& controls, juce::AudioProcessorValueTreeState& tree);
    ~WoodComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    DrumKitControls& controls;
    juce::Label titleLabel;
    LabeledSlider tuneSlider;
    LabeledSlider levelSlider;
    LabeledSlider decaySlider;
    LabeledSlider shapeSlider;
    LabeledSlider cutoffSlider;
    LabeledSlider fmRatioM1Slider;
    LabeledSlider fmRatioM2Slider;
    LabeledSlider reverbSlider;
    LabeledSlider reverbSizeSlider;
    juce::TextButton triggerButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WoodComponent)
};

/** The global chain's row: title and six knobs, no button. */
class GlobalEffectsComponent final : public juce::Component
{
public:
    GlobalEffectsComponent (DrumKitControls& controls, juce::AudioProcessorValueTreeState& tree);
    ~GlobalEffectsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    [[maybe_unused]] DrumKitControls& controls;
    juce::Label titleLabel;
    LabeledSlider delaySlider;
    LabeledSlider delayLevelSlider;
    LabeledSlider delayFeedbackSlider;
    LabeledSlider cutoffSlider;
    LabeledSlider resonanceSlider;
    LabeledSlider saturationSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalEffectsComponent)
};
