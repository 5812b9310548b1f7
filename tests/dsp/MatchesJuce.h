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

/** A step that runs each sample through perSample (channel, sample), every channel of one sample before the
    next; beforeSample, if given, runs once before each sample's channels. */
inline BlockStep sampleBySample (int channels, std::function<float (int channel, float sample)> perSample,
                                 std::function<void()> beforeSample = {})
{
    return [channels, perSample = std::move (perSample),
            beforeSample = std::move (beforeSample)] (juce::AudioBuffer<float>& samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            if (beforeSample)
                beforeSample();

            for (int ch = 0; ch < channels; ++ch)
                samples.setSample (ch, i, perSample (ch, samples.getSample (ch, i)));
        }
    };
}

/** Calls set with each processor in turn, so JUCE's and ours get the same settings. */
template <typename Set, typename... Processors>
void setEach (Set&& set, Processors&... processors)
{
    (set (processors), ...);
}

/** Writes a block's input: the first n samples of every channel. */
using BlockFill = std::function<void (int block, juce::AudioBuffer<float>& samples, int n, juce::Random&)>;

/** Feeds JUCE's processor (or any reference) and ours the same blocks and
    checks every sample of ours against the reference's. Before each block,
    beforeBlock may move settings or reset both; fill writes the block's input. */
inline void expectSameAsJuce (const BlockRun& run, const std::function<void (int block, juce::Random&)>& beforeBlock,
                              const BlockFill& fill, const BlockStep& reference, const BlockStep& ours)
{
    juce::Random random (run.seed);
    juce::AudioBuffer<float> expected (run.channels, run.maxBlock), got (run.channels, run.maxBlock);
    int position = 0;

    for (int block = 0; block < run.blocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block, random);

        const auto n = 1 + random.nextInt (run.maxBlock);

        fill (block, expected, n, random);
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

/** The same, with input giving each sample of the block, channel by channel. */
inline void expectSameAsJuce (const BlockRun& run, const std::function<void (int block, juce::Random&)>& beforeBlock,
                              const std::function<float (int block, juce::Random&)>& input, const BlockStep& reference,
                              const BlockStep& ours)
{
    expectSameAsJuce (run, beforeBlock,
                      BlockFill (
                          [&input] (int block, juce::AudioBuffer<float>& samples, int n, juce::Random& random)
                          {
                              for (int ch = 0; ch < samples.getNumChannels(); ++ch)
                                  for (int i = 0; i < n; ++i)
                                      samples.setSample (ch, i, input (block, random));
                          }),
                      reference, ours);
}

/** Noise at full loudness in every fourth block and quiet otherwise, so an
    envelope crosses its threshold both ways. */
inline float burstsAndQuiet (int block, juce::Random& random, float loud = 3.0f)
{
    return (block % 4 == 0 ? loud : 0.05f) * (random.nextFloat() * 2.0f - 1.0f);
}

/** The harness over JUCE's processor and ours, both reset at block resetAt, with move shifting the settings half
    way through every moveEvery blocks: the run the dynamics parts share. JUCE's runs through its context, ours
    through oursStep; input defaults to burstsAndQuiet. */
template <typename Reference, typename Ours>
void expectSameAsJuceWhileMoving (const BlockRun& run, Reference& reference, Ours& ours, const BlockStep& oursStep,
                                  int moveEvery, const std::function<void (juce::Random&)>& move, int resetAt,
                                  std::function<float (int block, juce::Random&)> input = {})
{
    if (! input)
        input = [] (int block, juce::Random& random) { return burstsAndQuiet (block, random); };

    expectSameAsJuce (
        run,
        [&] (int block, juce::Random& random)
        {
            if (block % moveEvery == moveEvery / 2)
                move (random);

            if (block == resetAt)
            {
                reference.reset();
                ours.reset();
            }
        },
        input, throughContext (reference), oursStep);
}
} // namespace brakka::test
