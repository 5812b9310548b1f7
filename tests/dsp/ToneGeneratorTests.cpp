/*
 * Pins down the tone generator's envelope lengths and curves, velocity gain, retriggering and
 * falling pitch, then compares filtering inside its render loop with filtering afterwards, and
 * runs a glide counter through a day of blocks. The envelope tests use a fixture whose constant
 * source turns the output into the negated envelope, so samples can be held against a formula.
 * Settings come first, then trigger, then rendering; lengths are read after the trigger.
 */
#include "MatchesJuce.h"
#include "dsp/GlideCountdown.h"
#include "dsp/InlineLadder.h"
#include "dsp/ToneGenerator.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakka;

namespace
{
// A square at frequency 0 sits at phase 0 forever and outputs -amplitude, so
// the generator's output is exactly minus the envelope.
struct ConstantSourceGenerator
{
    // The default amplitudes leave the main envelope alone in the output; passing 0 and 1 instead
    // leaves only the transient. Nothing here sets a frequency, so the constant output depends on
    // the generator starting at 0.
    explicit ConstantSourceGenerator (double sampleRate, float mainAmp = 1.0f, float transientAmp = 0.0f)
        : generator (new FmOscillator (1.0f, mainAmp, FmOscillator::Waveform::Square),
                     new FmOscillator (1.0f, transientAmp, FmOscillator::Waveform::Square))
    {
        generator.prepare ({ sampleRate, 4096, 2 });
    }

    juce::AudioBuffer<float> render (int n)
    {
        // JUCE leaves a new buffer's samples undefined, so this relies on the generator
        // overwriting them rather than adding to them.
        juce::AudioBuffer<float> buffer (2, n);
        juce::dsp::AudioBlock<float> block (buffer);
        generator.process (juce::dsp::ProcessContextReplacing<float> (block));
        return buffer;
    }

    ToneGenerator generator;
};
} // namespace

TEST (ToneGenerator, EnvelopeLengthsAreDecayTimesRateTruncated)
{
    // In the first case the transient is 0.25 × 0.33 × 44100 = 3638.25 samples, cut to 3638.
    struct Case
    {
        double rate;
        float decay, transient;
        int mainLength, transientLength;
    };

    // 0.01f × 44100 is just under 441 and truncates to 440; 0.0033f gives 145.
    for (const auto& c :
         { Case { 44100.0, 0.25f, 0.25f * 0.33f, 11025, 3638 }, Case { 44100.0, 0.01f, 0.01f * 0.33f, 440, 145 },
           Case { 48000.0, 0.15f, 0.075f, 7200, 3600 } })
    {
        ConstantSourceGenerator g (c.rate);
        g.generator.setDecay (c.decay);
        g.generator.setTransientDecay (c.transient);
        g.generator.trigger();
        EXPECT_EQ (g.generator.getMainLength(), c.mainLength);
        EXPECT_EQ (g.generator.getTransientLength(), c.transientLength);

        // The rendered envelope ends exactly there: last non-zero sample is length - 1.
        const auto out = g.render (c.mainLength + 100);
        EXPECT_EQ (brakka::test::lastNonSilent (out), c.mainLength - 1);
    }
}

TEST (ToneGenerator, MainEnvelopeIsThePowerCurve)
{
    ConstantSourceGenerator g (48000.0);
    g.generator.setDecay (0.15f);
    g.generator.setShape (2.0f);
    g.generator.trigger();
    const auto out = g.render (7300);

    for (int n : { 0, 1, 1000, 3600, 7199 })
    {
        // The part of the envelope still to run: 1 at sample 0, 0.5 at 3600 (so -0.25 after
        // squaring) and 1/7200 at the last sample.
        const auto q = (7200.0f - (float) n) / 7200.0f;
        EXPECT_FLOAT_EQ (out.getSample (0, n), -std::pow (q, 2.0f)) << n;
        EXPECT_FLOAT_EQ (out.getSample (1, n), out.getSample (0, n)) << "every channel carries the same sample";
    }
    EXPECT_EQ (out.getSample (0, 7200), 0.0f);
}

// Curve leans the envelope from its power curve towards a fall of steady dB,
// 60 dB over the length and then straight down to 0 there; held, neither
// moves. At 0 it is the power curve to the sample (the test above).
TEST (ToneGenerator, CurveLeansTheEnvelopeTowardsASteadyFallInDecibels)
{
    // Decay 0.15 s and hold 0.01 s at 48 kHz. The fall starts only after the hold, so envelope
    // sample n is found at hold + n in the output.
    constexpr int length = 7200, hold = 480;

    for (float curve : { 1.0f, 0.5f, 0.25f })
    {
        ConstantSourceGenerator g (48000.0);
        g.generator.setDecay (0.15f);
        g.generator.setShape (2.0f);
        g.generator.setHold (0.01f);
        g.generator.setCurve (curve);
        g.generator.trigger();
        const auto out = g.render (hold + length + 100);

        for (int n : { 0, 1, 1000, 3600, 6000, 7199 })
        {
            const auto q = (double) (length - n) / length;
            // Falls from 1 to 0.001 in even dB, then is shifted and rescaled to end at exactly 0.
            // Half way, q = 0.5 gives about 0.031 against 0.25 for the power curve, so curve 0.5
            // expects about 0.14.
            const auto steady = (std::pow (1.0e-3, 1.0 - q) - 1.0e-3) / (1.0 - 1.0e-3);
            const auto expected = (1.0 - curve) * q * q + curve * steady;
            // The fixed part of the tolerance covers the tail, where a purely relative one would
            // shrink to almost nothing.
            EXPECT_NEAR (-out.getSample (0, hold + n), expected, 1.0e-4 + 1.0e-3 * expected)
                << "curve " << curve << ", sample " << n;
        }

        EXPECT_FLOAT_EQ (out.getSample (0, hold / 2), -1.0f) << "held at its peak";
        EXPECT_EQ (out.getSample (0, hold + length), 0.0f);
    }
}

TEST (ToneGenerator, TransientDecaysQuadraticallyWhateverTheShape)
{
    // The main source is muted here, so only the transient is heard.
    ConstantSourceGenerator g (44100.0, 0.0f, 1.0f);
    // A shape that leaked into the transient would show clearly: at sample 100 of 440, q is about
    // 0.77, so q² is 0.60 but q to the fifth only 0.28.
    g.generator.setShape (5.0f);
    g.generator.setTransientDecay (0.01f);
    g.generator.trigger();
    const auto out = g.render (500);
    const auto length = g.generator.getTransientLength();

    for (int n : { 0, 100, length - 1 })
    {
        const auto q = ((float) length - (float) n) / (float) length;
        EXPECT_FLOAT_EQ (out.getSample (0, n), -std::pow (q, 2.0f));
    }
}

TEST (ToneGenerator, VelocityScalesByPowerOneQuarter)
{
    for (float velocity : { 1.0f, 0.5f, 0.1f, 0.0f })
    {
        ConstantSourceGenerator g (44100.0);
        g.generator.setLevel (velocity);
        g.generator.trigger();
        const auto out = g.render (10);
        // Sample 0 is the envelope's peak, so it shows the velocity gain alone: 0.5 gives about
        // -0.42. The exponent is 1.25, as in levelForVelocity.
        EXPECT_FLOAT_EQ (out.getSample (0, 0), -(float) std::pow ((double) velocity, 1.25)) << velocity;
    }
}

TEST (ToneGenerator, ZeroLengthIsSilentFromTheFirstSample)
{
    ConstantSourceGenerator g (44100.0, 1.0f, 1.0f);
    // 0.00001 s is 0.44 samples, which truncates to 0, so a small positive decay meets the same
    // edge as the transient's plain 0. Both sources are at full amplitude, so a single leaked
    // sample would raise the peak.
    g.generator.setDecay (0.00001f);
    g.generator.setTransientDecay (0.0f);
    g.generator.trigger();
    EXPECT_EQ (g.generator.getMainLength(), 0);
    EXPECT_EQ (brakka::test::peak (g.render (64)), 0.0f);
    EXPECT_TRUE (g.generator.envelopesFinished());
}

TEST (ToneGenerator, TriggerResetsTheGeneratorPhasesButNotTheModulators)
{
    // The raw pointers are kept so that the phases can still be read once the generator has been
    // handed the oscillators.
    auto* body = new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine);
    auto* modulator = new FmOscillator (2.0f, 0.5f, FmOscillator::Waveform::Sine);
    body->addModulator (modulator);
    ToneGenerator g (body, new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise));
    g.prepare ({ 44100.0, 512, 1 });
    g.setFrequency (100.0f);
    g.trigger();

    juce::AudioBuffer<float> buffer (1, 300);
    juce::dsp::AudioBlock<float> block (buffer);
    g.process (juce::dsp::ProcessContextReplacing<float> (block));

    const auto modulatorPhase = modulator->getPhase();
    // Both phases must have moved first, or the checks after the second trigger would prove
    // nothing.
    ASSERT_GT (modulatorPhase, 0.0f);
    ASSERT_GT (body->getPhase(), 0.0f);

    g.trigger();
    EXPECT_EQ (body->getPhase(), 0.0f);
    EXPECT_EQ (g.getTransientOscillator().getPhase(), 0.0f);
    EXPECT_EQ (modulator->getPhase(), modulatorPhase);
}

TEST (ToneGenerator, PitchFollowsTheEnvelope)
{
    // With a linear envelope over 1 s, the pitch around time t is f × (1 - t).
    auto* body = new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine);
    // The noise has amplitude 0, since it would add zero crossings and spoil the frequency
    // measurement.
    ToneGenerator g (body, new FmOscillator (1.0f, 0.0f, FmOscillator::Waveform::Noise));
    g.prepare ({ 48000.0, 48000, 1 });
    g.setDecay (1.0f);
    g.setShape (1.0f);
    g.setFrequency (200.0f);
    g.trigger();

    juce::AudioBuffer<float> buffer (1, 48000);
    juce::dsp::AudioBlock<float> block (buffer);
    g.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Each window spans 0.1 s and is judged by its middle: 0.05 s gives 190 Hz here, and 0.55 s
    // gives 90 Hz below.
    EXPECT_NEAR (brakka::test::zeroCrossingFrequency (buffer, 48000.0, 0, 4800), 200.0 * 0.95, 3.0);
    EXPECT_NEAR (brakka::test::zeroCrossingFrequency (buffer, 48000.0, 24000, 28800), 200.0 * 0.45, 3.0);
}

TEST (ToneGenerator, RunningAFilterInTheLoopGivesTheSameSamplesAsAfterIt)
{
    // Two identical generators (sine body, FM-modulated click, shape 2.5), one
    // rendered and then filtered, one rendered through the filter; a retrigger
    // in the middle; blocks of random length.
    auto makeGenerator = []
    {
        auto* click = new FmOscillator (1.0f, 0.6f, FmOscillator::Waveform::Sine);
        click->addModulator (new FmOscillator (3.0f, 1.5f, FmOscillator::Waveform::Sine));
        auto generator =
            std::make_unique<ToneGenerator> (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine), click);
        generator->prepare ({ 48000.0, 128, 2 });
        generator->setFrequency (110.0f);
        generator->setDecay (0.2f);
        generator->setShape (2.5f);
        generator->setLevel (0.8f);
        generator->trigger();
        return generator;
    };

    auto makeLadder = []
    {
        auto ladder = std::make_unique<InlineLadder>();
        ladder->setMode (juce::dsp::LadderFilterMode::LPF24);
        ladder->prepare ({ 48000.0, 128, 2 });
        ladder->setCutoffFrequencyHz (900.0f);
        ladder->setResonance (0.4f);
        return ladder;
    };

    // Oscillators, envelopes and filters all carry state from block to block, so each path needs
    // its own set, built alike.
    auto separate = makeGenerator(), fused = makeGenerator();
    auto ladderAfter = makeLadder(), ladderInLoop = makeLadder();

    // The generators write over whatever the blocks hold.
    brakka::test::expectSameAsJuce (
        { 2, 80, 128, 5 },
        [&] (int block, juce::Random&)
        {
            // Both are retriggered before either renders the block, which keeps them in step. At
            // most 40 × 128 = 5120 samples have passed, fewer than the 9600 of the 0.2 s decay, so
            // the trigger lands on a sounding envelope. The filters are not reset and carry their
            // state across it.
            if (block == 40)
            {
                separate->trigger();
                fused->trigger();
            }
        },
        [] (int, juce::Random&) { return 0.0f; },
        [&] (juce::AudioBuffer<float>& samples, int n)
        {
            // The buffer holds 128 samples but only n are wanted. Rendering all of it would move
            // the generator and filter on by more than the harness checks.
            auto block = juce::dsp::AudioBlock<float> (samples).getSubBlock (0, (size_t) n);
            const juce::dsp::ProcessContextReplacing<float> context (block);
            separate->process (context);
            ladderAfter->process (context);
        },
        [&] (juce::AudioBuffer<float>& samples, int n)
        {
            auto block = juce::dsp::AudioBlock<float> (samples).getSubBlock (0, (size_t) n);
            fused->processThrough (juce::dsp::ProcessContextReplacing<float> (block), *ladderInLoop);
        });
}

TEST (GlideCountdown, ADayOfBlocksAtTheHighestRateNeverOverflows)
{
    // 24 hours at 192 kHz in 32-sample blocks, as a voice that never sleeps
    // counts them; a count that grew would pass 2^31 after 3 hours.
    GlideCountdown glide;
    // 2112 samples are used up after 66 blocks; each later advance must leave the count at 0
    // instead of going below it.
    glide.start (2112);
    // The long long suffix is needed: 192000 × 86400 is about 16.6 billion, beyond a 32-bit int.
    // The loop runs 518,400,000 times.
    constexpr long long blocksPerDay = 192000LL * 86400 / 32;

    for (long long i = 0; i < blocksPerDay; ++i)
        glide.advance (32);

    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.getSamplesLeft(), 0);

    // And a glide started after that day still lasts exactly its length.
    glide.start (2112);
    // Stops one sample short, so the two checks pin the end of the glide to the exact sample.
    glide.advance (2111);
    EXPECT_TRUE (glide.isGliding());
    glide.advance (1);
    EXPECT_FALSE (glide.isGliding());
}
