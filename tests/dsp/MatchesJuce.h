#pragma once

// The check the project's faster DSP parts pass against the JUCE classes they
// replace: the same input, block by block, gives the same samples.

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <functional>

namespace brakka::test
{
/** Blocks of random length (1 to maxBlock samples), from a fixed seed. */
struct BlockRun
{
    int channels = 1;
    int blocks = 100;
    int maxBlock = 512;
    juce::int64 seed = 1;
    float tolerance = 0.0f; // 0: to the bit
};

/** Runs one processor over the first n samples of the buffer, in place. */
using BlockStep = std::function<void (juce::AudioBuffer<float>& samples, int n)>;

/** A step through the processor's process (ProcessContextReplacing). */
template <typename Processor>
BlockStep throughContext (Processor& processor)
{
    return [&processor] (juce::AudioBuffer<float>& samples, int n)
    {
        auto block = juce::dsp::AudioBlock<float> (samples).getSubBlock (0, (size_t) n);
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    };
}

/** Feeds JUCE's processor and ours the same blocks and checks every sample
    of ours against JUCE's. Before each block, beforeBlock may move settings or
    reset both; input gives each sample of the block, channel by channel. */
inline void expectSameAsJuce (const BlockRun& run, const std::function<void (int block, juce::Random&)>& beforeBlock,
                              const std::function<float (int block, juce::Random&)>& input, const BlockStep& reference,
                              const BlockStep& ours)
{
    juce::Random random (run.seed);
    juce::AudioBuffer<float> expected (run.channels, run.maxBlock), got (run.channels, run.maxBlock);
    int position = 0;

    for (int block = 0; block < run.blocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block, random);

        const auto n = 1 + random.nextInt (run.maxBlock);

        for (int ch = 0; ch < run.channels; ++ch)
            for (int i = 0; i < n; ++i)
                expected.setSample (ch, i, input (block, random));

        got.makeCopyOf (expected);
        reference (expected, n);
        ours (got, n);

        for (int ch = 0; ch < run.channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                if (run.tolerance > 0.0f)
                    ASSERT_NEAR (got.getSample (ch, i), expected.getSample (ch, i), run.tolerance)
                        << "block " << block << ", channel " << ch << ", sample " << position + i;
                else
                    ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i))
                        << "block " << block << ", channel " << ch << ", sample " << position + i;
            }

        position += n;
    }
}

/** Noise at full loudness in every fourth block and quiet otherwise, so an
    envelope crosses its threshold both ways. */
inline float burstsAndQuiet (int block, juce::Random& random, float loud = 3.0f)
{
    return (block % 4 == 0 ? loud : 0.05f) * (random.nextFloat() * 2.0f - 1.0f);
}
} // namespace brakka::test
