#include "LabeledSlider.h"


LabeledSlider::LabeledSlider (juce::String caption, juce::AudioProcessorValueTreeState& tree, juce::String parameterId)
    : label (caption, caption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A zero-sized, read-only text box: the knob fills the slider and no number is shown.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 0, 0);
    addAndMakeVisible (slider);

    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::FontOptions (15.0f));

    // The attachment gives the knob the parameter's range, skew and default
    // (for double-click), and keeps the two in step in both directions.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);

    addAndMakeVisible (label);
}

LabeledSlider::~LabeledSlider() = default;

void LabeledSlider::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void LabeledSlider::resized()
{
    slider.setBounds (0, 0, 75, 50);
    label.setBounds (0, 50, 75, 25);
}
