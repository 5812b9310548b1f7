#include "dsp/PhaseSteps.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace brakka;

namespace
{
float stepByStep (float phase, float increment, float wrap, int numSteps)
{
    for (int i = 0; i < numSteps; ++i)
    {
        phase += increment;

        while (phase >= wrap)
            phase -= wrap;
    }

    return phase;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

TEST (PhaseSteps, LandOnTheBitsOfStepByStep)
{
    constexpr float twoPi = 6.2831855f;
    juce::Random random (7);

    // Increments from too small to move the phase to more than a turn, phases
    // at 0, tiny, just below the wrap and anywhere, runs short and long.
    for (int trial = 0; trial < 4000; ++trial)
    {
        const auto increment = std::exp2 (-26.0f + 30.0f * random.nextFloat());
        const float phases[] { 0.0f, 1.0e-30f, std::nextafter (twoPi, 0.0f), twoPi, random.nextFloat() * twoPi };
        const auto phase = phases[random.nextInt (5)];
        const auto numSteps = random.nextInt (trial % 10 == 0 ? 200000 : 3000);

        const auto expected = stepByStep (phase, increment, twoPi, numSteps);
        const auto got = stepPhase (phase, increment, twoPi, numSteps);
        ASSERT_TRUE (sameBits (got, expected)) << "phase " << phase << ", increment " << increment << ", " << numSteps
                                               << " steps: " << got << " instead of " << expected;
    }
}

TEST (PhaseSteps, TiesAndIncrementsThatAreNotPositiveGoStepByStep)
{
    // An increment exactly half-way between two spacings of the phase's floats
    // rounds to even, which depends on the phase; zero, negative and NaN
    // increments and a NaN phase behave as the plain loop does.
    constexpr float wrap = 6.2831855f;
    const auto spacingAt2 = std::ldexp (1.0f, 1 - 23); // floats in [2, 4)
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        float phase, increment;
    } cases[] { { 2.0f, 1.5f * spacingAt2 },
                { 2.0f + spacingAt2, 2.5f * spacingAt2 },
                { 2.0f, 0.5f * spacingAt2 },
                { 3.0f, 0.0f },
                { 3.0f, -0.001f },
                { 3.0f, nan },
                { nan, 0.01f },
                { 0.1f, 0.25f * spacingAt2 } };

    for (const auto& c : cases)
        for (const auto numSteps : { 1, 7, 1000 })
            EXPECT_TRUE (sameBits (stepPhase (c.phase, c.increment, wrap, numSteps),
                                   stepByStep (c.phase, c.increment, wrap, numSteps)))
                << "phase " << c.phase << ", increment " << c.increment << ", " << numSteps << " steps";
}
