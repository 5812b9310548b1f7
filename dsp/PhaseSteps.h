#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace brakka
{
/** The phase after numSteps of

        phase += increment;
        while (phase >= wrap)
            phase -= wrap;

    to the bit, without taking every step where its result is certain. While
    the phase stays within one power-of-two range its floats are evenly spaced,
    and adding the increment to any of them lands the same whole number of
    spaces further on (unless the increment is exactly half-way between two,
    when the rounding depends on the phase). So a long stretch of steps inside
    a range is one multiplication. Short stretches, the steps that cross into
    the next range or wrap, and increments too large for long stretches (or not
    positive) are taken one by one.
*/
inline float stepPhase (float phase, float increment, float wrap, int numSteps) noexcept
{
    const auto step = [&]
    {
        phase += increment;

        while (phase >= wrap)
            phase -= wrap;
    };

    // A step costs a few instructions, and four in a row are cheaper still.
    const auto stepByStep = [&] (int count)
    {
        for (; count >= 4; count -= 4)
        {
            step();
            step();
            step();
            step();
        }

        for (; count > 0; --count)
            step();
    };

    // With fewer than this many steps to a turn, few stretches are long enough.
    constexpr float fewestStepsPerTurn = 64.0f;

    if (! (increment > 0.0f && increment * fewestStepsPerTurn < wrap && wrap <= std::numeric_limits<float>::max()))
    {
        stepByStep (numSteps);
        return phase;
    }

    const auto bitsOf = [] (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    };

    const auto floatOf = [] (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    };

    // Below this many steps to go in a range, the steps are cheaper one by one.
    constexpr int shortestStretch = 8;
    const auto incrementBits = bitsOf (increment);
    const auto incrementExponent = (int) (incrementBits >> 23);
    const auto incrementMantissa =
        (std::int64_t) ((incrementBits & 0x7fffffu) | (incrementExponent > 0 ? 0x800000u : 0u));
    const auto wrapBits = bitsOf (wrap);

    while (numSteps > 0)
    {
        if (phase >= std::numeric_limits<float>::min() && phase < wrap)
        {
            // phase = mantissa × 2^(exponent - 150): whole numbers of the spacing of floats in its range.
            const auto phaseBits = bitsOf (phase);
            const auto exponent = (int) (phaseBits >> 23);
            const auto rangeEnd = floatOf ((std::uint32_t) (exponent + 1) << 23);
            const auto end = std::min (rangeEnd, wrap); // never reached by the stretch

            if (end - phase >= (float) shortestStretch * increment)
            {
                // The increment in spacings, rounded to the nearest whole number as the addition rounds.
                const auto shift = exponent - std::max (incrementExponent, 1);
                std::int64_t stride = 0;
                auto isTie = false;

                if (shift <= 0)
                {
                    stride = incrementMantissa << -shift; // shift is small here: the range holds several steps
                }
                else if (shift < 40)
                {
                    const auto rest = incrementMantissa & ((std::int64_t { 1 } << shift) - 1);
                    const auto half = std::int64_t { 1 } << (shift - 1);
                    stride = (incrementMantissa >> shift) + (rest > half ? 1 : 0);
                    isTie = rest == half;
                }

                if (! isTie)
                {
                    // Too small to move the phase: no step ever will.
                    if (stride == 0)
                        return phase;

                    const auto start = (std::int64_t) ((phaseBits & 0x7fffffu) | 0x800000u);
                    const auto last = (end < rangeEnd ? (std::int64_t) ((wrapBits & 0x7fffffu) | 0x800000u)
                                                      : (std::int64_t { 1 } << 24))
                                      - 1;
                    const auto steps = std::min ((std::int64_t) numSteps, (last - start) / stride);

                    if (steps >= 1)
                    {
                        const auto landed = start + steps * stride;
                        phase = floatOf (((std::uint32_t) exponent << 23) | ((std::uint32_t) landed & 0x7fffffu));
                        numSteps -= (int) steps;
                        continue;
                    }
                }
            }
        }

        // A few steps one by one before looking again.
        const auto count = std::min (numSteps, 4);
        stepByStep (count);
        numSteps -= count;
    }

    return phase;
}
} // namespace brakka
