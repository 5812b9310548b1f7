#include "dsp/FmOscillator.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakka;

namespace
{
const juce::dsp::ProcessSpec spec44k { 44100.0, 512, 2 };

std::vector<float> run (FmOscillator& osc, int n, float pitch = 1.0f)
{
    std::vector<float> out ((size_t) n);
    for (auto& v : out)
        v = osc.processSample (pitch);
    return out;
}
} // namespace

TEST (FmOscillator, UnmodulatedSineIsMinusSineOfThePhaseBeforeTheIncrement)
{
    FmOscillator osc (1.0f, 0.8f, FmOscillator::Waveform::Sine);
    osc.prepare (spec44k);
    osc.setFrequency (441.0f);

    const auto w = (float) ((double) FmOscillator::twoPi / 44100.0);
    const auto inc = (float) ((double) w * 441.0 * 1.0 * 1.0);
    float phase = 0.0f;

    for (int i = 0; i < 300; ++i)
    {
        const auto expected = (float) ((double) std::sin (phase - FmOscillator::pi) * 0.8);
        ASSERT_FLOAT_EQ (osc.processSample (1.0f), expected) << "sample " << i;
        phase += inc;
        while (phase >= FmOscillator::twoPi)
            phase -= FmOscillator::twoPi;
    }
}

TEST (FmOscillator, WaveformsFollowTheOffsetPhase)
{
    struct Case
    {
        FmOscillator::Waveform waveform;
        float firstValue; // phase 0 → a = -π
    };

    for (const auto& c : { Case { FmOscillator::Waveform::Square, -1.0f }, Case { FmOscillator::Waveform::Saw, -1.0f } })
    {
        FmOscillator osc (1.0f, 1.0f, c.waveform);
        osc.prepare (spec44k);
        osc.setFrequency (100.0f);
        const auto out = run (osc, 441);
        EXPECT_FLOAT_EQ (out[0], c.firstValue);

        if (c.waveform == FmOscillator::Waveform::Saw)
        {
            // rises over one cycle (441 samples) from -1 towards +1
            for (size_t i = 1; i < 440; ++i)
                ASSERT_GT (out[i], out[i - 1]);
            EXPECT_NEAR (out[439], 1.0f, 0.01f);
        }
        else
        {
            // -1 for the first half of the cycle, +1 once a reaches 0
            EXPECT_FLOAT_EQ (out[100], -1.0f);
            EXPECT_FLOAT_EQ (out[300], 1.0f);
        }
    }
}

TEST (FmOscillator, PhaseStandsStillAtZeroFrequencyOrPitchFactor)
{
    FmOscillator still (1.0f, 1.0f, FmOscillator::Waveform::Sine);
    still.prepare (spec44k);
    const auto a = run (still, 10);
    EXPECT_FLOAT_EQ (still.getPhase(), 0.0f);
    EXPECT_NEAR (a[9], std::sin (-FmOscillator::pi), 1e-6f);

    FmOscillator stopped (1.0f, 1.0f, FmOscillator::Waveform::Sine);
    stopped.prepare (spec44k);
    stopped.setFrequency (1000.0f);
    run (stopped, 10, 0.0f);
    EXPECT_FLOAT_EQ (stopped.getPhase(), 0.0f);
}

TEST (FmOscillator, PhaseIsReducedBelowTwoPiHoweverLargeTheIncrement)
{
    FmOscillator osc (16.0f, 1.0f, FmOscillator::Waveform::Sine);
    osc.prepare ({ 8000.0, 64, 1 });
    osc.setFrequency (20000.0f);

    for (int i = 0; i < 1000; ++i)
    {
        osc.processSample (1.0f);
        ASSERT_GE (osc.getPhase(), 0.0f);
        ASSERT_LT (osc.getPhase(), FmOscillator::twoPi);
    }
}

TEST (FmOscillator, NoiseIsUniformInRangeAndDiffersBetweenOscillators)
{
    FmOscillator a (1.0f, 1.0f, FmOscillator::Waveform::Noise), b (1.0f, 1.0f, FmOscillator::Waveform::Noise);
    a.prepare (spec44k);
    b.prepare (spec44k);
    a.setFrequency (5000.0f); // frequency and pitch factor play no part

    const auto x = run (a, 20000, 0.3f);
    const auto y = run (b, 20000, 1.0f);

    double sum = 0.0, sumSq = 0.0;
    int same = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_GE (x[i], -1.0f);
        ASSERT_LT (x[i], 1.0f);
        sum += x[i];
        sumSq += (double) x[i] * x[i];
        same += x[i] == y[i] ? 1 : 0;
    }

    EXPECT_NEAR (sum / 20000.0, 0.0, 0.02);
    EXPECT_NEAR (sumSq / 20000.0, 1.0 / 3.0, 0.02); // variance of U(-1, 1)
    EXPECT_LT (same, 10);
}

TEST (FmOscillator, ModulatorRunsAtTheCarrierFrequencyTimesItsRatio)
{
    auto* carrier = new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine);
    auto* modulator = new FmOscillator (2.0f, 0.0f, FmOscillator::Waveform::Sine);
    auto* inner = new FmOscillator (3.0f, 0.0f, FmOscillator::Waveform::Sine);
    carrier->addModulator (modulator);
    modulator->addModulator (inner);

    std::unique_ptr<FmOscillator> owner (carrier);
    owner->prepare (spec44k);
    owner->setFrequency (110.0f);

    // The base frequency reaches the whole tree; each applies its own ratio.
    EXPECT_DOUBLE_EQ (modulator->getFrequency(), (double) 110.0f);
    EXPECT_DOUBLE_EQ (inner->getFrequency(), (double) 110.0f);

    juce::AudioBuffer<float> plain (1, 8820), modulated (1, 8820);
    for (int i = 0; i < 8820; ++i)
        plain.setSample (0, i, owner->processSample (1.0f));

    owner->prepare (spec44k);
    modulator->setAmplitude (1.0f);
    for (int i = 0; i < 8820; ++i)
        modulated.setSample (0, i, owner->processSample (1.0f));

    using brakka::test::toneMagnitude;
    // Depth 0 is the plain sine; depth 1 adds sidebands at f ± 2f (3f, and -f folding onto f).
    EXPECT_LT (toneMagnitude (plain, 44100.0, 330.0, 0, 8820), 0.01);
    EXPECT_GT (toneMagnitude (modulated, 44100.0, 330.0, 0, 8820), 0.2);
    EXPECT_GT (toneMagnitude (plain, 44100.0, 110.0, 0, 8820), 0.9);
}

TEST (FmOscillator, NoiseModulatorIgnoresFrequency)
{
    FmOscillator osc (1.0f, 1.0f, FmOscillator::Waveform::Noise);
    osc.prepare (spec44k);
    osc.setFrequency (0.0f);
    const auto a = run (osc, 1000);
    double energy = 0.0;
    for (auto v : a)
        energy += (double) v * v;
    EXPECT_GT (energy / 1000.0, 0.25);
}
