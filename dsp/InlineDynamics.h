#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace brakka
{
/** juce::dsp::BallisticsFilter<float>'s step, inline: an envelope that rises
    with one time constant and falls with another, per channel. */
class InlineBallistics final
{
public:
    void prepare (double sampleRate, size_t numChannels)
    {
        expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
        envelope.resize (numChannels);
        reset();
    }

    void reset() noexcept
    {
        for (auto& y : envelope)
            y = 0.0f;
    }

    /** Sets both times in ms, as JUCE's setAttackTime and setReleaseTime do. */
    void setTimes (float attackMs, float releaseMs) noexcept
    {
        attackCte = limitedCte (attackMs);
        releaseCte = limitedCte (releaseMs);
    }

    /** One step on a level already rectified (abs or square). */
    float next (int channel, float level) noexcept
    {
        auto& y = envelope[(size_t) channel];
        const auto cte = level > y ? attackCte : releaseCte;
        y = level + cte * (y - level);
        return y;
    }

private:
    float limitedCte (float timeMs) const noexcept
    {
        // Times under 1 µs follow their input at once.
        return timeMs < (float) 1.0e-3 ? 0.0f : (float) std::exp (expFactor / timeMs);
    }

    std::vector<float> envelope;
    double expFactor = -0.142;
    float attackCte = 0.0f, releaseCte = 0.0f;
};

/** The settings the compressor and the gate share, and what they make of them: the threshold as a gain and its
    inverse, the pow's exponent from the ratio, and the ballistics' times. */
class InlineDynamicsSettings final
{
public:
    enum class Curve
    {
        compress, // JUCE's compressor: 1 / ratio - 1, in float
        expand // JUCE's noise gate: ratio - 1
    };

    InlineDynamicsSettings (Curve c, float initialThresholdDb, float initialRatio)
        : curve (c), thresholdDb (initialThresholdDb), ratio (initialRatio)
    {
        update();
    }

    void setThreshold (float newThresholdDb)
    {
        // The snare sets the gate's every block; the same threshold gives the same state.
        if (juce::exactlyEqual (newThresholdDb, thresholdDb))
            return;

        thresholdDb = newThresholdDb;
        update();
    }

    void setRatio (float newRatio)
    {
        jassert (newRatio >= 1.0f);
        ratio = newRatio;
        update();
    }

    void setAttack (float newAttackMs)
    {
        attackMs = newAttackMs;
        update();
    }

    void setRelease (float newReleaseMs)
    {
        releaseMs = newReleaseMs;
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        jassert (spec.sampleRate > 0);
        jassert (spec.numChannels > 0);

        ballistics.prepare (spec.sampleRate, spec.numChannels);
        update();
    }

    InlineBallistics ballistics;
    float threshold = 1.0f, thresholdInverse = 1.0f, exponent = 0.0f;

private:
    void update()
    {
        // JUCE's order and precision.
        threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
        thresholdInverse = 1.0f / threshold;
        exponent = curve == Curve::compress ? 1.0f / ratio - 1.0f : ratio - 1.0f;
        ballistics.setTimes (attackMs, releaseMs);
    }

    Curve curve;
    float thresholdDb, ratio, attackMs = 1.0f, releaseMs = 100.0f;
};

/** juce::dsp::Compressor<float>'s arithmetic, operation for operation, so the
    samples are JUCE's own: a peak envelope with JUCE's ballistics, and below the
    threshold a gain of exactly 1, above it the same pow of the envelope.

    JUCE steps it through two out-of-line calls per sample (the compressor's and
    its ballistics filter's); here the step is inline, so a voice's loop keeps
    the constants in registers and pays for the pow only above the threshold.
*/
class InlineCompressor final
{
public:
    InlineCompressor() = default;

    void setThreshold (float newThresholdDb) { settings.setThreshold (newThresholdDb); }
    void setRatio (float newRatio) { settings.setRatio (newRatio); }
    void setAttack (float newAttackMs) { settings.setAttack (newAttackMs); }
    void setRelease (float newReleaseMs) { settings.setRelease (newReleaseMs); }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        settings.prepare (spec);
        reset();
    }

    void reset() noexcept { settings.ballistics.reset(); }

    float processSample (int channel, float input) noexcept
    {
        const auto env = settings.ballistics.next (channel, std::abs (input));
        const auto gain =
            env < settings.threshold ? 1.0f : std::pow (env * settings.thresholdInverse, settings.exponent);
        return gain * input;
    }

    /** The same samples as juce::dsp::Compressor::process. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& inputBlock = context.getInputBlock();
        auto& outputBlock = context.getOutputBlock();
        const auto numChannels = outputBlock.getNumChannels();
        const auto numSamples = outputBlock.getNumSamples();

        jassert (inputBlock.getNumChannels() == numChannels);
        jassert (inputBlock.getNumSamples() == numSamples);

        if (context.isBypassed)
        {
            outputBlock.copyFrom (inputBlock);
            return;
        }

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            const auto* in = inputBlock.getChannelPointer (ch);
            auto* out = outputBlock.getChannelPointer (ch);

            for (size_t i = 0; i < numSamples; ++i)
                out[i] = processSample ((int) ch, in[i]);
        }
    }

private:
    InlineDynamicsSettings settings { InlineDynamicsSettings::Curve::compress, 0.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineCompressor)
};

/** juce::dsp::NoiseGate<float>'s arithmetic, operation for operation: an RMS
    envelope (instant attack, 50 ms release) through JUCE's ballistics, a gain
    of exactly 1 above the threshold and the same pow below it. Inline, as
    InlineCompressor and for the same reason. */
class InlineNoiseGate final
{
public:
    InlineNoiseGate() { rms.setTimes (0.0f, 50.0f); }

    void setThreshold (float newThresholdDb) { settings.setThreshold (newThresholdDb); }
    void setRatio (float newRatio) { settings.setRatio (newRatio); }
    void setAttack (float newAttackMs) { settings.setAttack (newAttackMs); }
    void setRelease (float newReleaseMs) { settings.setRelease (newReleaseMs); }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        rms.prepare (spec.sampleRate, spec.numChannels);
        rms.setTimes (0.0f, 50.0f);
        settings.prepare (spec);
        reset();
    }

    void reset() noexcept
    {
        rms.reset();
        settings.ballistics.reset();
    }

    float processSample (int channel, float input) noexcept
    {
        auto env = std::sqrt (rms.next (channel, input * input));
        env = settings.ballistics.next (channel, std::abs (env));
        const auto gain =
            env > settings.threshold ? 1.0f : std::pow (env * settings.thresholdInverse, settings.exponent);
        return gain * input;
    }

private:
    InlineBallistics rms;
    InlineDynamicsSettings settings { InlineDynamicsSettings::Curve::expand, -100.0f, 10.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineNoiseGate)
};

/** The compressor set-up the kick and the snare share. */
inline void prepareCompressor (InlineCompressor& compressor, const juce::dsp::ProcessSpec& spec)
{
    compressor.prepare (spec);
    compressor.setAttack (10.0f);
    compressor.setRelease (25.0f);
    compressor.setRatio (8.0f);
    compressor.setThreshold (-15.0f);
}
} // namespace brakka
