// What keeps the processor safe: preparations it cannot work with leave it
// silent, and a NaN or infinity never reaches the output or stays in a chain.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brakka::test;

namespace
{
/** One block with a note-on for every drum and every trigger pressed. */
juce::AudioBuffer<float> playEverything (BrakkaAudioProcessor& p, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;

    for (auto drum : { Drum::kick, Drum::snare, Drum::hiHat, Drum::wood })
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, BrakkaAudioProcessor::noteOf (drum), 1.0f), 0);
        p.triggerDrum (drum);
    }

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, numSamples);

    p.processBlock (buffer, midi);
    return buffer;
}
} // namespace

TEST (Guards, UnusableRatesAndBlockSizesLeaveTheProcessorSilent)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = { { 0.0, 512 },     { -48000.0, 512 }, { nan, 512 },     { inf, 512 },
                                             { 1.0e-300, 512 }, { 1.0e12, 512 },   { 48000.0, 0 },   { 48000.0, -64 } };

    for (const auto& [rate, blockSize] : cases)
    {
        for (bool preparedBefore : { false, true })
        {
            BrakkaAudioProcessor p;
            if (preparedBefore)
                p.prepareToPlay (48000.0, 512);

            p.prepareToPlay (rate, blockSize);
            const auto out = playEverything (p);
            EXPECT_EQ (peak (out), 0.0f) << rate << " Hz, block " << blockSize;

            // A usable preparation afterwards plays again.
            p.prepareToPlay (48000.0, 512);
            EXPECT_GT (peak (playEverything (p)), 0.01f) << rate << " Hz, block " << blockSize;
        }
    }
}

TEST (Guards, ANonFiniteValueResetsItsChainAndIsCounted)
{
    struct Case
    {
        const char* id; // poisoned as a broken host might: NaN straight into the raw value
        int note;
    };

    // Each value reaches a recursive stage: reverb, ladder, echo, or the global chain's.
    const Case cases[] = { { "SNARE_DRIVE", 38 }, { "WOOD_CUTOFF", 43 }, { "KICK_LEVEL", 36 },
                           { "HIHAT_LEVEL", 42 }, { "GLOBAL_CUTOFF", 36 }, { "GLOBAL_RES", 42 } };

    for (const auto& c : cases)
    {
        Rig rig (48000.0, 2, 256);
        rig.setParameter ("HIHAT_DELAY", 0.1f);
        rig.render (4800, { { 0, c.note, 1.0f } });
        ASSERT_EQ (BrakkaAudioProcessorInternals::nonFiniteResets (rig.processor()), 0u);

        auto& raw = *rig.processor().parameters.getRawParameterValue (c.id);
        const auto good = raw.load();
        raw = std::numeric_limits<float>::quiet_NaN();

        const auto poisoned = rig.render (19200, { { 0, c.note, 1.0f } });
        EXPECT_TRUE (allFinite (poisoned)) << c.id;
        EXPECT_GT (BrakkaAudioProcessorInternals::nonFiniteResets (rig.processor()), 0u) << c.id;

        // Once the value is good again, the chain plays as before: nothing stayed behind.
        raw = good;
        rig.render (19200);
        const auto resets = BrakkaAudioProcessorInternals::nonFiniteResets (rig.processor());
        const auto after = rig.render (4800, { { 0, c.note, 1.0f } });
        EXPECT_TRUE (allFinite (after)) << c.id;
        EXPECT_GT (peak (after), 0.01f) << c.id;
        EXPECT_EQ (BrakkaAudioProcessorInternals::nonFiniteResets (rig.processor()), resets) << c.id;
    }
}
