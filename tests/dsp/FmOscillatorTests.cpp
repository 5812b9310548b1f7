#include "dsp/FmOscillator.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace brakka;

namespace
{
const juce::dsp::ProcessSpec spec44k { 44100.0, 512, 2 };

// Continues from the oscillator's current phase, so a second call does not start the wave again.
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

    // The reference repeats the rounding step by step, in double and then stored as float, because
    // the phase is a running sum and small differences would build up over the samples. 441 Hz at
    // 44100 Hz is 100 samples per cycle, so 300 samples take the phase past its wrap several
    // times.
    const auto w = (float) ((double) FmOscillator::twoPi / 44100.0);
    const auto inc = (float) ((double) w * 441.0 * 1.0 * 1.0);
    float phase = 0.0f;

    for (int i = 0; i < 300; ++i)
    {
        // The sample is computed from the phase before it moves on, so the first one is sin(-pi),
        // close to 0. The subtraction is done in float and only its result widened.
        const auto expected = std::sin ((double) (phase - FmOscillator::pi)) * 0.8;
        ASSERT_NEAR (osc.processSample (1.0f), expected, 2.0e-7) << "sample " << i;
        phase += inc;
        while (phase >= FmOscillator::twoPi)
            phase -= FmOscillator::twoPi;
    }
}

// FM pushes the sine's argument well past [-pi, pi]: the error stays at the
// level of float rounding (-130 dB) throughout, and nothing finite gives more than 1.
TEST (FmOscillator, SineStaysWithinFloatRoundingOfTheTrueSine)
{
    struct Case
    {
        double from, to;
        int steps;
    };

    for (const auto& c :
         { Case { -4.0, 4.0, 2000003 }, Case { -150.0, 150.0, 3000017 }, Case { -12000.0, 12000.0, 1000003 } })
    {
        double worst = 0.0;
        float worstAt = 0.0f;

        for (int i = 0; i <= c.steps; ++i)
        {
            const auto x = (float) (c.from + (c.to - c.from) * i / c.steps);
            const auto error = std::abs ((double) FmOscillator::sine (x) - std::sin ((double) x));

            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }
        }

        EXPECT_LT (worst, 2.0e-7) << "over [" << c.from << ", " << c.to << "], worst at " << worstAt;
    }

    // Precise near zero and at the crossing float pi lands near; bounded however far out.
    EXPECT_FLOAT_EQ (FmOscillator::sine (-FmOscillator::pi), std::sin (-FmOscillator::pi));
    EXPECT_FLOAT_EQ (FmOscillator::sine (1.0e-30f), 1.0e-30f);

    for (const auto x :
         { 1.0e5f, -1.0e7f, 3.0e9f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() })
        EXPECT_LE (std::abs (FmOscillator::sine (x)), 1.0f) << x;

    for (const auto x : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() })
        EXPECT_TRUE (std::isnan (FmOscillator::sine (x))) << x;
}

TEST (FmOscillator, PitchFromZeroCrossingsIsFrequencyTimesRatioTimesPitchFactor)
{
    struct Case
    {
        double rate;
        float hz, ratio, pitchFactor;
    };

    // The expected pitches are 441, 61.7, 550, 740 and 18000 Hz, each below half of its sample
    // rate.
    for (const auto& c : { Case { 44100.0, 441.0f, 1.0f, 1.0f }, Case { 48000.0, 61.7f, 1.0f, 1.0f },
                           Case { 48000.0, 110.0f, 5.0f, 1.0f }, Case { 48000.0, 2000.0f, 1.0f, 0.37f },
                           Case { 96000.0, 9000.0f, 2.0f, 1.0f } })
    {
        FmOscillator osc (c.ratio, 1.0f, FmOscillator::Waveform::Sine);
        osc.prepare ({ c.rate, 512, 1 });
        osc.setFrequency (c.hz);

        const auto n = (int) c.rate;
        juce::AudioBuffer<float> out (1, n);
        const std::vector<float> pitch ((size_t) n, c.pitchFactor);
        osc.process (out.getWritePointer (0), pitch.data(), n);

        const auto expected = (double) c.hz * c.ratio * c.pitchFactor;
        // The margin is relative: 0.006 Hz at 61.7 Hz and 1.8 Hz at 18000 Hz.
        EXPECT_NEAR (brakka::test::zeroCrossingFrequency (out, c.rate, 0, n), expected, expected * 1.0e-4)
            << c.hz << " Hz x " << c.ratio << " x " << c.pitchFactor;
    }
}

// The voices run whole trees a run at a time: that must give the samples one
// call per sample gives, noise draws included, whatever the lengths of the runs.
TEST (FmOscillator, RunsGiveTheSamplesOfOneSampleAtATime)
{
    struct Tree
    {
        Tree()
        {
            // Nothing here deletes the modulators; the test relies on addModulator handing them to
            // their parent. The tree is two levels deep and mixes sine, noise and saw, so a run
            // has to keep nested state in step too.
            auto* fm = new FmOscillator (2.0f, 1.7f, FmOscillator::Waveform::Sine);
            fm->addModulator (new FmOscillator (3.0f, 0.6f, FmOscillator::Waveform::Sine));
            carrier.addModulator (fm);
            carrier.addModulator (new FmOscillator (1.0f, 0.3f, FmOscillator::Waveform::Noise));
            carrier.addModulator (new FmOscillator (0.5f, 0.9f, FmOscillator::Waveform::Saw));
            carrier.prepare ({ 48000.0, 512, 1 });
            carrier.setFrequency (97.0f);
            // Both trees need the same seed, otherwise their noise modulators would draw different
            // values and no sample could be expected to match.
            carrier.seedNoise (17);
        }

        FmOscillator carrier { 1.0f, 0.8f, FmOscillator::Waveform::Sine };
    };

    Tree bySample, byRun;
    constexpr int n = 1000;
    constexpr int glide = 437; // the pitch falls over the first part, then holds at 1
    std::vector<float> pitch ((size_t) n, 1.0f), expected ((size_t) n), actual ((size_t) n);

    for (int i = 0; i < glide; ++i)
        pitch[(size_t) i] = 1.0f - (float) i / (float) glide;

    for (int i = 0; i < n; ++i)
        expected[(size_t) i] = bySample.carrier.processSample (pitch[(size_t) i]);

    // Runs shorter and longer than the longest one computed at once; no pitch
    // factors at all for the rest.
    int done = 0;
    for (const auto length : { 1, 7, FmOscillator::maxRun, 300, 1 })
    {
        byRun.carrier.process (actual.data() + done, pitch.data() + done, length);
        done += length;
    }

    // The lengths add up to 309 + FmOscillator::maxRun, which equals glide only when maxRun is
    // 128. Whoever changes maxRun has to change glide as well.
    ASSERT_EQ (done, glide);
    // A null pitch pointer has to mean a factor of 1, which is what the other tree was given for
    // these samples. The 563 samples are more than four runs of maxRun.
    byRun.carrier.process (actual.data() + done, nullptr, n - done);

    for (size_t i = 0; i < (size_t) n; ++i)
        ASSERT_EQ (actual[i], expected[i]) << "sample " << i;
}

TEST (FmOscillator, SeededNoiseIsJuceRandomDrawForDraw)
{
    // At 48 kHz, where the noise is at its reference level.
    FmOscillator osc (1.0f, 0.25f, FmOscillator::Waveform::Noise);
    osc.prepare ({ 48000.0, 512, 2 });
    osc.seedNoise (12345);
    juce::Random reference (12345);

    std::vector<float> out (1000);
    osc.process (out.data(), nullptr, 1000);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], (float) ((double) (float) (reference.nextDouble() * 2.0 - 1.0) * 0.25)) << "draw " << i;
}

TEST (FmOscillator, WaveformsFollowTheOffsetPhase)
{
    struct Case
    {
        FmOscillator::Waveform waveform;
        float firstValue; // phase 0 → a = -π
    };

    for (const auto& c :
         { Case { FmOscillator::Waveform::Square, -1.0f }, Case { FmOscillator::Waveform::Saw, -1.0f } })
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
    // No frequency has been set, so the oscillator repeats the value at phase 0.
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
    // 20000 Hz times the ratio 16 is 320000 Hz, or 40 whole cycles per sample at 8000 Hz.
    // Subtracting two pi just once per sample would not bring the phase back into range.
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
    // Below 48 kHz the noise is a little quieter (see the next test).
    const auto width = (float) std::sqrt (44100.0 / 48000.0);

    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_GE (x[i], -width);
        ASSERT_LT (x[i], width);
        sum += x[i];
        sumSq += (double) x[i] * x[i];
        same += x[i] == y[i] ? 1 : 0;
    }

    EXPECT_NEAR (sum / 20000.0, 0.0, 0.02);
    EXPECT_NEAR (sumSq / 20000.0, width * width / 3.0, 0.02); // variance of U(-w, w)
    EXPECT_LT (same, 10);
}

// White noise spreads its power up to half the rate: to keep the same level
// per Hz, its power follows the rate below 48 kHz. Above, it is band-limited
// to 48 kHz's band as well, so its power stays about that of 48 kHz.
TEST (FmOscillator, NoisePowerFollowsTheRate)
{
    for (auto rate : { 32000.0, 48000.0, 96000.0, 192000.0 })
    {
        FmOscillator osc (1.0f, 0.5f, FmOscillator::Waveform::Noise);
        osc.prepare ({ rate, 64, 1 });
        osc.seedNoise (3);
        double sumSq = 0.0;

        for (int i = 0; i < 40000; ++i)
        {
            const auto x = osc.processSample (1.0f);
            sumSq += (double) x * x;
        }

        EXPECT_NEAR (sumSq / 40000.0 / (0.25 / 3.0 * std::min (rate, 48000.0) / 48000.0), 1.0, 0.05) << rate;
    }
}

// Band-limited above 48 kHz, noise would come out close to Gaussian, with
// larger samples than 48 kHz's for the same level, which a saturating stage
// after it squashes more. Its samples spread as 48 kHz's do at every rate:
// bounded by the amplitude, with a uniform distribution's fourth moment.
TEST (FmOscillator, NoiseSamplesSpreadAsAtTheReferenceRate)
{
    for (auto rate : { 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        FmOscillator osc (1.0f, 0.5f, FmOscillator::Waveform::Noise);
        osc.prepare ({ rate, 64, 1 });
        osc.seedNoise (5);
        double sumSq = 0.0, sumFourth = 0.0;
        float largest = 0.0f;
        constexpr int n = 100000;

        for (int i = 0; i < n; ++i)
        {
            const auto x = (double) osc.processSample (1.0f);
            sumSq += x * x;
            sumFourth += x * x * x * x;
            largest = std::max (largest, (float) std::abs (x));
        }

        const auto m2 = sumSq / n;
        EXPECT_LE (largest, 0.5f * 1.02f) << rate;
        EXPECT_GT (largest, 0.5f * 0.95f) << rate;
        // 1.8 for uniform noise, 3 for Gaussian.
        EXPECT_NEAR (sumFourth / n / (m2 * m2), 1.8, 0.1) << rate;
    }
}

TEST (FmOscillator, ModulatorRunsAtTheCarrierFrequencyTimesItsRatio)
{
    auto* carrier = new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine);
    auto* modulator = new FmOscillator (2.0f, 0.0f, FmOscillator::Waveform::Sine);
    auto* inner = new FmOscillator (3.0f, 0.0f, FmOscillator::Waveform::Sine);
    carrier->addModulator (modulator);
    modulator->addModulator (inner);

    // Only the carrier is owned here. The raw pointers stay usable for inspection and for
    // setAmplitude as long as the carrier lives.
    std::unique_ptr<FmOscillator> owner (carrier);
    owner->prepare (spec44k);
    owner->setFrequency (110.0f);

    // The base frequency reaches the whole tree; each applies its own ratio.
    EXPECT_DOUBLE_EQ (modulator->getFrequency(), (double) 110.0f);
    EXPECT_DOUBLE_EQ (inner->getFrequency(), (double) 110.0f);

    // 8820 samples are 0.2 s, a whole number of cycles of both tones (22 at 110 Hz, 66 at 330 Hz),
    // so neither leaks into the measurement of the other.
    juce::AudioBuffer<float> plain (1, 8820), modulated (1, 8820);
    for (int i = 0; i < 8820; ++i)
        plain.setSample (0, i, owner->processSample (1.0f));

    // The frequency is not set again, so it has to survive a second prepare for the 330 Hz
    // sideband to appear.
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
    // Uniform noise in [-1, 1) has a mean square of 1/3, so 0.25 is well below what chance would
    // give over 1000 samples.
    EXPECT_GT (energy / 1000.0, 0.25);
}
