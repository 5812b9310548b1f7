/*
 * Draws a glow whose brightness is the last hit's velocity scaled by a linear fade. flash records
 * the hit and then calls advance, which works out the brightness from the time passed, so both
 * need times from the same clock.
 */
#include "HitLight.h"

namespace brakka
{
HitLight::HitLight (juce::Colour c) : colour (c)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void HitLight::paint (juce::Graphics& g)
{
    if (brightness <= 0.0f)
        return;

    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (colour.withAlpha (0.55f * brightness));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (colour.withAlpha (brightness));
    g.drawRoundedRectangle (area, 6.0f, 2.0f);
}

void HitLight::flash (float velocity, double nowMilliseconds)
{
    flashVelocity = juce::jlimit (0.0f, 1.0f, velocity);
    flashTime = nowMilliseconds;
    brightness = -1.0f; // forces the next advance to repaint
    advance (nowMilliseconds);
}

void HitLight::advance (double nowMilliseconds)
{
    const auto age = nowMilliseconds - flashTime;
    // A hit of velocity 0.8 seen 75 ms later gives 0.8 * (1 - 75 / 150) = 0.4. A time before the
    // flash counts as age 0.
    const auto fade = age >= fadeMilliseconds ? 0.0 : 1.0 - juce::jmax (0.0, age) / fadeMilliseconds;
    const auto next = flashVelocity * (float) fade;

    if (! juce::exactlyEqual (next, brightness))
    {
        brightness = next;
        repaint();
    }
}
} // namespace brakka
