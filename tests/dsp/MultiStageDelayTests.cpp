#include "dsp/MultiStageDelay.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;

namespace
{
constexpr double rate = 48000.0;

// An impulse fixture: one unit sample at position 0, pushed through the delay
// in blocks of the given size.
struct ImpulseFixture
{
    explicit ImpulseFixture (int blockSize = 256, int channels = 2) : block (blockSize), numChannels (channels)
    {
        delay.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    juce::AudioBuffer<float> run (int total, bool impulse = true)
    {
        juce::AudioBuffer<float> out (numChannels, total);
        out.clear();
        if (impulse)
            for (int ch = 0; ch < numChannels; ++ch)
                out.setSample (ch, 0, 1.0f);

        for (int pos = 0; pos < total; pos += block)
        {
            auto sub =
                juce::dsp::AudioBlock<float> (out).getSubBlock ((size_t) pos, (size_t) std::min (block, total - pos));
            delay.process (juce::dsp::ProcessContextReplacing<float> (sub));
        }
        return out;
    }

    MultiStageDelay delay;
    int block, numChannels;
};

std::vector<std::pair<int, float>> nonZero (const juce::AudioBuffer<float>& b)
{
    std::vector<std::pair<int, float>> result;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > 1e-6f)
            result.emplace_back (i, b.getSample (0, i));
    return result;
}
} // namespace

TEST (MultiStageDelay, LevelZeroIsTransparentForAnyStageCount)
{
    for (int stages : { 1, 3, 10 })
    {
        ImpulseFixture f;
        f.delay.setDelay (100.0f);
        f.delay.setLevel (0.0f);
        f.delay.setNumStages (stages);
        const auto out = f.run (2048);
        const auto hits = nonZero (out);
        ASSERT_EQ (hits.size(), 1u) << stages;
        EXPECT_EQ (hits[0].first, 0);
        EXPECT_FLOAT_EQ (hits[0].second, 1.0f);
    }
}

TEST (MultiStageDelay, FullLevelOneStageLeavesOnlyTheEcho)
{
    ImpulseFixture f;
    f.delay.setDelay (1000.0f);
    f.delay.setLevel (1.0f);
    const auto hits = nonZero (f.run (4096));
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].first, 1000);
    EXPECT_FLOAT_EQ (hits[0].second, 1.0f);
}

TEST (MultiStageDelay, RepeatsFallAtMultiplesOfTheDelayWithBalancedGains)
{
    // Level 0.6 over three stages: wet shares 0.6, 0.3, 0.2 → balanced (dry, wet)
    // gains (0.8, 1), (1, 0.6), (1, 0.4). Repeats at kD take the sum over the
    // stage subsets of size k of the wet gains times the dry gains of the rest.
    ImpulseFixture f;
    f.delay.setDelay (500.0f);
    f.delay.setLevel (0.6f);
    f.delay.setNumStages (3);
    const auto out = f.run (3000);

    const float d[] = { 0.8f, 1.0f, 1.0f }, w[] = { 1.0f, 0.6f, 0.4f };
    const float expected[] = {
        d[0] * d[1] * d[2],
        w[0] * d[1] * d[2] + d[0] * w[1] * d[2] + d[0] * d[1] * w[2],
        w[0] * w[1] * d[2] + w[0] * d[1] * w[2] + d[0] * w[1] * w[2],
        w[0] * w[1] * w[2],
    };

    const auto hits = nonZero (out);
    ASSERT_EQ (hits.size(), 4u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (hits[(size_t) k].first, 500 * k);
        EXPECT_NEAR (hits[(size_t) k].second, expected[k], 1e-5f) << "repeat " << k;
    }
}

TEST (MultiStageDelay, StageCountIsClampedToOneToTen)
{
    struct Case
    {
        int requested, used;
    };
    for (const auto& c :
         { Case { -5, 1 }, Case { 0, 1 }, Case { 1, 1 }, Case { 10, 10 }, Case { 11, 10 }, Case { 1000, 10 } })
    {
        MultiStageDelay delay;
        delay.setNumStages (c.requested);
        EXPECT_EQ (delay.getNumStages(), c.used) << c.requested;
    }

    // And 0 renders exactly like 1.
    ImpulseFixture zero, one;
    for (auto* f : { &zero, &one })
    {
        f->delay.setDelay (300.0f);
        f->delay.setLevel (0.7f);
    }
    zero.delay.setNumStages (0);
    one.delay.setNumStages (1);
    EXPECT_EQ (brakka::test::maxAbsDifference (zero.run (2000), one.run (2000)), 0.0f);
}

TEST (MultiStageDelay, DelayIsClampedToOneSecondAndNegativeGivesNone)
{
    ImpulseFixture f (4096);
    EXPECT_EQ (f.delay.getMaximumDelayInSamples(), 48000);
    f.delay.setLevel (1.0f);

    f.delay.setDelay (90000.0f);
    EXPECT_FLOAT_EQ (f.delay.getDelay(), 48000.0f);
    auto hits = nonZero (f.run (50000));
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].first, 48000);

    ImpulseFixture g;
    g.delay.setLevel (1.0f);
    g.delay.setDelay (-20.0f);
    hits = nonZero (g.run (512));
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].first, 0);
}

// A steady 440 Hz tone through three stages; one setting jumps from one end
// to the other at a block edge once the echoes ring. The output may never step
// further from one sample to the next than the tone's own largest step (times
// the echoes' gain) allows, plus a small margin: a jump in gain or delay time
// would show as a click far above that.
TEST (MultiStageDelay, SettingJumpsNeverClick)
{
    constexpr int blockSize = 128;
    constexpr double hz = 440.0;
    const auto toneStep = (float) (2.0 * juce::MathConstants<double>::pi * hz / rate); // amplitude 1

    struct Case
    {
        const char* what;
        float delayBefore, delayAfter, levelBefore, levelAfter;
    };

    const Case cases[] = {
        { "level 0 to 1", 4811.0f, 4811.0f, 0.0f, 1.0f },
        { "level 1 to 0", 4811.0f, 4811.0f, 1.0f, 0.0f },
        { "delay shortest to longest", 0.0f, 48000.0f, 0.5f, 0.5f },
        { "delay longest to shortest", 48000.0f, 0.0f, 0.5f, 0.5f },
        { "delay by a quarter cycle", 1000.0f, 1027.0f, 0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        MultiStageDelay delay;
        delay.prepare ({ rate, blockSize, 1 });
        delay.setNumStages (3);

        juce::AudioBuffer<float> buffer (1, blockSize);
        double phase = 0.0;
        float previous = 0.0f, largestStep = 0.0f, largest = 0.0f;
        const auto jumpBlock = (int) (3.5 * rate) / blockSize; // every line full

        for (int b = 0; b < jumpBlock + (int) (0.5 * rate) / blockSize; ++b)
        {
            const auto after = b >= jumpBlock;
            delay.setDelay (after ? c.delayAfter : c.delayBefore);
            delay.setLevel (after ? c.levelAfter : c.levelBefore);

            for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * hz / rate)
                buffer.setSample (0, i, (float) std::sin (phase));

            juce::dsp::AudioBlock<float> block (buffer);
            delay.process (juce::dsp::ProcessContextReplacing<float> (block));

            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = buffer.getSample (0, i);
                largest = std::max (largest, std::abs (x));
                if (b >= jumpBlock - 4)
                    largestStep = std::max (largestStep, std::abs (x - previous));
                previous = x;
            }
        }

        // Three stages at most double the tone each; the margin allows for a
        // crossfade or glide of the whole output over a few milliseconds.
        const auto allowed = toneStep * 8.0f + largest * 0.01f;
        EXPECT_LT (largestStep, allowed) << c.what;
    }
}

TEST (MultiStageDelay, FirstSettingsAfterPreparingApplyAtOnce)
{
    // A constant 1 through one stage with a 10-sample delay: once the line is
    // full, output = dry + wet at once, with no glide from the prepared state.
    constexpr int blockSize = 64;
    MultiStageDelay delay;
    delay.prepare ({ rate, blockSize, 1 });
    delay.setDelay (10.0f);
    delay.setLevel (0.25f); // dry 1, wet 0.5

    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, blockSize);
    juce::dsp::AudioBlock<float> block (buffer);
    delay.process (juce::dsp::ProcessContextReplacing<float> (block));

    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 1.0f);
    for (int i = 11; i < blockSize; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), 1.5f) << i;
}
