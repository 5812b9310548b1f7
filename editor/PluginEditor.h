#pragma once

#include "DrumPanels.h"

class BrakkaAudioProcessor;

/** The plug-in window: five fixed 1000 x 100 rows, from the top kick, snare,
    hi-hat, wood block and global effects. Not resizable. */
class BrakkaAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit BrakkaAudioProcessorEditor (BrakkaAudioProcessor&);
    ~BrakkaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    [[maybe_unused]] BrakkaAudioProcessor& processor;
    KickComponent kickComponent;
    SnareComponent snareComponent;
    HiHatComponent hiHatComponent;
    WoodComponent woodComponent;
    GlobalEffectsComponent globalEffectsComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessorEditor)
};
