#include "dsp/InlineDynamics.h"
#include "MatchesJuce.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

TEST (InlineCompressor, MatchesJuceCompressorToTheBit)
{
    // The drums' set-up and the limiter's two stages (one with an attack short
    // enough to follow at once), at two rates, one and two channels, by block
    // and by sample; loud bursts and quiet stretches so the envelope crosses
    // the threshold both ways, the settings moved now and then, one reset.
    struct Setting
    {
        float thresholdDb, ratio, attackMs, releaseMs;
    };

    constexpr Setting settings[] { { -15.0f, 8.0f, 10.0f, 25.0f },
                                   { -10.0f, 4.0f, 2.0f, 200.0f },
                                   { -2.0f, 1000.0f, 0.001f, 25.0f },
                                   { -30.0f, 1.0f, 0.0001f, 0.5f } };

    for (const auto& setting : settings)
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto channels : { 1, 2 })
                for (const auto bySample : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << setting.thresholdDb << " dB, " << rate << " Hz, " << channels
                                                     << " channel(s), " << (bySample ? "by sample" : "by block"));
                    juce::dsp::Compressor<float> reference;
                    InlineCompressor ours;
                    const juce::dsp::ProcessSpec spec { rate, 512, (juce::uint32) channels };

                    auto apply = [&] (const Setting& s)
                    {
                        reference.setThreshold (s.thresholdDb);
                        ours.setThreshold (s.thresholdDb);
                        reference.setRatio (s.ratio);
                        ours.setRatio (s.ratio);
                        reference.setAttack (s.attackMs);
                        ours.setAttack (s.attackMs);
                        reference.setRelease (s.releaseMs);
                        ours.setRelease (s.releaseMs);
                    };

                    // Settings before and after preparing, as the drums and the limiter do.
                    apply (setting);
                    reference.prepare (spec);
                    ours.prepare (spec);

                    auto oneSampleAtATime = [&] (juce::AudioBuffer<float>& b, int n)
                    {
                        for (int i = 0; i < n; ++i)
                            for (int ch = 0; ch < channels; ++ch)
                                b.setSample (ch, i, ours.processSample (ch, b.getSample (ch, i)));
                    };

                    expectSameAsJuce (
                        { channels, 80, 512, 3 },
                        [&] (int block, juce::Random& random)
                        {
                            if (block % 20 == 10)
                                apply ({ setting.thresholdDb - 20.0f * random.nextFloat(),
                                         1.0f + 20.0f * random.nextFloat(), 0.5f + 20.0f * random.nextFloat(),
                                         1.0f + 300.0f * random.nextFloat() });

                            if (block == 50)
                            {
                                reference.reset();
                                ours.reset();
                            }
                        },
                        [] (int block, juce::Random& random) { return burstsAndQuiet (block, random); },
                        throughContext (reference), bySample ? BlockStep (oneSampleAtATime) : throughContext (ours));
                }
}

TEST (InlineNoiseGate, MatchesJuceNoiseGateToTheBit)
{
    // The snare's set-up and a slower one, at two rates, one and two channels;
    // a hit decaying through the threshold and back up, the threshold moved
    // now and then (as the snare moves it every block), one reset.
    struct Setting
    {
        float thresholdDb, ratio, attackMs, releaseMs;
    };

    constexpr Setting settings[] { { -25.0f, 8.0f, 0.05f, 0.1f }, { -40.0f, 2.0f, 5.0f, 80.0f } };

    for (const auto& setting : settings)
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << setting.thresholdDb << " dB, " << rate << " Hz, " << channels
                                                 << " channel(s)");
                juce::dsp::NoiseGate<float> reference;
                InlineNoiseGate ours;
                const juce::dsp::ProcessSpec spec { rate, 512, (juce::uint32) channels };

                for (auto prepare : { true, false })
                {
                    if (prepare)
                    {
                        reference.prepare (spec);
                        ours.prepare (spec);
                    }

                    reference.setAttack (setting.attackMs);
                    ours.setAttack (setting.attackMs);
                    reference.setRelease (setting.releaseMs);
                    ours.setRelease (setting.releaseMs);
                    reference.setThreshold (setting.thresholdDb);
                    ours.setThreshold (setting.thresholdDb);
                    reference.setRatio (setting.ratio);
                    ours.setRatio (setting.ratio);
                }

                juce::Random random (11);
                float level = 1.0f;

                for (int block = 0; block < 80; ++block)
                {
                    if (block % 10 == 5)
                    {
                        const auto threshold = setting.thresholdDb - 10.0f * random.nextFloat();
                        reference.setThreshold (threshold);
                        ours.setThreshold (threshold);
                    }

                    if (block == 50)
                    {
                        reference.reset();
                        ours.reset();
                    }

                    if (block % 20 == 0)
                        level = 1.0f;

                    const auto n = 1 + random.nextInt (512);

                    for (int i = 0; i < n; ++i)
                    {
                        level *= 0.999f;

                        for (int ch = 0; ch < channels; ++ch)
                        {
                            const auto x = level * (random.nextFloat() * 2.0f - 1.0f);
                            ASSERT_EQ (ours.processSample (ch, x), reference.processSample (ch, x))
                                << "block " << block << ", sample " << i;
                        }
                    }
                }
            }
}
