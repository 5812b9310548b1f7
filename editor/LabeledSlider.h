#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A rotary knob bound to one parameter of the tree, with its caption below.
    The knob sits at (0, 0, 75, 50) and the caption at (0, 50, 75, 25),
    whatever size the component is given.
*/
class LabeledSlider final : public juce::Component
{
public:
    LabeledSlider (juce::String caption, juce::AudioProcessorValueTreeState& tree, juce::String parameterId);
    ~LabeledSlider() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Slider slider;
    juce::Label label;
    // Declared last so the knob lets go of its parameter before it is destroyed.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledSlider)
};
