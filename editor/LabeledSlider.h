#pragma once

#include "ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakka
{
/** A rotary knob bound to one parameter of the tree, with its caption below.
    The knob sits at (0, 0, 75, 50) and the caption at (0, 50, 75, 25),
    whatever size the component is given.

    While the mouse is over it or it is dragged, the caption shows the value
    with its unit; double-clicking the caption lets the user type a value.
    Double-click or alt-click on the knob resets it to its default, shift- or
    ctrl-drag turns it finely, and each mouse-wheel notch moves it one step.
*/
class LabeledSlider final : public juce::Component
{
public:
    LabeledSlider (juce::String caption, juce::AudioProcessorValueTreeState& tree, juce::String parameterId,
                   Unit unit = Unit::none);
    ~LabeledSlider() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const juce::String& getParameterId() const noexcept { return parameterId; }

    /** The text the caption shows while the knob is touched. */
    juce::String getValueText() const;

    /** Keeps the value in the caption whether or not the knob is touched (for
        pictures of the editor). */
    void setAlwaysShowValue (bool shouldShow);

    /** Drag distance, in pixels, for the knob's whole travel, plain and fine. */
    static constexpr int dragPixels = 250;
    static constexpr int fineDragPixels = 2500;

    /** The largest caption font (up to 15 pt) at which the text fits the area on
        one line, or on two where two lines fit its height. */
    static juce::Font fittingFont (const juce::String& text, juce::Rectangle<int> area);

private:
    class Knob;

    void showCaptionOrValue();
    void valueTyped();

    std::unique_ptr<Knob> knob;
    juce::Slider& slider;
    juce::Label label;
    const juce::String captionText, parameterId;
    juce::RangedAudioParameter* parameter = nullptr;
    const Unit unit;
    bool alwaysShowValue = false, hovering = false, dragging = false;
    // Declared last so the knob lets go of its parameter before it is destroyed.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledSlider)
};
} // namespace brakka
