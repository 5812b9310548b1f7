#pragma once

#include <cmath>

namespace brakka
{
/** The rate the drums are voiced at. At any other rate they keep the same
    sound below 20 kHz: times in seconds, frequencies in Hz, and noise at the
    same level per Hz. */
inline constexpr double referenceSampleRate = 48000.0;

/** The gain that keeps white noise's level per Hz at the reference rate's:
    a sample's power spreads over the whole band up to half the rate. Exactly
    1 at the reference rate. */
inline double noiseGainForRate (double sampleRate) noexcept
{
    return std::sqrt (sampleRate / referenceSampleRate);
}
} // namespace brakka
