/*
 * Gives JUCE's stock widgets the editor's dark palette and draws its own knobs, button
 * backgrounds, resize corner and text editor frames. The constructor fills the colour tables once;
 * JUCE then calls the draw and font methods whenever a component using this look paints itself.
 * The methods keep no state between calls, so what they know comes from their arguments, the
 * component passed in and the constants of Look.h. A knob's own accent reaches drawRotarySlider()
 * through the slider's fill colour.
 */
#include "Look.h"

namespace brakka
{
BrakkaLook::BrakkaLook()
{
    using namespace palette;

    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::Label::textColourId, text);
    setColour (juce::TextButton::buttonColourId, raised);
    setColour (juce::TextButton::buttonOnColourId, raised.brighter (0.2f));
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, track);
    setColour (juce::Slider::thumbColourId, text);
    setColour (juce::TextEditor::backgroundColourId, background);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.35f));
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::CaretComponent::caretColourId, text);
    setColour (juce::PopupMenu::backgroundColourId, surface);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, dimText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, raised.brighter (0.15f));
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::TooltipWindow::backgroundColourId, raised);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, outline);
    setColour (juce::AlertWindow::backgroundColourId, surface);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, outline);

    // LookAndFeel_V4 also draws some widgets straight from its colour scheme, not from colour ids,
    // so the palette is entered there as well. Changing entries in place leaves the ids set above
    // alone, whereas setColourScheme() would reset many of them.
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::windowBackground, background);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::widgetBackground, surface);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::menuBackground, surface);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::outline, outline);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::defaultText, text);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::defaultFill, raised);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::highlightedText, text);
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::highlightedFill, raised.brighter (0.15f));
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::menuText, text);
}

void BrakkaLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                   float startAngle, float endAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - 2.0f;
    if (radius < 4.0f)
        return;

    const auto centre = area.getCentre();
    const auto line = juce::jmax (2.5f, radius * 0.13f);
    // A stroke spreads to both sides of its path, so the path lies half a line inside for the
    // outer edge to meet the radius.
    const auto arcRadius = radius - line * 0.5f;
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto accent = slider.findColour (juce::Slider::rotarySliderFillColourId);

    auto arc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path p;
        p.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // The whole travel, then the value lit from the minimum.
    arc (startAngle, endAngle, palette::track);
    // The rounded ends would show as a dot of accent colour even on an arc of almost no length, so
    // a knob at its minimum stays unlit.
    if (position > 0.001f)
        arc (startAngle, angle, accent);

    // A tick on the travel where the default lies (double-click goes there).
    if (slider.isDoubleClickReturnEnabled())
    {
        // The proportion takes in the slider's skew, so the tick sits where the pointer will land
        // after a reset.
        const auto home = (float) slider.valueToProportionOfLength (slider.getDoubleClickReturnValue());
        const auto homeAngle = startAngle + home * (endAngle - startAngle);
        const auto outer = centre.getPointOnCircumference (radius + 1.5f, homeAngle);
        const auto inner = centre.getPointOnCircumference (radius - line - 1.0f, homeAngle);
        g.setColour (palette::dimText);
        g.drawLine ({ inner, outer }, 1.5f);
    }

    // The body, lit from above, with its pointer.
    const auto bodyRadius = radius - line - 3.0f;
    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (palette::raised.brighter (0.18f), centre.x, body.getY(),
                                             palette::raised.darker (0.25f), centre.x, body.getBottom(), false));
    g.fillEllipse (body);
    g.setColour (palette::outline.brighter (0.1f));
    g.drawEllipse (body, 1.0f);

    const auto tip = centre.getPointOnCircumference (bodyRadius - 2.0f, angle);
    const auto tail = centre.getPointOnCircumference (bodyRadius * 0.3f, angle);
    g.setColour (palette::text);
    g.drawLine ({ tail, tip }, juce::jmax (2.0f, bodyRadius * 0.14f));
}

void BrakkaLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                       bool highlighted, bool down)
{
    // Half a pixel inwards puts the 1-pixel outline on whole pixels at 100 % instead of smearing
    // it over two.
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    auto fill = colour;
    if (down)
        fill = fill.brighter (0.25f);
    else if (highlighted)
        fill = fill.brighter (0.1f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (button.hasKeyboardFocus (false) ? palette::accent.withAlpha (0.6f) : palette::outline);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
}

juce::Font BrakkaLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A 26-pixel button would allow 15.6 and is held to the caption's 14; a 20-pixel one gets 12.
    return type::plain (juce::jmin (type::caption, (float) buttonHeight * 0.6f));
}

void BrakkaLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto colour = (isMouseOver || isMouseDragging) ? palette::text : palette::dimText;
    g.setColour (colour.withAlpha (0.7f));
    const auto size = (float) juce::jmin (w, h);

    // Three diagonals, at 0.3, 0.6 and 0.9 of the size from the corner; the next step, 1.2, ends
    // the loop.
    for (float i = 0.3f; i < 1.0f; i += 0.3f)
        g.drawLine ((float) w - size * i, (float) h - 1.0f, (float) w - 1.0f, (float) h - size * i, 1.5f);
}

juce::Font BrakkaLook::getPopupMenuFont() { return type::plain (type::name); }

void BrakkaLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // The palette colour is used directly, so a background colour set on a single editor has no
    // effect on this fill.
    g.setColour (palette::background);
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 3.0f);
}

void BrakkaLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (palette::accent.withAlpha (0.7f));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (0.5f), 3.0f, 1.0f);
}
} // namespace brakka
