#include "HitLight.h"

namespace brakka
{
HitLight::HitLight()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void HitLight::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    const auto dark = juce::Colour (0xff404040);
    const auto lit = juce::Colour (0xffffd040);

    g.setColour (dark.interpolatedWith (lit, brightness));
    g.fillEllipse (area);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (area, 1.0f);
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
    const auto fade = age >= fadeMilliseconds ? 0.0 : 1.0 - juce::jmax (0.0, age) / fadeMilliseconds;
    const auto next = flashVelocity * (float) fade;

    if (! juce::exactlyEqual (next, brightness))
    {
        brightness = next;
        repaint();
    }
}
} // namespace brakka
