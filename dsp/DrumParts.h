#pragma once

#include "ReferenceRate.h"
#include "WhiteNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace brakka
{
/** The small parts the later drums are built from (with WhiteNoise): decaying
    envelopes, a state-variable filter, square oscillators and a sine. Each
    costs a few instructions a sample and holds no buffers. */

/** An exponential decay: it starts at a level and falls by 60 dB in the given
    time. Below -100 dB of full scale it ends at exactly zero, so a drum knows
    its source has finished. */
class Decay final
{
public:
    static constexpr float endLevel = 1.0e-5f;

    /** The factor a sample that falls by 60 dB in this many seconds. */
    static float factorFor (double seconds, double sampleRate) noexcept
    {
        return (float) std::pow (1.0e-3, 1.0 / std::fmax (1.0, seconds * sampleRate));
    }

    void start (float level, double seconds, double sampleRate) noexcept
    {
        value = level;
        factor = factorFor (seconds, sampleRate);
    }

    /** Keeps the level, and falls from here on in the given time instead. */
    void setTime (double seconds, double sampleRate) noexcept { factor = factorFor (seconds, sampleRate); }

    float next() noexcept
    {
        const auto out = value;
        value *= factor;

        if (value < endLevel)
            value = 0.0f;

        return out;
    }

    bool finished() const noexcept { return value <= 0.0f; }
    float current() const noexcept { return value; }
    void stop() noexcept { value = 0.0f; }

private:
    float value = 0.0f, factor = 0.0f;
};

/** A Decay that first stays at its level for a while, as a gate holds before
    it falls; without a hold, the Decay itself, sample for sample. */
class HeldDecay final
{
public:
    void start (float level, double seconds, double holdSeconds, double sampleRate) noexcept
    {
        decay.start (level, seconds, sampleRate);
        holdLeft = (int) std::lround (holdSeconds * sampleRate);
    }

    /** Ends any hold and falls from here on in the given time instead. */
    void setTime (double seconds, double sampleRate) noexcept
    {
        holdLeft = 0;
        decay.setTime (seconds, sampleRate);
    }

    float next() noexcept
    {
        if (holdLeft > 0)
        {
            --holdLeft;
            return decay.current();
        }

        return decay.next();
    }

    bool finished() const noexcept { return decay.finished(); }
    float current() const noexcept { return decay.current(); }
    void stop() noexcept
    {
        holdLeft = 0;
        decay.stop();
    }

private:
    Decay decay;
    int holdLeft = 0;
};

/** A topology-preserving state-variable filter (trapezoidal integration), with
    its low-, band- and high-pass outputs. Stable at any cutoff below Nyquist
    and for any change of cutoff between samples. */
class StateVariableFilter final
{
public:
    struct Outputs
    {
        float low, band, high;
    };

    /** Sets the cutoff and the resonance (q, 0.5 and up: 0.707 is flat). */
    void set (double cutoffHz, double q, double sampleRate) noexcept
    {
        const auto limited = std::fmin (cutoffHz, 0.49 * sampleRate);
        g = (float) std::tan (3.141592653589793 * limited / sampleRate);
        k = (float) (1.0 / q);
        a1 = 1.0f / (1.0f + g * (g + k));
    }

    /** As set(), and above the reference rate each one-sample delay becomes
        R samples (R the rate over 44.1 kHz, rounded down): the filter runs as
        R interleaved copies of itself at rate / R, so that below that rate's
        Nyquist its response is that rate's, the reference rate's at 96 and
        192 kHz. No second-order filter at the full rate copies the reference
        rate's top octave, where its warping pulls a band- or low-pass down to
        a zero at Nyquist. The band above mirrors the response: inaudible, and
        the global chain removes it from the mix. */
    void setAsAtReferenceRate (double cutoffHz, double q, double sampleRate) noexcept
    {
        const auto r = sampleRate > referenceSampleRate ? std::clamp ((int) (sampleRate / 44100.0), 1, maxSpacing) : 1;

        if (r != spacing)
        {
            spacing = r;
            reset();
        }

        set (cutoffHz, q, sampleRate / r);
    }

    /** The cutoff that, at this rate, gives the response below it that the
        given cutoff has at the reference rate: the trapezoidal filter's
        warping of the reference rate, carried over. The same cutoff at the
        reference rate. */
    static double cutoffAsAtReferenceRate (double cutoffHz, double sampleRate) noexcept
    {
        constexpr double pi = 3.141592653589793;
        const auto g = std::tan (pi * std::fmin (cutoffHz, 0.49 * referenceSampleRate) / referenceSampleRate)
                       * referenceSampleRate / sampleRate;
        return std::atan (g) * sampleRate / pi;
    }

    Outputs process (float x) noexcept
    {
        const auto high = (x - (g + k) * s1 - s2) * a1;
        const auto band = g * high + s1;
        const auto low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;

        if (spacing > 1)
            nextCopy();

        return { low, band, high };
    }

    float highPass (float x) noexcept { return process (x).high; }
    float lowPass (float x) noexcept { return process (x).low; }

    /** The band-pass output scaled to unit gain at the centre. */
    float bandPass (float x) noexcept { return k * process (x).band; }

    void reset() noexcept
    {
        s1 = s2 = 0.0f;
        copies.fill (0.0f);
        copy = 0;
    }

    /** Clears a state that has decayed into the denormal range. */
    void flushTiny() noexcept
    {
        if (std::abs (s1) < 1.0e-15f)
            s1 = 0.0f;
        if (std::abs (s2) < 1.0e-15f)
            s2 = 0.0f;

        for (auto& s : copies)
            if (std::abs (s) < 1.0e-15f)
                s = 0.0f;
    }

private:
    static constexpr int maxSpacing = 8;

    /** Puts the copy that ran away and brings in the next one's state. */
    void nextCopy() noexcept
    {
        copies[(size_t) (2 * copy)] = s1;
        copies[(size_t) (2 * copy + 1)] = s2;
        copy = copy + 1 == spacing ? 0 : copy + 1;
        s1 = copies[(size_t) (2 * copy)];
        s2 = copies[(size_t) (2 * copy + 1)];
    }

    float g = 0.0f, k = 1.4142135f, a1 = 1.0f, s1 = 0.0f, s2 = 0.0f;
    int spacing = 1, copy = 0;
    std::array<float, 2 * maxSpacing> copies {};
};

/** Square oscillators at fixed ratios of one tuning, summed: the metal of
    cymbals, hats and the cowbell. Each edge is rounded off by a polyBLEP (a
    two-sample polynomial step on the samples either side of it), which
    keeps most of a naive square's harmonics above Nyquist from folding back
    between the partials. Above the reference rate the rounding keeps its
    length in time, the reference rate's two samples: it softens the top
    octave there (the partials follow the square of a sinc), and a shorter
    one would leave the higher rates brighter. */
template <size_t N>
class SquareBank final
{
public:
    /** Sets each oscillator's frequency: ratios[i] x scale, in Hz. */
    void tune (const std::array<float, N>& frequencies, float scale, double sampleRate) noexcept
    {
        for (size_t i = 0; i < N; ++i)
        {
            increments[i] = (float) std::fmin (0.49, std::fmax (1.0e-7, frequencies[i] * scale / sampleRate));
            inverseIncrements[i] = 1.0f / increments[i];
        }

        wide = sampleRate > referenceSampleRate;

        if (wide)
            for (size_t i = 0; i < N; ++i)
                inverseIncrements[i] = (float) (referenceSampleRate / sampleRate) / increments[i];
    }

    void resetPhases() noexcept
    {
        phases.fill (0.0f);
        owed = 0.0f;
        starting.fill (true);
    }

    /** Writes the next n samples of the mean of the squares, in [-1, 1]. */
    void process (float* out, int n) noexcept
    {
        if (wide)
        {
            processWide (out, n);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            // What the edges just before this sample owe it.
            auto sum = owed;
            owed = 0.0f;

            for (size_t k = 0; k < N; ++k)
            {
                // High for the first half of a turn: up at phase 0, down at a half.
                const auto p = phases[k];
                const auto high = p < 0.5f;
                sum += high ? 1.0f : -1.0f;

                const auto q = p + increments[k];
                const auto wraps = q >= 1.0f;

                // An edge before the next sample, u of a step before it: this
                // sample takes u^2 of it, the next -(1 - u)^2 (rare, so a branch).
                if (wraps || (high && q >= 0.5f))
                {
                    const auto u = (q - (wraps ? 1.0f : 0.5f)) * inverseIncrements[k];
                    const auto up = wraps ? 1.0f : -1.0f;
                    sum += up * u * u;
                    owed -= up * (1.0f - u) * (1.0f - u);
                }

                phases[k] = wraps ? q - 1.0f : q;
            }

            out[i] = sum * (1.0f / (float) N);
        }
    }

private:
    /** The same rounding over the reference rate's two samples: each sample
        takes its share of the edges either side of it, as far as the edge
        behind and the edge ahead are within a reference sample. A square's
        start, as at the reference rate, is no edge: it starts high. */
    void processWide (float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;

            for (size_t k = 0; k < N; ++k)
            {
                const auto p = phases[k];
                const auto high = p < 0.5f;
                // In reference samples: since the edge behind, until the one ahead.
                const auto behind =
                    starting[k] ? 0.0f : std::fmax (0.0f, 1.0f - (high ? p : p - 0.5f) * inverseIncrements[k]);
                const auto ahead = std::fmax (0.0f, 1.0f - (high ? 0.5f - p : 1.0f - p) * inverseIncrements[k]);
                sum += (high ? 1.0f : -1.0f) * (1.0f - behind * behind - ahead * ahead);

                const auto q = p + increments[k];
                phases[k] = q >= 1.0f ? q - 1.0f : q;
                starting[k] = starting[k] && q < 0.5f;
            }

            out[i] = sum * (1.0f / (float) N);
        }
    }

    std::array<float, N> phases {}, increments {}, inverseIncrements {};
    std::array<bool, N> starting {};
    float owed = 0.0f;
    bool wide = false;
};

/** sin (2 pi phase) for a phase in [0, 1), by a polynomial good to about 1e-6:
    much cheaper than std::sin for an oscillator whose pitch moves. */
inline float sineOfPhase (float phase) noexcept
{
    // Fold to [-0.25, 0.25] of a turn, where sine is odd and nearly straight.
    auto x = phase - 0.5f; // [-0.5, 0.5): sin (2 pi phase) = -sin (2 pi x)
    x = x > 0.25f ? 0.5f - x : (x < -0.25f ? -0.5f - x : x);
    const auto t = 6.2831853f * x;
    const auto t2 = t * t;
    const auto s =
        t * (1.0f + t2 * (-1.6666667e-1f + t2 * (8.3333310e-3f + t2 * (-1.9840874e-4f + t2 * 2.7525562e-6f))));
    return -s;
}
} // namespace brakka
