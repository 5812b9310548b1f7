/*
 * Compares noise sources with a known generator and with the statistics of uniform noise. One test
 * draws from a juceRandom source and a juce::Random of the same seed in step and wants equal
 * doubles; the other runs both kinds of source through one generic check. Sources are passed by
 * value, so each run of draws works on a copy that seed() starts afresh.
 */
#include "dsp/WhiteNoise.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

using namespace brakka;

TEST (NoiseSource, JuceRandomModeDrawsJuceRandomsNumbers)
{
    for (const juce::int64 seed :
         { (juce::int64) 0, (juce::int64) 42, (juce::int64) -7, (juce::int64) 0x123456789abcLL })
    {
        SCOPED_TRACE (seed);
        juce::Random reference (seed);
        NoiseSource<NoiseSequence::juceRandom> ours;
        ours.seed (seed);

        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (ours.nextUnit(), reference.nextDouble()) << "draw " << i;
    }
}

TEST (NoiseSource, BothModesAreUniformAndRepeatFromTheirSeed)
{
    // At the reference rate the xorshift spans [-1, 1) as the other does.
    auto draws = [] (auto source, std::int64_t seed)
    {
        source.seed (seed);
        std::vector<float> x (50000);
        for (auto& v : x)
            v = source.next();
        return x;
    };

    auto check = [&] (auto source, const char* name)
    {
        SCOPED_TRACE (name);
        // Seed 0 included: the xorshift must not stick at zero.
        for (const std::int64_t seed : { (std::int64_t) 0, (std::int64_t) 1, (std::int64_t) 4200001 })
        {
            const auto x = draws (source, seed);
            double sum = 0.0, sumSq = 0.0;

            for (const auto v : x)
            {
                ASSERT_GE (v, -1.0f);
                ASSERT_LT (v, 1.0f);
                sum += v;
                sumSq += (double) v * v;
            }

            // For 50000 uniform draws the mean has a standard error of about sqrt (1 / 3 / 50000)
            // = 0.0026, so 0.01 leaves nearly four of them.
            EXPECT_NEAR (sum / (double) x.size(), 0.0, 0.01);
            EXPECT_NEAR (sumSq / (double) x.size(), 1.0 / 3.0, 0.01); // variance of U(-1, 1)
            EXPECT_EQ (x, draws (source, seed));
            EXPECT_NE (x, draws (source, seed + 1));
        }
    };

    WhiteNoise xorshift;
    xorshift.setSampleRate (48000.0);
    check (xorshift, "xorshift");
    check (NoiseSource<NoiseSequence::juceRandom> {}, "juce::Random");
}
