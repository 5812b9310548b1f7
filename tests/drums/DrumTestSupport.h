#pragma once

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace brakka::test
{
/** Runs a drum's own tone generator the way a rendered block does (settings
    read and pulled first, then the generator), but hands back its output
    before any effect. beforeBlockAt runs before each block with its start
    sample, e.g. to move a parameter mid-hit. */
template <typename DrumClass>
juce::AudioBuffer<float> renderGenerator (BrakkaAudioProcessor& p, DrumClass& voice, int numSamples,
                                          int blockSize = 512, const std::function<void (int)>& beforeBlockAt = {})
{
    juce::AudioBuffer<float> out (1, numSamples);
    out.clear();

    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        if (beforeBlockAt)
            beforeBlockAt (pos);

        p.readParameters();
        voice.updateParameters();
        auto block = juce::dsp::AudioBlock<float> (out).getSubBlock ((size_t) pos,
                                                                     (size_t) std::min (blockSize, numSamples - pos));
        voice.getToneGenerator().process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    return out;
}

/** The power-curve envelope as the generator computes it, in float. */
inline float powerEnvelope (int n, int length, float shape)
{
    const auto q = ((float) length - (float) n) / (float) length;
    return q > 0.0f ? std::pow (q, shape) : 0.0f;
}

/** Checks that channel 0 is uniform noise of the given amplitude under an
    envelope of the given length: every sample within amplitude × envelope, the
    bound actually reached, |noise| averaging 1/2 in every quarter of the hit
    (a wrong curve drifts away from that), and exact silence from length on. */
inline void expectNoiseUnderEnvelope (const juce::AudioBuffer<float>& x, int length, float amplitude,
                                      const std::function<float (int)>& envelope)
{
    ASSERT_GT (length, 3);
    ASSERT_GT (x.getNumSamples(), length);

    float maxRatio = 0.0f;
    double quarterSums[4] = {};
    int quarterCounts[4] = {};

    for (int n = 0; n < length; ++n)
    {
        const auto bound = amplitude * envelope (n);
        const auto ratio = std::abs (x.getSample (0, n)) / bound;
        ASSERT_LE (ratio, 1.0f + 1e-5f) << "sample " << n << " exceeds the envelope";
        maxRatio = std::max (maxRatio, ratio);
        quarterSums[n * 4 / length] += ratio;
        ++quarterCounts[n * 4 / length];
    }

    if (length > 1000)
    {
        EXPECT_GT (maxRatio, 0.98f) << "the noise never reaches its amplitude";

        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR (quarterSums[q] / quarterCounts[q], 0.5, 0.06) << "quarter " << q;
    }
    else
    {
        for (int n = 0; n < length; ++n)
            EXPECT_NE (x.getSample (0, n), 0.0f) << "silent inside the envelope, sample " << n;
    }

    for (int n = length; n < x.getNumSamples(); ++n)
        ASSERT_EQ (x.getSample (0, n), 0.0f) << "sound after the envelope ends, sample " << n;
}

inline float toDecibels (double gain) { return (float) (20.0 * std::log10 (gain)); }

/** Channel 0's RMS level in dB over length samples from start. */
inline float levelOver (const juce::AudioBuffer<float>& b, int start, int length)
{
    return juce::Decibels::gainToDecibels (rms (b, 0, start, start + length));
}
/** The power of a trapezoidal state-variable band-pass at hz, against its
    power at the centre: the analogue response at the frequency the bilinear
    transform warps hz to. */
inline double bandPassPowerRatio (double hz, double centreHz, double q, double rate)
{
    const auto w = std::tan (juce::MathConstants<double>::pi * hz / rate)
                   / std::tan (juce::MathConstants<double>::pi * centreHz / rate);
    const auto damped = (w / q) * (w / q);
    return damped / ((1.0 - w * w) * (1.0 - w * w) + damped);
}
} // namespace brakka::test
