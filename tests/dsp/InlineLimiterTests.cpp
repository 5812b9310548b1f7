#include "MatchesJuce.h"
#include "dsp/InlineLimiter.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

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

            auto apply = [&] (float threshold, float release)
            {
                reference.setThreshold (threshold);
                inlined.setThreshold (threshold);
                reference.setRelease (release);
                inlined.setRelease (release);
            };

            apply (-2.0f, 25.0f);

            auto oneSampleAtATime = [&] (juce::AudioBuffer<float>& b, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto volume = inlined.nextVolume();

                    for (int ch = 0; ch < channels; ++ch)
                        b.setSample (ch, i, inlined.processSample (ch, b.getSample (ch, i), volume));
                }
            };

            expectSameAsJuce (
                { channels, 120, 512, 9 },
                [&] (int block, juce::Random& random)
                {
                    if (block % 15 == 7)
                        apply (-20.0f * random.nextFloat(), 1.0f + 300.0f * random.nextFloat());

                    if (block == 60)
                    {
                        reference.reset();
                        inlined.reset();
                    }
                },
                [] (int block, juce::Random& random) { return burstsAndQuiet (block, random); },
                throughContext (reference), bySample ? BlockStep (oneSampleAtATime) : throughContext (inlined));
        }
}
