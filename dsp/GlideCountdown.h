#pragma once

#include <juce_core/juce_core.h>

namespace brakka
{
/** The samples left of a glide, counted down. A count of samples since a change
    would grow for as long as the plug-in runs and overflow (a signed int at
    48 kHz in about 12 hours); this one stops at 0. */
class GlideCountdown final
{
public:
    /** Starts a glide of the given length (0 or less: no glide). */
    void start (int samples) noexcept { remaining = juce::jmax (0, samples); }

    /** Moves on by a block; the glide ends at 0. */
    void advance (int samples) noexcept { remaining = samples >= remaining ? 0 : remaining - samples; }

    bool isGliding() const noexcept { return remaining > 0; }
    int getSamplesLeft() const noexcept { return remaining; }

private:
    int remaining = 0;
};
} // namespace brakka
