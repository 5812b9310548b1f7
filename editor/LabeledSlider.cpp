#include "LabeledSlider.h"

#include "EditHistory.h"
#include "Look.h"
#include "processor/PluginProcessor.h"

namespace brakka
{
namespace
{
constexpr float smallestCaptionHeight = 8.0f;
} // namespace

/** The knob: fine control while shift or ctrl is held at the press, one
    step per mouse-wheel notch, and its value as text with the unit (what
    screen readers read and accept). */
class LabeledSlider::Knob final : public juce::Slider
{
public:
    Knob (juce::RangedAudioParameter* p, Unit u) : parameter (p), unit (u)
    {
        // Modifier keys choose fine dragging here, never JUCE's velocity mode.
        setVelocityModeParameters (1.0, 1, 0.0, false);
        setMouseDragSensitivity (dragPixels);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto fine = e.mods.isShiftDown() || e.mods.isCtrlDown();
        setMouseDragSensitivity (fine ? fineDragPixels : dragPixels);
        juce::Slider::mouseDown (e);
    }

    /** One step: the parameter's interval, or a hundredth of the travel where
        the interval is finer than that. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        const auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

        if (! isEnabled() || juce::exactlyEqual (amount, 0.0f) || e.mods.isAnyMouseButtonDown())
            return;

        const auto direction = (amount < 0.0f) != wheel.isReversed ? -1.0 : 1.0;
        const auto value = getValue();
        const auto interval = getInterval();
        const auto intervalProportion =
            interval > 0.0
                ? std::abs (valueToProportionOfLength (juce::jlimit (getMinimum(), getMaximum(), value + interval))
                            - valueToProportionOfLength (value))
                : 0.0;
        const auto step = juce::jmax (0.01, intervalProportion);
        auto target =
            proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (value) + direction * step));

        // Snapping back onto the starting value would make the notch do nothing.
        target = snapValue (target, juce::Slider::notDragging);
        if (juce::approximatelyEqual (target, value) && interval > 0.0)
            target = juce::jlimit (getMinimum(), getMaximum(), value + direction * interval);

        const ScopedDragNotification gesture (*this);
        setValue (target, juce::sendNotificationSync);
    }

    juce::String getTextFromValue (double value) override
    {
        return parameter != nullptr ? brakka::formatValue (*parameter, unit, (float) value)
                                    : juce::Slider::getTextFromValue (value);
    }

    double getValueFromText (const juce::String& text) override
    {
        if (parameter != nullptr)
            if (const auto value = brakka::parseValue (*parameter, unit, text))
                return *value;

        return getValue();
    }

private:
    juce::RangedAudioParameter* const parameter;
    const Unit unit;
};

LabeledSlider::LabeledSlider (juce::String caption, juce::AudioProcessorValueTreeState& tree,
                              juce::String parameterIdToUse, Unit valueUnit)
    : knob (std::make_unique<Knob> (tree.getParameter (parameterIdToUse), valueUnit))
    , slider (*knob)
    , label (caption, caption)
    , captionText (caption)
    , parameterId (parameterIdToUse)
    , parameter (tree.getParameter (parameterIdToUse))
    , unit (valueUnit)
{
    const auto name = parameter != nullptr ? parameter->getName (64) : caption;
    setTitle (name);
    slider.setTitle (name);
    label.setTitle (name);
    label.setHelpText ("Double-click to type a value");

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A zero-sized, read-only text box: the knob fills the slider; the caption shows the value.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 0, 0);
    addAndMakeVisible (slider);

    label.setColour (juce::Label::textColourId, palette::dimText);
    label.setJustificationType (juce::Justification::centredTop);
    label.setFont (type::plain (type::caption));
    // Captions are fitted by their font size, never squashed, with a narrow
    // border so long ones keep as large a font as the column allows.
    label.setMinimumHorizontalScale (1.0f);
    label.setBorderSize ({ 1, 2, 1, 2 });
    label.setEditable (false, true, false);
    label.onEditorShow = [this]
    {
        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setText (getValueText(), false);
            editor->selectAll();
        }
    };
    label.onTextChange = [this] { valueTyped(); };
    label.onEditorHide = [this] { showCaptionOrValue(); };

    // The attachment gives the knob the parameter's range, skew and default
    // (for double-click and alt-click), sends each drag, wheel notch and reset
    // to the host as one gesture, and keeps the two in step both ways.
    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterIdToUse, slider);

    // Every gesture on the knob (a drag, a wheel notch, a typed value, a
    // reset) comes between a drag start and its end: one step of the history.
    if (auto* owner = dynamic_cast<BrakkaAudioProcessor*> (&tree.processor))
        history = &owner->getEditHistory();

    slider.onValueChange = [this] { showCaptionOrValue(); };
    slider.onDragStart = [this]
    {
        if (history != nullptr)
            history->beginGesture (parameterId);

        dragging = true;
        showCaptionOrValue();
    };
    slider.onDragEnd = [this]
    {
        if (history != nullptr)
            history->endGesture (parameterId);

        dragging = false;
        showCaptionOrValue();
    };

    addAndMakeVisible (label);
    addMouseListener (this, true);
}

LabeledSlider::~LabeledSlider() { removeMouseListener (this); }

void LabeledSlider::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromBottom (juce::jmin (captionHeight, area.getHeight())));
    slider.setBounds (area);
    showCaptionOrValue();
}

void LabeledSlider::setAccent (juce::Colour colour)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
}

// Moving between the knob and the caption is an exit from one and an entry to
// the other, in that order, so the last event tells.
void LabeledSlider::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    showCaptionOrValue();
}

void LabeledSlider::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    showCaptionOrValue();
}

juce::String LabeledSlider::getValueText() const
{
    return parameter != nullptr ? brakka::formatValue (*parameter, unit) : juce::String (slider.getValue());
}

void LabeledSlider::setAlwaysShowValue (bool shouldShow)
{
    alwaysShowValue = shouldShow;
    showCaptionOrValue();
}

juce::Font LabeledSlider::fittingFont (const juce::String& text, juce::Rectangle<int> area)
{
    const auto width = (float) area.getWidth();

    auto fits = [&] (float height)
    {
        const juce::Font font (juce::FontOptions { height });

        if (juce::GlyphArrangement::getStringWidth (font, text) <= width)
            return true;

        // Two lines, split at the space that balances them best.
        if (2.0f * font.getHeight() > (float) area.getHeight())
            return false;

        for (int space = text.indexOfChar (' '); space > 0; space = text.indexOfChar (space + 1, ' '))
            if (juce::GlyphArrangement::getStringWidth (font, text.substring (0, space)) <= width
                && juce::GlyphArrangement::getStringWidth (font, text.substring (space + 1)) <= width)
                return true;

        return false;
    };

    auto height = type::caption;
    while (height > smallestCaptionHeight && ! fits (height))
        height -= 0.25f;

    return juce::Font (juce::FontOptions { height });
}

void LabeledSlider::showCaptionOrValue()
{
    if (label.isBeingEdited())
        return;

    const auto touched = alwaysShowValue || hovering || dragging;
    const auto text = touched ? getValueText() : captionText;
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    label.setText (text, juce::dontSendNotification);
    label.setFont (fittingFont (text, area));
    label.setColour (juce::Label::textColourId, touched ? palette::text : palette::dimText);
}

void LabeledSlider::valueTyped()
{
    const auto typed = label.getText();

    // Text that is not a value is ignored; a value goes through the attachment,
    // which hands it to the host as one gesture.
    if (parameter != nullptr)
        if (const auto value = brakka::parseValue (*parameter, unit, typed))
        {
            const juce::Slider::ScopedDragNotification gesture (slider);
            slider.setValue (*value, juce::sendNotificationSync);
        }

    showCaptionOrValue();
}
} // namespace brakka
