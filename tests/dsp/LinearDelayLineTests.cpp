/*
 * Feeds equal noise to JUCE's linearly interpolated delay line and to the lean one, and requires
 * equal output as well as equal reported maximum and delay. The reference always runs sample by
 * sample, while the lean line switches between single-sample calls and whole runs. Both ways share
 * one line's state, so each must leave it exactly as the other would.
 */
#include "dsp/LinearDelayLine.h"

#include <gtest/gtest.h>

using namespace brakka;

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

        juce::Random random (maxDelay + 1);
        // The delays below are built from the maximum the line reports, not from the one
        // requested, so they stay on its real limit even where the two differ.
        const auto top = (float) reference.getMaximumDelayInSamples();
        int position = 0;

        for (int block = 0; block < 300; ++block)
        {
            if (block % 10 == 0)
            {
                // Both random entries are drawn on every pass, whichever is picked. The last one
                // is a whole number from 0 to top inclusive, the fifth a fraction of top.
                const float choices[] { 0.0f, top, top + 5.0f, -2.0f, random.nextFloat() * top,
                                        (float) random.nextInt ((int) top + 1) };
                const auto d = choices[random.nextInt (6)];
                reference.setDelay (d);
                lean.setDelay (d);
                ASSERT_EQ (lean.getDelay(), reference.getDelay());
            }

            if (block % 73 == 72)
            {
                reference.reset();
                lean.reset();
            }

            const auto n = 1 + random.nextInt (512);
            const auto singleSamples = block % 3 == 0;

            // Channel 0 finishes its whole run before channel 1 starts, so each channel needs its
            // own read and write positions.
            for (int ch = 0; ch < 2; ++ch)
            {
                float in[512], expected[512], got[512];

                for (int i = 0; i < n; ++i)
                    in[i] = random.nextFloat() * 2.0f - 1.0f;

                for (int i = 0; i < n; ++i)
                {
                    // Pushing comes before popping, so a delay of 0 returns the sample just
                    // written.
                    reference.pushSample (ch, in[i]);
                    expected[i] = reference.popSample (ch);
                }

                if (singleSamples)
                {
                    for (int i = 0; i < n; ++i)
                    {
                        lean.pushSample (ch, in[i]);
                        got[i] = lean.popSample (ch);
                    }
                }
                else
                {
                    // In place, as the echo runs it.
                    std::copy (in, in + n, got);
                    lean.process (ch, got, got, n);
                }

                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (got[i], expected[i]) << "channel " << ch << ", sample " << position + i;
            }

            // Counts samples since the start only to place a failure; a reset of the lines does
            // not set it back.
            position += n;
        }
    }
}
