// Denormals inside the voices and the global chain. processBlock's output can
// never show one (it flushes them), so these watch every operation instead:
// no arithmetic in any voice or in the global chain may read a denormal while
// the plug-in renders. Without processBlock's flush the voices' decays and
// reverbs do make them, so the flush must cover every voice's work.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
struct Setting
{
    const char* name;
    std::function<float (juce::RangedAudioParameter&, juce::Random&)> value; // normalised
};

// Plays the whole kit through processBlock: a loud hit on every drum, a soft
// one later, then the tails. Returns the block in which the first denormal
// operand was seen, or -1.
int firstBlockWithDenormal (BrakkaAudioProcessor& p, int numSamples)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    DenormalWatch watch;

    for (int block = 0; block * blockSize < numSamples; ++block)
    {
        midi.clear();
        const auto start = block * blockSize;

        for (auto drum : allDrums)
        {
            const auto note = BrakkaAudioProcessor::noteOf (drum);

            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 3);
            if (start <= 48000 && 48000 < start + blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.2f), 48000 - start);
        }

        buffer.clear();
        p.processBlock (buffer, midi);

        if (watch.sawDenormal())
            return block;
    }

    return -1;
}
} // namespace

TEST (Denormals, NoVoiceOrGlobalEffectEverComputesWithOne)
{
    if (! DenormalWatch::isSupported())
        GTEST_SKIP() << "no denormal flag to read on this processor";

    auto plain = [] (juce::RangedAudioParameter& p, float v) { return p.convertTo0to1 (v); };
    const Setting settings[] = {
        { "defaults", [] (juce::RangedAudioParameter& p, juce::Random&) { return p.getDefaultValue(); } },
        { "all at minimum",
          [&] (juce::RangedAudioParameter& p, juce::Random&) { return plain (p, p.getNormalisableRange().start); } },
        { "all at maximum",
          [&] (juce::RangedAudioParameter& p, juce::Random&) { return plain (p, p.getNormalisableRange().end); } },
        { "random", [] (juce::RangedAudioParameter&, juce::Random& r) { return r.nextFloat(); } },
        { "random", [] (juce::RangedAudioParameter&, juce::Random& r) { return r.nextFloat(); } },
        { "random", [] (juce::RangedAudioParameter&, juce::Random& r) { return r.nextFloat(); } },
    };

    juce::Random random (4242);

    // 192 kHz too: above 48 kHz the global chain runs a chain of its own.
    for (const auto rate : { 48000, 192000 })
        for (const auto& setting : settings)
        {
            BrakkaAudioProcessor p;
            p.prepareToPlay (rate, 256);
            p.seedNoise (7);

            juce::String values;
            for (auto* param : allParameters (p))
            {
                param->setValueNotifyingHost (setting.value (*param, random));
                values << param->getParameterID() << "=" << param->getCurrentValueAsText() << " ";
            }

            EXPECT_EQ (firstBlockWithDenormal (p, rate * 6), -1) << rate << " Hz, " << setting.name << ": " << values;
        }
}
