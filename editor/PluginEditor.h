#pragma once

#include "DrumPanels.h"
#include "KitBar.h"

/** The plug-in window: the kit bar, then five fixed 1000 x 100 rows, from the
    top kick, snare, hi-hat, wood block and global effects. Not resizable. */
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
    KitBar kitBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessorEditor)
};
