#include "MatchesJuce.h"
#include "dsp/InlineLadder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brakka;
using namespace brakka::test;

namespace
{
using Mode = juce::dsp::LadderFilterMode;

constexpr Mode allModes[] { Mode::LPF12, Mode::HPF12, Mode::BPF12, Mode::LPF24, Mode::HPF24, Mode::BPF24 };

enum class Path
{
    block, // process()
    bySample, // advance(), then filter() per channel
    shared // runShared(), every channel fed the same input
};

/** A test signal for one block: noise, a sine, and now and then a burst loud
    enough to drive the saturation past the ends of its table. */
float signalAt (juce::Random& random, int block, int i, int channel)
{
    const auto sine = std::sin (0.031f * (float) (i + 977 * block) * (1.0f + 0.5f * (float) channel));
    const auto noise = random.nextFloat() * 2.0f - 1.0f;
    const auto loud = block % 5 == 3 ? 9.0f : 1.0f;
    return loud * (0.6f * sine + 0.4f * noise);
}

/** Runs JUCE's ladder and ours side by side over varied blocks, moving the
    cutoff, resonance and drive between blocks (so glides are caught mid-way,
    and sometimes a new target lands during a glide), resetting once. */
void expectSameAsJuceLadder (Mode mode, double sampleRate, int channels, Path path)
{
    juce::dsp::LadderFilter<float> reference;
    InlineLadder ours;
    const juce::dsp::ProcessSpec spec { sampleRate, 512, (juce::uint32) channels };

    setEach (
        [&] (auto& ladder)
        {
            ladder.setMode (mode);
            ladder.prepare (spec);
        },
        reference, ours);

    auto moveSettings = [&] (int block, juce::Random& random)
    {
        if (block % 3 == 0)
        {
            const auto cutoff = 20.0f + random.nextFloat() * 0.45f * (float) sampleRate;
            setEach ([cutoff] (auto& ladder) { ladder.setCutoffFrequencyHz (cutoff); }, reference, ours);
        }

        if (block % 4 == 1)
        {
            const auto resonance = random.nextFloat();
            setEach ([resonance] (auto& ladder) { ladder.setResonance (resonance); }, reference, ours);
        }

        if (block % 7 == 2)
        {
            const auto drive = 1.0f + random.nextFloat() * 6.0f;
            setEach ([drive] (auto& ladder) { ladder.setDrive (drive); }, reference, ours);
        }

        if (block == 40)
            setEach ([] (auto& ladder) { ladder.reset(); }, reference, ours);
    };

    auto fill = [path] (int block, juce::AudioBuffer<float>& samples, int n, juce::Random& random)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto shared = signalAt (random, block, i, 0);

            for (int ch = 0; ch < samples.getNumChannels(); ++ch)
                samples.setSample (ch, i, path == Path::shared ? shared : signalAt (random, block, i, ch));
        }
    };

    auto stepThrough = [channels] (auto& filter, juce::AudioBuffer<float>& samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            filter.advance();

            for (int ch = 0; ch < channels; ++ch)
                samples.setSample (ch, i, filter.filter (samples.getSample (ch, i), (size_t) ch));
        }
    };

    auto oursStep = [&] (juce::AudioBuffer<float>& samples, int n)
    {
        if (path == Path::bySample)
            stepThrough (ours, samples, n);
        else
            ours.runShared ((size_t) channels, [&] (auto& filter) { stepThrough (filter, samples, n); });
    };

    // Bit for bit with gcc; clang rounds a few of JUCE's sums another way,
    // so the rule is the one for faster forms: far below -120 dB.
    expectSameAsJuce ({ channels, 60, 512, 17 + (int) mode, 1.0e-6f }, moveSettings, BlockFill (fill),
                      throughContext (reference), path == Path::block ? throughContext (ours) : BlockStep (oursStep));
}
} // namespace

TEST (InlineLadder, MatchesJuceLadderToTheBitInEveryModeAndWay)
{
    for (const auto mode : allModes)
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto channels : { 1, 2 })
                for (const auto path : { Path::block, Path::bySample, Path::shared })
                {
                    SCOPED_TRACE (testing::Message() << "mode " << (int) mode << ", " << rate << " Hz, " << channels
                                                     << " channel(s), path " << (int) path);
                    expectSameAsJuceLadder (mode, rate, channels, path);
                }
}

TEST (InlineLadder, SharedRunStepsChannelsApartOnceTheirStatesDiffer)
{
    // Different signals leave the two channels in different states; a shared
    // run after that may not hand channel 0's output to channel 1.
    juce::dsp::LadderFilter<float> reference;
    InlineLadder ours;
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 2 };

    reference.setMode (Mode::LPF24);
    reference.prepare (spec);
    reference.setCutoffFrequencyHz (800.0f);
    ours.setMode (Mode::LPF24);
    ours.prepare (spec);
    ours.setCutoffFrequencyHz (800.0f);

    juce::AudioBuffer<float> a (2, 64), b (2, 64);

    for (int block = 0; block < 2; ++block)
    {
        // First block: a different signal per channel; second: the same one.
        for (int i = 0; i < 64; ++i)
        {
            a.setSample (0, i, std::sin (0.1f * (float) i));
            a.setSample (1, i, block == 0 ? -0.5f : std::sin (0.1f * (float) i));
        }

        b.makeCopyOf (a);
        juce::dsp::AudioBlock<float> blockA (a), blockB (b);
        reference.process (juce::dsp::ProcessContextReplacing<float> (blockA));

        if (block == 0)
        {
            ours.process (juce::dsp::ProcessContextReplacing<float> (blockB));
        }
        else
        {
            ours.runShared (2,
                            [&] (auto& filter)
                            {
                                for (int i = 0; i < 64; ++i)
                                {
                                    filter.advance();

                                    for (int ch = 0; ch < 2; ++ch)
                                        b.setSample (ch, i, filter.filter (b.getSample (ch, i), (size_t) ch));
                                }
                            });
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR (b.getSample (ch, i), a.getSample (ch, i), 1.0e-6f)
                    << "block " << block << ", channel " << ch;
    }
}

TEST (InlineLadder, NonFiniteInputComesOutNonFinite)
{
    // The voices reset their chain when a NaN leaves it; the ladder must pass
    // a NaN on, not hide it, and never read outside its table (JUCE's own
    // ladder converts the NaN to an index, which the sanitizer build refuses).
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        InlineLadder ours;
        ours.setMode (Mode::LPF24);
        ours.prepare ({ 48000.0, 4, 1 });

        juce::AudioBuffer<float> b (1, 4);
        b.clear();
        b.setSample (0, 1, bad);
        juce::dsp::AudioBlock<float> blockB (b);
        ours.process (juce::dsp::ProcessContextReplacing<float> (blockB));

        SCOPED_TRACE (testing::Message() << "input " << bad);
        EXPECT_EQ (b.getSample (0, 0), 0.0f);

        // An infinity is saturated by the drive stage, as in JUCE's ladder; a NaN stays.
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ (std::isfinite (b.getSample (0, i)), ! std::isnan (bad)) << "sample " << i;
    }
}

// Matched to the reference rate, a high-pass passes its band at the level it
// has at 48 kHz: the stage poles alone would leave it up to half a decibel
// louder above 48 kHz (the stages' real part leaks into the high-pass sum).
TEST (InlineLadder, HighPassPassesItsBandAtTheReferenceRatesLevelAtEveryRate)
{
    const auto passedLevel = [] (Mode mode, float cutoff, double rate, double hz)
    {
        InlineLadder ladder;
        ladder.setMatchesReferenceRate (true);
        ladder.prepare ({ rate, 1, 1 });
        ladder.setMode (mode);
        ladder.setDrive (1.0f);
        ladder.setResonance (0.0f);
        ladder.setCutoffFrequencyHz (cutoff);
        ladder.reset();

        // Small enough for the saturation to stay linear; the second half is steady.
        const auto length = (int) (0.2 * rate);
        double sumSq = 0.0;

        for (int i = 0; i < length; ++i)
        {
            ladder.advance();
            const auto y =
                ladder.filter (0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate), 0);
            if (i >= length / 2)
                sumSq += (double) y * y;
        }

        return 10.0 * std::log10 (sumSq / (length - length / 2));
    };

    const struct
    {
        Mode mode;
        float cutoff;
    } cases[] { { Mode::HPF24, 500.0f }, { Mode::HPF12, 150.0f }, { Mode::HPF24, 2000.0f } };

    for (const auto& c : cases)
        for (auto hz : { 5000.0, 10000.0 })
        {
            const auto reference = passedLevel (c.mode, c.cutoff, 48000.0, hz);

            for (auto rate : { 44100.0, 88200.0, 96000.0, 176400.0, 192000.0 })
                EXPECT_NEAR (passedLevel (c.mode, c.cutoff, rate, hz), reference, 0.05)
                    << (c.mode == Mode::HPF24 ? "HPF24 " : "HPF12 ") << c.cutoff << " Hz, " << hz << " Hz at " << rate;
        }
}
