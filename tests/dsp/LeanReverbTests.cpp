#include "MatchesJuce.h"
#include "dsp/LeanReverb.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
/** Random settings: every field, freeze included, so the glides and the frozen
    feedback loop are both exercised. */
juce::Reverb::Parameters randomParameters (juce::Random& random)
{
    juce::Reverb::Parameters p;
    p.roomSize = random.nextFloat();
    p.damping = random.nextFloat();
    p.wetLevel = random.nextFloat();
    p.dryLevel = random.nextFloat();
    p.width = random.nextFloat();
    p.freezeMode = random.nextInt (6) == 0 ? 1.0f : 0.0f;
    return p;
}

struct Case
{
    double sampleRate;
    int channels;
    int maxBlock;
};
} // namespace

TEST (LeanReverb, MatchesJuceReverbToTheBit)
{
    // Blocks of random length (one sample up to several inner runs), settings
    // changed between blocks (so the 10 ms glides are caught mid-way), and a
    // reset now and then. Rates down to 16 kHz make the shortest all-pass
    // shorter than a block; at 3 kHz every comb is shorter than one inner run,
    // so runs are cut to the shortest comb and lines wrap in almost every run.
    for (const auto& c :
         { Case { 44100.0, 2, 600 }, Case { 48000.0, 2, 64 }, Case { 96000.0, 2, 1024 }, Case { 16000.0, 2, 300 },
           Case { 3000.0, 2, 300 }, Case { 48000.0, 1, 600 }, Case { 22050.0, 1, 300 }, Case { 3000.0, 1, 37 } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.channels << " channel(s)");
        juce::Reverb reference;
        LeanReverb lean;
        reference.setSampleRate (c.sampleRate);
        lean.setSampleRate (c.sampleRate);

        auto stepOf = [&] (auto& reverb) -> BlockStep
        {
            return [&reverb, &c] (juce::AudioBuffer<float>& samples, int n)
            {
                if (c.channels == 2)
                    reverb.processStereo (samples.getWritePointer (0), samples.getWritePointer (1), n);
                else
                    reverb.processMono (samples.getWritePointer (0), n);
            };
        };

        expectSameAsJuce (
            { c.channels, 400, c.maxBlock, 42 },
            [&] (int block, juce::Random& r)
            {
                if (block % 7 == 0)
                {
                    const auto p = randomParameters (r);
                    reference.setParameters (p);
                    lean.setParameters (p);
                }

                if (block % 97 == 96)
                {
                    reference.reset();
                    lean.reset();
                }
            },
            // Sparse bursts of noise, so the tails ring out between them.
            [] (int block, juce::Random& r) { return block % 5 == 0 ? r.nextFloat() * 2.0f - 1.0f : 0.0f; },
            stepOf (reference), stepOf (lean));
    }
}

TEST (LeanReverb, ProcessContextActsLikeJuceDspReverb)
{
    // One channel runs mono, two run stereo, and disabled or bypassed passes the input on.
    juce::dsp::Reverb reference;
    LeanReverb lean;
    const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };
    reference.prepare (spec);
    lean.prepare (spec);

    juce::Random random (3);
    juce::AudioBuffer<float> a (2, 256), b (2, 256);

    for (int round = 0; round < 6; ++round)
    {
        const auto channels = round % 2 == 0 ? 2 : 1;
        const auto enabled = round != 4;

        reference.setEnabled (enabled);
        lean.setEnabled (enabled);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                const auto x = random.nextFloat() - 0.5f;
                a.setSample (ch, i, x);
                b.setSample (ch, i, x);
            }

        juce::dsp::AudioBlock<float> blockA (a), blockB (b);
        auto subA = blockA.getSubsetChannelBlock (0, (size_t) channels);
        auto subB = blockB.getSubsetChannelBlock (0, (size_t) channels);
        juce::dsp::ProcessContextReplacing<float> contextA (subA), contextB (subB);
        contextA.isBypassed = contextB.isBypassed = (round == 5);
        reference.process (contextA);
        lean.process (contextB);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "round " << round << ", sample " << i;
    }
}
