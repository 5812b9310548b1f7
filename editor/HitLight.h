#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brakka
{
/** A small light beside a drum's trigger: it flashes at the start of each hit,
    as bright as the hit's velocity, and fades out over fadeMilliseconds. The
    editor's timer drives it; it repaints only while it fades. */
class HitLight final : public juce::Component
{
public:
    static constexpr double fadeMilliseconds = 150.0;

    HitLight();

    void paint (juce::Graphics&) override;

    /** Starts a flash at the given time with brightness velocity (0 to 1). */
    void flash (float velocity, double nowMilliseconds);

    /** Moves the fade on to the given time; repaints when the light changed. */
    void advance (double nowMilliseconds);

    /** How bright the light is now, 0 (dark) to 1. */
    float getBrightness() const noexcept { return brightness; }

private:
    float flashVelocity = 0.0f;
    double flashTime = 0.0;
    float brightness = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitLight)
};
} // namespace brakka
