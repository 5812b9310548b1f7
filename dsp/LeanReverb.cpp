#include "LeanReverb.h"

namespace brakka
{
namespace
{
bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }
} // namespace

void LeanReverb::Line::setSize (int size)
{
    // A line needs at least one sample; juce::Reverb would divide by zero here.
    size = juce::jmax (1, size);

    if (size != (int) buffer.size())
    {
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }

    clear();
}

void LeanReverb::Line::clear() noexcept
{
    // As juce::Reverb: the contents and the damping state go, the position stays.
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

LeanReverb::LeanReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void LeanReverb::setParameters (const Parameters& newParams)
{
    // Settings that have not moved leave every target where it is.
    if (parametersSet && sameParameters (newParams, parameters))
        return;

    parametersSet = true;

    // The same expressions as juce::Reverb, so the targets match to the bit.
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    parameters = newParams;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;

    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void LeanReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);

    static constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
    static constexpr short allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        comb[0][(size_t) i].setSize ((intSampleRate * combTunings[i]) / 44100);
        comb[1][(size_t) i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][(size_t) i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPass[1][(size_t) i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void LeanReverb::reset() noexcept
{
    for (auto& side : comb)
        for (auto& line : side)
            line.clear();

    for (auto& side : allPass)
        for (auto& line : side)
            line.clear();
}

void LeanReverb::runCombs (std::array<Line, numCombs>& combs, const float* input, const float* damp,
                           const float* oneMinusDamp, const float* feedbackLevel, float* sum, int n) noexcept
{
    static_assert (numCombs % 4 == 0);

    // Four combs at a time: their damping loops are independent, so they
    // overlap in the pipeline (eight at a time ran slower, out of registers).
    for (size_t j = 0; j < (size_t) numCombs; j += 4)
    {
        auto& c0 = combs[j];
        auto& c1 = combs[j + 1];
        auto& c2 = combs[j + 2];
        auto& c3 = combs[j + 3];

        float* const b0 = c0.buffer.data();
        float* const b1 = c1.buffer.data();
        float* const b2 = c2.buffer.data();
        float* const b3 = c3.buffer.data();
        const int s0 = (int) c0.buffer.size(), s1 = (int) c1.buffer.size();
        const int s2 = (int) c2.buffer.size(), s3 = (int) c3.buffer.size();
        int i0 = c0.index, i1 = c1.index, i2 = c2.index, i3 = c3.index;
        float l0 = c0.last, l1 = c1.last, l2 = c2.last, l3 = c3.last;

        for (int i = 0; i < n; ++i)
        {
            const float in = input[i], d = damp[i], od = oneMinusDamp[i], fb = feedbackLevel[i];

            const float o0 = b0[i0];
            const float o1 = b1[i1];
            const float o2 = b2[i2];
            const float o3 = b3[i3];

            l0 = (o0 * od) + (l0 * d);
            l1 = (o1 * od) + (l1 * d);
            l2 = (o2 * od) + (l2 * d);
            l3 = (o3 * od) + (l3 * d);
            JUCE_UNDENORMALISE (l0)
            JUCE_UNDENORMALISE (l1)
            JUCE_UNDENORMALISE (l2)
            JUCE_UNDENORMALISE (l3)

            float t0 = in + (l0 * fb);
            float t1 = in + (l1 * fb);
            float t2 = in + (l2 * fb);
            float t3 = in + (l3 * fb);
            JUCE_UNDENORMALISE (t0)
            JUCE_UNDENORMALISE (t1)
            JUCE_UNDENORMALISE (t2)
            JUCE_UNDENORMALISE (t3)

            b0[i0] = t0;
            b1[i1] = t1;
            b2[i2] = t2;
            b3[i3] = t3;

            if (++i0 == s0)
                i0 = 0;
            if (++i1 == s1)
                i1 = 0;
            if (++i2 == s2)
                i2 = 0;
            if (++i3 == s3)
                i3 = 0;

            // Added in comb order, as juce::Reverb adds them.
            sum[i] = (((sum[i] + o0) + o1) + o2) + o3;
        }

        c0.index = i0;
        c1.index = i1;
        c2.index = i2;
        c3.index = i3;
        c0.last = l0;
        c1.last = l1;
        c2.last = l2;
        c3.last = l3;
    }
}

void LeanReverb::runAllPasses (std::array<Line, numAllPasses>& allPasses, float* samples, int n) noexcept
{
    // In series: each all-pass takes the previous one's whole run.
    for (auto& line : allPasses)
    {
        float* const b = line.buffer.data();
        const int size = (int) line.buffer.size();
        int index = line.index;

        for (int i = 0; i < n; ++i)
        {
            const float input = samples[i];
            const float buffered = b[index];
            float temp = input + (buffered * 0.5f);
            JUCE_UNDENORMALISE (temp)
            b[index] = temp;

            if (++index == size)
                index = 0;

            samples[i] = buffered - input;
        }

        line.index = index;
    }
}

void LeanReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    float input[runLength], damp[runLength], oneMinusDamp[runLength], feed[runLength];
    float sumL[runLength], sumR[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int n = juce::jmin (runLength, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            input[i] = (l[i] + r[i]) * gain;
            damp[i] = damping.getNextValue();
            oneMinusDamp[i] = 1.0f - damp[i];
            feed[i] = feedback.getNextValue();
            sumL[i] = 0.0f;
            sumR[i] = 0.0f;
        }

        runCombs (comb[0], input, damp, oneMinusDamp, feed, sumL, n);
        runCombs (comb[1], input, damp, oneMinusDamp, feed, sumR, n);
        runAllPasses (allPass[0], sumL, n);
        runAllPasses (allPass[1], sumR, n);

        for (int i = 0; i < n; ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();

            l[i] = sumL[i] * wet1 + sumR[i] * wet2 + l[i] * dry;
            r[i] = sumR[i] * wet1 + sumL[i] * wet2 + r[i] * dry;
        }
    }
}

void LeanReverb::processMono (float* samples, int numSamples) noexcept
{
    float input[runLength], damp[runLength], oneMinusDamp[runLength], feed[runLength], sum[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int n = juce::jmin (runLength, numSamples - start);
        float* const s = samples + start;

        for (int i = 0; i < n; ++i)
        {
            input[i] = s[i] * gain;
            damp[i] = damping.getNextValue();
            oneMinusDamp[i] = 1.0f - damp[i];
            feed[i] = feedback.getNextValue();
            sum[i] = 0.0f;
        }

        runCombs (comb[0], input, damp, oneMinusDamp, feed, sum, n);
        runAllPasses (allPass[0], sum, n);

        // Mono uses the first wet gain only; the second stays where it is.
        for (int i = 0; i < n; ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            s[i] = sum[i] * wet1 + s[i] * dry;
        }
    }
}
} // namespace brakka
