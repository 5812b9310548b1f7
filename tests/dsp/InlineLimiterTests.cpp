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
                setEach (
                    [=] (auto& p)
                    {
                        p.setThreshold (threshold);
                        p.setRelease (release);
                    },
                    reference, inlined);
            };

            apply (-2.0f, 25.0f);

            float volume = 1.0f;
            expectSameAsJuceWhileMoving (
                { channels, 120, 512, 9 }, reference, inlined,
                bySample ? sampleBySample (
                    channels, [&] (int ch, float x) { return inlined.processSample (ch, x, volume); },
                    [&] { volume = inlined.nextVolume(); })
                         : throughContext (inlined),
                15,
                [&] (juce::Random& random) { apply (-20.0f * random.nextFloat(), 1.0f + 300.0f * random.nextFloat()); },
                60);
        }
}
