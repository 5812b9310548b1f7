#pragma once

#include "ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakka
{
class EditHistory;

/** A rotary knob bound to one parameter of the tree, with its caption below:
    the caption takes the bottom captionHeight pixels and the knob the rest.

    While the mouse is over it or it is dragged, the caption shows the value
    with its unit; double-clicking the caption lets the user type a value.
    Double-click or alt-click on the knob resets it to its default, shift- or
    ctrl-drag turns it finely, and each mouse-wheel notch moves it one step.
    Screen readers read the knob as the parameter's name and its value with
    its unit ("Kick Decay", "0.25 s").
*/
class LabeledSlider final : public juce::Component
{
public:
    LabeledSlider (juce::String caption, juce::AudioProcessorValueTreeState& tree, juce::String parameterId,
                   Unit unit = Unit::none);
    ~LabeledSlider() override;

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const juce::String& getParameterId() const noexcept { return parameterId; }

    /** The text the caption shows while the knob is touched. */
    juce::String getValueText() const;

    /** Keeps the value in the caption whether or not the knob is touched (for
        pictures of the editor). */
    void setAlwaysShowValue (bool shouldShow);

    /** The colour of the knob's value arc. */
    void setAccent (juce::Colour colour);

    /** The knob itself, as hosts' screen readers and tests reach it. */
    juce::Slider& getSlider() noexcept { return slider; }

    static constexpr int captionHeight = 28;

    /** Drag distance, in pixels, for the knob's whole travel, plain and fine. */
    static constexpr int dragPixels = 250;
    static constexpr int fineDragPixels = 2500;

    /** The largest caption font (up to the type scale's caption size) at which the text fits the area on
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
    EditHistory* history = nullptr; // the processor's, when the tree is a Brakka's
    const Unit unit;
    bool alwaysShowValue = false, hovering = false, dragging = false;
    // Declared last so the knob lets go of its parameter before it is destroyed.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledSlider)
};
} // namespace brakka
