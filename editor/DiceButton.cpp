/*
 * Draws a square die face centred in the button's bounds, and takes its name, title and tooltip
 * from the same text. The accent colours the outline and the five pips, while hover and press
 * lighten the fill.
 */
#include "DiceButton.h"

#include "Look.h"

namespace brakka
{
DiceButton::DiceButton (const juce::String& what, juce::Colour c) : juce::Button ("Dice " + what), accent (c)
{
    setTitle ("Throw the dice for " + what);
    setTooltip ("Throw the dice: a new sound for " + what);
    setWantsKeyboardFocus (false);
}

void DiceButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight()) - 4.0f;
    const auto face = bounds.withSizeKeepingCentre (side, side);

    auto fill = palette::raised;
    if (down)
        fill = fill.brighter (0.3f);
    else if (highlighted)
        fill = fill.brighter (0.12f);

    const auto ink = isEnabled() ? accent : palette::dimText.withAlpha (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (face, side * 0.2f);
    g.setColour (ink.withAlpha (highlighted ? 0.9f : 0.6f));
    g.drawRoundedRectangle (face.reduced (0.5f), side * 0.2f, 1.0f);

    // The five: four corners and the middle.
    g.setColour (ink);
    // Pips are placed by fractions of the face: on a 34 by 24 button the side is 20 and a pip 3.2,
    // so the first starts 0.28 * 20 - 1.6 = 4 from the face's left.
    const auto pip = side * 0.16f;
    for (const auto& [x, y] :
         { std::pair { 0.28f, 0.28f }, { 0.72f, 0.28f }, { 0.5f, 0.5f }, { 0.28f, 0.72f }, { 0.72f, 0.72f } })
        g.fillEllipse (face.getX() + x * side - pip * 0.5f, face.getY() + y * side - pip * 0.5f, pip, pip);
}
} // namespace brakka
