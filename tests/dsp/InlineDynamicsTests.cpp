#include "MatchesJuce.h"
#include "dsp/InlineDynamics.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
struct Setting
{
    float thresholdDb, ratio, attackMs, releaseMs;

    /** Sets JUCE's processor and ours alike. */
    template <typename Reference, typename Ours>
    void applyTo (Reference& reference, Ours& ours) const
    {
        setEach (
            [this] (auto& p)
            {
                p.setThreshold (thresholdDb);
                p.setRatio (ratio);
                p.setAttack (attackMs);
                p.setRelease (releaseMs);
            },
            reference, ours);
    }
};
} // namespace

TEST (InlineCompressor, MatchesJuceCompressorToTheBit)
{
    // The drums' set-up and the limiter's two stages (one with an attack short
    // enough to follow at once), at two rates, one and two channels, by block
    // and by sample; loud bursts and quiet stretches so the envelope crosses
    // the threshold both ways, the settings moved now and then, one reset.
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

                    // Settings before and after preparing, as the drums and the limiter do.
                    setting.applyTo (reference, ours);
                    reference.prepare (spec);
                    ours.prepare (spec);

                    expectSameAsJuceWhileMoving (
                        { channels, 80, 512, 3 }, reference, ours,
                        bySample
                            ? sampleBySample (channels, [&] (int ch, float x) { return ours.processSample (ch, x); })
                            : throughContext (ours),
                        20,
                        [&] (juce::Random& random)
                        {
                            Setting { setting.thresholdDb - 20.0f * random.nextFloat(),
                                      1.0f + 20.0f * random.nextFloat(), 0.5f + 20.0f * random.nextFloat(),
                                      1.0f + 300.0f * random.nextFloat() }
                                .applyTo (reference, ours);
                        },
                        50);
                }
}

TEST (InlineNoiseGate, MatchesJuceNoiseGateToTheBit)
{
    // The snare's set-up and a slower one, at two rates, one and two channels;
    // a hit decaying through the threshold and back up, the threshold moved
    // now and then (as the snare moves it every block), one reset.
    constexpr Setting settings[] { { -25.0f, 8.0f, 0.05f, 0.1f }, { -40.0f, 2.0f, 5.0f, 80.0f } };

    for (const auto& setting : settings)
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message()
                              << setting.thresholdDb << " dB, " << rate << " Hz, " << channels << " channel(s)");
                juce::dsp::NoiseGate<float> reference;
                InlineNoiseGate ours;
                const juce::dsp::ProcessSpec spec { rate, 512, (juce::uint32) channels };

                // Prepared first, then set, then set again: the same settings leave the same state.
                reference.prepare (spec);
                ours.prepare (spec);
                setting.applyTo (reference, ours);
                setting.applyTo (reference, ours);

                // A new hit every 20 blocks, falling by a little each sample.
                float level = 1.0f;
                int hitBlock = -1;
                auto decayingHits = [&] (int block, juce::Random& random)
                {
                    if (block % 20 == 0 && block != hitBlock)
                    {
                        hitBlock = block;
                        level = 1.0f;
                    }

                    level *= 0.999f;
                    return level * (random.nextFloat() * 2.0f - 1.0f);
                };

                expectSameAsJuceWhileMoving (
                    { channels, 80, 512, 11 }, reference, ours,
                    sampleBySample (channels, [&] (int ch, float x) { return ours.processSample (ch, x); }), 10,
                    [&] (juce::Random& random)
                    {
                        const auto threshold = setting.thresholdDb - 10.0f * random.nextFloat();
                        reference.setThreshold (threshold);
                        ours.setThreshold (threshold);
                    },
                    50, decayingHits);
            }
}
