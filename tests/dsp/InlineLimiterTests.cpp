/*
 * Runs the same random signal through JUCE's limiter and the inlined one and demands equal
 * samples, for one and two channels and for both ways of calling the inlined version. Both
 * limiters get the same calls in the same order: prepare, threshold, release, then blocks with
 * occasional changes and one reset. Their state carries from block to block, so a difference that
 * starts early can still show up much later.
 */
#include "dsp/InlineLimiter.h"

#include <gtest/gtest.h>

using namespace brakka;

TEST (InlineLimiter, MatchesJuceLimiterToTheBit)
{
    // Loud bursts (both stages and the clip at work) and quiet stretches (the
    // releases), with the threshold and release moved now and then so the
    // make-up gain glides; one and two channels, by block and by sample.
    for (const auto channels : { 1, 2 })
        for (const auto bySample : { false, true })
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), " << (bySample ? "by sample" : "by block"));
            juce::dsp::Limiter<float> reference;
            InlineLimiter inlined;
            const juce::dsp::ProcessSpec spec { 48000.0, 512, (juce::uint32) channels };
            reference.prepare (spec);
            inlined.prepare (spec);
            reference.setThreshold (-2.0f);
            inlined.setThreshold (-2.0f);
            reference.setRelease (25.0f);
            inlined.setRelease (25.0f);

            // The fixed seed gives each of the four combinations a repeatable sequence, so a
            // failing block and sample number can be reproduced.
            juce::Random random (9);
            juce::AudioBuffer<float> a (channels, 512), b (channels, 512);

            for (int block = 0; block < 120; ++block)
            {
                if (block % 15 == 7)
                {
                    const auto threshold = -20.0f * random.nextFloat();
                    const auto release = 1.0f + 300.0f * random.nextFloat();
                    reference.setThreshold (threshold);
                    inlined.setThreshold (threshold);
                    reference.setRelease (release);
                    inlined.setRelease (release);
                }

                if (block == 60)
                {
                    reference.reset();
                    inlined.reset();
                }

                const auto n = 1 + random.nextInt (512);
                // Bursts peak at 3.0, far over full scale. Quiet blocks peak at 0.05, about -26
                // dB, which is below even the lowest threshold that can be drawn, -20 dB.
                const auto loudness = block % 4 == 0 ? 3.0f : 0.05f;

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        a.setSample (ch, i, loudness * (random.nextFloat() * 2.0f - 1.0f));

                // The copy must come before the reference runs, because blockA is a view into a
                // and processing replaces the input with the output.
                b.makeCopyOf (a);
                auto blockA = juce::dsp::AudioBlock<float> (a).getSubBlock (0, (size_t) n);
                auto blockB = juce::dsp::AudioBlock<float> (b).getSubBlock (0, (size_t) n);
                reference.process (juce::dsp::ProcessContextReplacing<float> (blockA));

                if (bySample)
                {
                    for (int i = 0; i < n; ++i)
                    {
                        // The volume is taken once per sample and shared by the channels. Asking
                        // for it inside the channel loop would fetch two values per sample in
                        // stereo.
                        const auto volume = inlined.nextVolume();

                        for (int ch = 0; ch < channels; ++ch)
                            b.setSample (ch, i, inlined.processSample (ch, b.getSample (ch, i), volume));
                    }
                }
                else
                {
                    inlined.process (juce::dsp::ProcessContextReplacing<float> (blockB));
                }

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (b.getSample (ch, i), a.getSample (ch, i)) << "block " << block << ", sample " << i;
            }
        }
}
