/*
 * Checks small stateless helpers: note to frequency, a power curve, velocity to level and its
 * inverse factor, and a scan for NaN and infinity. The tests share nothing and can run in any
 * order. They compare exactly where the result must match to the bit and allow a tolerance
 * elsewhere.
 */
#include "dsp/NonFinite.h"
#include "dsp/NoteToHz.h"
#include "dsp/PowerCurve.h"
#include "dsp/VelocityCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brakka;

TEST (NoteToHz, AFourIs440AndAnOctaveDoubles)
{
    EXPECT_EQ (noteToHz (69), 440.0f);
    EXPECT_EQ (noteToHz (57), 220.0f);
    EXPECT_EQ (noteToHz (81), 880.0f);
    EXPECT_NEAR (noteToHz (60), 261.6256f, 1.0e-3f); // middle C
    EXPECT_NEAR (noteToHz (70) / noteToHz (69), std::pow (2.0f, 1.0f / 12.0f), 1.0e-6f);
}

TEST (PowerCurve, ShapesOneAndTwoAreExactlyPowsAndOthersArePow)
{
    for (const auto q : { 0.0f, 1.0e-20f, 0.3f, 0.7071f, 1.0f })
    {
        EXPECT_EQ (shapedCurve (q, 1.0f), q);
        // A product of two floats fits a double exactly, so the cast rounds only once; 1e-20 gives
        // 1e-40, a subnormal float.
        EXPECT_EQ (shapedCurve (q, 2.0f), (float) ((double) q * q)); // the correctly rounded square
        EXPECT_EQ (shapedCurve (q, 2.5f), std::pow (q, 2.5f));
        EXPECT_EQ (shapedCurve (q, 0.5f), std::pow (q, 0.5f));
    }
}

// With level = v^1.25, the factor for gain g must come to g^0.8: for 0.5 that is about 0.574, and
// 0.574^1.25 is 0.5 again.
TEST (VelocityCurve, LevelIsVelocityToTheExponentAndTheFactorUndoesIt)
{
    EXPECT_EQ (levelForVelocity (1.0f), 1.0f);
    EXPECT_EQ (levelForVelocity (0.0f), 0.0f);
    EXPECT_NEAR (levelForVelocity (0.5f), std::pow (0.5f, 1.25f), 1.0e-7f);

    // Scaling a velocity by the factor for a gain scales its level by that gain.
    for (const auto gain : { 0.25f, 0.5f, 0.9f })
        for (const auto velocity : { 0.3f, 0.8f, 1.0f })
            EXPECT_NEAR (levelForVelocity (velocity * velocityFactorForGain (gain)), gain * levelForVelocity (velocity),
                         1.0e-6f);
}

TEST (NonFinite, FindsANaNOrAnInfinityAnywhereAndNothingElse)
{
    // 37 is no multiple of 4 or 8, so index 36 falls in the remainder of a scan that works in
    // groups.
    std::vector<float> samples (37, 0.5f);
    samples[3] = std::numeric_limits<float>::max();
    samples[4] = std::numeric_limits<float>::denorm_min();
    samples[5] = -0.0f;
    EXPECT_FALSE (containsNonFinite (samples.data(), (int) samples.size()));
    EXPECT_FALSE (containsNonFinite (samples.data(), 0));

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
        for (const auto at : { 0, 17, 36 })
        {
            auto copy = samples;
            copy[(size_t) at] = bad;
            EXPECT_TRUE (containsNonFinite (copy.data(), (int) copy.size())) << "at " << at;
            // The scan must stop at the given count: the bad value sits just past it, and at 0 the
            // run is empty.
            EXPECT_EQ (containsNonFinite (copy.data(), at), false) << "before " << at;
        }
}
