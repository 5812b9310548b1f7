// What keeps the processor safe: preparations it cannot work with leave it
// silent, a parameter a host sets to NaN or infinity never reaches the DSP, and
// a NaN or infinity a chain makes never reaches the output or stays in it.

#include "engine/Drum.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brakka;
using namespace brakka::test;

namespace
{
struct Case
{
    const char* id;
    int note;
};

/** One block with a note-on for every drum and every trigger pressed. */
juce::AudioBuffer<float> playEverything (BrakkaAudioProcessor& p, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;

    for (auto drum : { DrumId::kick, DrumId::snare, DrumId::hiHat, DrumId::wood })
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
    const std::pair<double, int> cases[] = { { 0.0, 512 },      { -48000.0, 512 }, { nan, 512 },   { inf, 512 },
                                             { 1.0e-300, 512 }, { 1.0e12, 512 },   { 48000.0, 0 }, { 48000.0, -64 } };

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

TEST (Guards, EveryParameterRefusesANonFiniteValue)
{
    BrakkaAudioProcessor p;

    for (auto* param : allParameters (p))
    {
        const auto id = param->getParameterID();
        const auto before = param->getValue();
        const auto textBefore = param->getCurrentValueAsText();

        // From a host, from automation, or straight through the parameter's interface.
        for (auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
        {
            param->setValueNotifyingHost (poison);
            param->setValue (poison);
        }

        EXPECT_EQ (param->getValue(), before) << id;
        EXPECT_EQ (param->getCurrentValueAsText(), textBefore) << id;
        EXPECT_TRUE (std::isfinite (p.parameters.getRawParameterValue (id)->load())) << id;
    }

    // The kit's modified mark sees no change either.
    EXPECT_FALSE (p.getCurrentKit().isModified (p.parameters));
}

TEST (Guards, ANonFiniteParameterValueNeverReachesTheVoices)
{
    // Each value feeds a recursive stage: reverb, ladder, echo, or the global chain's.
    const Case cases[] = { { "SNARE_DRIVE", 38 },       { "WOOD_CUTOFF", 43 },       { "KICK_LEVEL", 36 },
                           { "HIHAT_LEVEL", 42 },       { "GLOBAL_CUTOFF", 36 },     { "GLOBAL_RES", 42 },
                           { "SNARE_REVERB_SIZE", 38 }, { "GLOBAL_DELAY_LEVEL", 36 } };

    for (const auto& c : cases)
    {
        for (auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            Rig rig (48000.0, 2, 256);
            rig.setParameter ("HIHAT_DELAY", 0.1f);
            rig.render (4800, { { 0, c.note, 1.0f } });

            // As a broken host might: straight into the raw value, past the
            // parameter's own refusal.
            auto& raw = *rig.processor().parameters.getRawParameterValue (c.id);
            const auto good = raw.load();
            raw = poison;

            // Each block plays the default instead, and counts it.
            const auto played = rig.render (4800, { { 0, c.note, 1.0f } });
            EXPECT_TRUE (allFinite (played)) << c.id;
            EXPECT_GT (peak (played), 0.01f) << c.id;
            EXPECT_GE (rig.processor().getNonFiniteParameters(), 1u) << c.id;
            EXPECT_EQ (rig.processor().getEngine().getNonFiniteResets(), 0u) << c.id;

            // The raw value is the host's: the guard never writes it, so a good
            // value the host sets afterwards is never lost.
            raw = good;
            const auto counted = rig.processor().getNonFiniteParameters();
            EXPECT_TRUE (allFinite (rig.render (480, { { 0, c.note, 1.0f } }))) << c.id;
            EXPECT_EQ (raw.load(), good) << c.id;
            EXPECT_EQ (rig.processor().getNonFiniteParameters(), counted) << c.id;
        }
    }
}

namespace
{
// A voice whose chain holds its state (a running sum, like a filter or a
// reverb's comb would) and whose source can be made to go non-finite.
struct PoisonableVoice final : public Drum
{
    using Drum::Drum;

    float source = 0.01f;
    float state = 0.0f;

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override
    {
        rememberSpec (sampleRate, maximumBlockSize, numChannels);
    }

    void seedNoise (juce::int64) override {}
    void updateParameters() override {}

protected:
    void beginHit (float, int) override {}

    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override
    {
        auto block = prepareVoiceBuffer (output, n);

        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            for (size_t i = 0; i < (size_t) n; ++i)
            {
                state = 0.5f * state + source;
                block.setSample ((int) ch, (int) i, state);
            }

        addVoiceBufferTo (output, startSample, n);
    }

    bool sourceFinished() const noexcept override { return false; }
    void resetEffects() noexcept override { state = 0.0f; }
    void resetSource() noexcept override {}
};
} // namespace

TEST (Guards, ANonFiniteVoiceOutputResetsItsChainAndIsCounted)
{
    // A drum of its own, playing from a snapshot of its own.
    ParameterSnapshot settings;
    auto voice = std::make_unique<PoisonableVoice> (DrumId::kick, settings);
    voice->prepareToPlay (48000.0, 256, 2);

    std::atomic<juce::uint32> resets { 0 };
    voice->setResetCounter (&resets);
    voice->startHit (1.0f);

    auto block = [&]
    {
        juce::AudioBuffer<float> out (2, 256);
        out.clear();
        voice->render (out, 0, 256);
        return out;
    };

    EXPECT_GT (peak (block()), 0.0f);

    for (auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        voice->source = poison;
        const auto poisoned = block();
        EXPECT_TRUE (allFinite (poisoned));
        EXPECT_EQ (peak (poisoned), 0.0f) << "the voice adds nothing while it is not finite";

        // Once the source is good again nothing of the fault is left in the chain.
        voice->source = 0.01f;
        const auto counted = resets.load();
        const auto after = block();
        EXPECT_TRUE (allFinite (after));
        EXPECT_NEAR (after.getSample (0, 255), 0.02f, 1.0e-6f);
        EXPECT_EQ (resets.load(), counted);
    }

    EXPECT_EQ (resets.load(), 2u);
    EXPECT_EQ (voice->getNonFiniteResets(), 2u);
}
