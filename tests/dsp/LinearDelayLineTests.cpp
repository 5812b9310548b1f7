/*
 * Feeds a linear-interpolating delay line and JUCE's own the same noise and demands equal samples.
 * For each maximum delay both lines get the same spec, delays and resets. Two step lambdas hold
 * the lines by reference, and the shared harness runs them over copies of the same block before
 * comparing. The singleSamples flag, set before each block, picks which of our two call styles
 * does the work.
 */
#include "MatchesJuce.h"
#include "dsp/LinearDelayLine.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

TEST (LinearDelayLine, MatchesJuceDelayLineToTheBit)
{
    // Whole fractional delays, 0, the maximum and beyond it (clamped), on two
    // channels, in runs of random length, with a reset now and then; both the
    // run and the single-sample calls.
    using JuceLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    for (const auto maxDelay : { 0, 3, 1000, 48000 })
    {
        SCOPED_TRACE (testing::Message() << "maximum " << maxDelay);
        JuceLine reference;
        LinearDelayLine lean;
        const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
        reference.prepare (spec);
        lean.prepare (spec);
        reference.setMaximumDelayInSamples (maxDelay);
        lean.setMaximumDelayInSamples (maxDelay);
        ASSERT_EQ (lean.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

        // Read back from the line rather than taken from maxDelay, so the choices below sit at and
        // beyond the limit really in force.
        const auto top = (float) reference.getMaximumDelayInSamples();
        bool singleSamples = false;

        auto throughJuce = [&] (juce::AudioBuffer<float>& samples, int n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    reference.pushSample (ch, samples.getSample (ch, i));
                    samples.setSample (ch, i, reference.popSample (ch));
                }
        };

        auto throughOurs = [&] (juce::AudioBuffer<float>& samples, int n)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* x = samples.getWritePointer (ch);

                if (singleSamples)
                {
                    for (int i = 0; i < n; ++i)
                    {
                        lean.pushSample (ch, x[i]);
                        x[i] = lean.popSample (ch);
                    }
                }
                else
                {
                    lean.process (ch, x, x, n); // in place, as the echo runs it
                }
            }
        };

        // The seed is maxDelay + 1, so each maximum gets its own random run; tolerance stays at 0,
        // which makes the comparison exact.
        expectSameAsJuce (
            { 2, 300, 512, maxDelay + 1 },
            [&] (int block, juce::Random& random)
            {
                if (block % 10 == 0)
                {
                    // The whole array is built on each pass, so two random numbers are drawn
                    // whichever entry is then picked.
                    const float choices[] {
                        0.0f, top, top + 5.0f, -2.0f, random.nextFloat() * top, (float) random.nextInt ((int) top + 1)
                    };
                    const auto d = choices[random.nextInt (6)];
                    reference.setDelay (d);
                    lean.setDelay (d);
                    ASSERT_EQ (lean.getDelay(), reference.getDelay());
                }

                // Hits blocks 72, 145, 218 and 291: the first and last precede a single-sample
                // block, the other two a whole run.
                if (block % 73 == 72)
                {
                    reference.reset();
                    lean.reset();
                }

                // Switching style between blocks also checks that both calls leave the line in the
                // same state for the next one.
                singleSamples = block % 3 == 0;
            },
            [] (int, juce::Random& random) { return random.nextFloat() * 2.0f - 1.0f; }, throughJuce, throughOurs);
    }
}
