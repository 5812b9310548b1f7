#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brakka
{
/** The glow of a drum's pad: it flashes in the drum's colour at the start of
    each hit, as bright as the hit's velocity, and fades out over
    fadeMilliseconds. The editor's timer drives it; it repaints only while it
    fades, and lets every click through to the pad under it. */
class HitLight final : public juce::Component
{
public:
    static constexpr double fadeMilliseconds = 150.0;

    explicit HitLight (juce::Colour colour = juce::Colours::white);

    void paint (juce::Graphics&) override;

    /** Starts a flash at the given time with brightness velocity (0 to 1). */
    void flash (float velocity, double nowMilliseconds);

    /** Moves the fade on to the given time; repaints when the light changed. */
    void advance (double nowMilliseconds);

    /** How bright the light is now, 0 (dark) to 1. */
    float getBrightness() const noexcept { return brightness; }

    juce::Colour getLightColour() const noexcept { return colour; }

private:
    const juce::Colour colour;
    float flashVelocity = 0.0f;
    double flashTime = 0.0;
    float brightness = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitLight)
};
} // namespace brakka
