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
inline double noiseGainForRate (double sampleRate) noexcept { return std::sqrt (sampleRate / referenceSampleRate); }
/** Above the reference rate, noise stops where the reference rate's band
    does: two second-order low-passes (trapezoidal state-variable, Butterworth
    together as a fourth order) at its Nyquist. Samples of white noise at a
    higher rate are otherwise larger, for the same level per Hz, and a
    saturating stage after them squashes them more. Inactive (a plain copy)
    at and below the reference rate. */
struct ReferenceBand
{
    bool active = false;
    float g = 0.0f, k1 = 0.0f, k2 = 0.0f, a1 = 0.0f, a2 = 0.0f, spread = 1.0f;
    float s[4] {};

    void set (double sampleRate) noexcept
    {
        active = sampleRate > referenceSampleRate;
        for (auto& v : s)
            v = 0.0f;

        if (! active)
            return;

        g = (float) std::tan (3.141592653589793 * 0.5 * referenceSampleRate / sampleRate);
        k1 = 1.0f / 0.5411961f; // the two stages of a fourth-order Butterworth
        k2 = 1.0f / 1.3065630f;
        a1 = 1.0f / (1.0f + g * (g + k1));
        a2 = 1.0f / (1.0f + g * (g + k2));

        // The spread of the band's output for uniform noise in [-gain, gain]
        // at its input, from the energy of its impulse response.
        double energy = 0.0;
        for (int i = 0; i < 4096; ++i)
        {
            const auto h = (double) process (i == 0 ? 1.0f : 0.0f);
            energy += h * h;
        }

        for (auto& v : s)
            v = 0.0f;

        const auto gain = noiseGainForRate (sampleRate);
        spread = (float) (gain * std::sqrt (energy / 3.0));
    }

    /** Band-limited uniform noise from process() (uniform in [-gain, gain] at
        its input) is close to Gaussian; this maps it back to uniform noise of
        the same spread, as the reference rate's samples are, so that a
        saturating stage after it sees the values it sees at the reference rate. */
    float uniformise (float x) const noexcept { return spread * 1.7320508f * std::erf (x * (0.70710678f / spread)); }

    float process (float x) noexcept { return stage (stage (x, k1, a1, s[0], s[1]), k2, a2, s[2], s[3]); }

    float stage (float x, float k, float a, float& s1, float& s2) noexcept
    {
        const auto high = (x - (g + k) * s1 - s2) * a;
        const auto band = g * high + s1;
        const auto low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        return low;
    }
};
} // namespace brakka
