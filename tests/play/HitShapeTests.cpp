#include "engine/HitShape.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakka;

// With the style's defaults a hit is plain: its velocity untouched (bit for
// bit, so old projects sound as they did) and every factor exactly 1.
TEST (HitShape, DefaultStyleLeavesTheHitPlain)
{
    juce::Random random (1);

    for (float v : { 1.0f / 127.0f, 0.3f, 0.5f, 1.0f })
    {
        const auto hit = shapeHit (v, 45, {}, random);
        EXPECT_EQ (hit.velocity, v);
        EXPECT_EQ (hit.note, 45);
        EXPECT_EQ (hit.pitch, 1.0f);
        EXPECT_EQ (hit.startPitch, 1.0f);
        EXPECT_EQ (hit.brightness, 1.0f);
        EXPECT_EQ (hit.decay, 1.0f);
    }

    // No variation draws nothing: the generator is where it was.
    EXPECT_EQ (random.nextInt(), juce::Random (1).nextInt());
}

// Velocity To Tone at 1: velocity 0.1 an octave below velocity 1, in
// brightness and start pitch, and a little shorter; half the amount, half
// the octaves. Full-velocity hits keep the drum's own tone.
TEST (HitShape, VelocityToToneSpansAnOctave)
{
    juce::Random random;

    struct Case
    {
        float amount, velocity, octaves;
    };

    for (const auto& c : { Case { 1.0f, 0.1f, -1.0f }, Case { 1.0f, 1.0f, 0.0f }, Case { 0.5f, 0.1f, -0.5f },
                           Case { 1.0f, 0.55f, -0.5f } })
    {
        const auto hit = shapeHit (c.velocity, 0, { 1.0f, c.amount, 0.0f }, random);
        EXPECT_NEAR (std::log2 (hit.brightness), c.octaves, 1e-5) << c.amount << " " << c.velocity;
        EXPECT_NEAR (std::log2 (hit.startPitch), c.octaves, 1e-5);
        EXPECT_LE (hit.decay, 1.0f);
        EXPECT_GT (hit.decay, 0.8f);
        EXPECT_EQ (hit.pitch, 1.0f);
    }
}

// Velocity's hold on the level: the drums raise the velocity to 1.25, so the
// level goes as v^(1.25 a); at 0 every hit is full.
TEST (HitShape, VelocityAmountBendsTheLevelCurve)
{
    juce::Random random;

    for (float amount : { 0.0f, 0.25f, 0.5f, 1.0f })
        for (float v : { 0.2f, 0.5f, 0.9f })
        {
            const auto hit = shapeHit (v, 0, { amount, 0.0f, 0.0f }, random);
            EXPECT_NEAR (std::pow (hit.velocity, 1.25f), std::pow (v, 1.25f * amount), 1e-5) << amount << " " << v;
        }
}

// Variation at 1: each hit's level within 1.5 dB, pitch within 30 cents and
// decay within 10 %, spread over those ranges; at half, half the ranges.
TEST (HitShape, VariationStaysWithinItsRanges)
{
    for (float amount : { 1.0f, 0.5f })
    {
        juce::Random random (42);
        float lowestDb = 100.0f, highestDb = -100.0f, lowestCents = 100.0f, highestCents = -100.0f;

        for (int i = 0; i < 2000; ++i)
        {
            const auto hit = shapeHit (0.8f, 0, { 1.0f, 0.0f, amount }, random);
            const auto db = 20.0f * std::log10 (std::pow (hit.velocity / 0.8f, 1.25f));
            const auto cents = 1200.0f * std::log2 (hit.pitch);
            lowestDb = std::min (lowestDb, db);
            highestDb = std::max (highestDb, db);
            lowestCents = std::min (lowestCents, cents);
            highestCents = std::max (highestCents, cents);
            EXPECT_NEAR (hit.decay, 1.0f, 0.1f * amount + 1e-6f);
        }

        EXPECT_GE (lowestDb, -1.5f * amount - 1e-3f);
        EXPECT_LE (highestDb, 1.5f * amount + 1e-3f);
        EXPECT_LT (lowestDb, -1.3f * amount);
        EXPECT_GT (highestDb, 1.3f * amount);
        EXPECT_GE (lowestCents, -30.0f * amount - 1e-2f);
        EXPECT_LE (highestCents, 30.0f * amount + 1e-2f);
        EXPECT_LT (lowestCents, -25.0f * amount);
        EXPECT_GT (highestCents, 25.0f * amount);
    }
}
