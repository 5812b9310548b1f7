#pragma once

#include "InlineDynamics.h"

#include <juce_dsp/juce_dsp.h>

namespace brakka
{
/** juce::dsp::Limiter<float> with its stages opened up, so that it can run
    sample by sample: inside a voice's own loop, or over a block with the
    channels side by side.

    JUCE's limiter runs its two compressors one after the other over the whole
    block, channel by channel, so the processor waits on each compressor's
    envelope loop in turn. Stepped one sample at a time those loops (and the
    channels') overlap. The set-up is JUCE's: a -10 dB 4:1 first stage with 2 ms
    attack and 200 ms release, a 1000:1 second stage at the threshold, the
    make-up gain with its 1 ms glide, and a clip to ±1. So are the samples.
*/
class InlineLimiter final
{
public:
    InlineLimiter() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    void setThreshold (float newThresholdDb);
    void setRelease (float newReleaseMs);

    /** The make-up gain for the next sample; call once per sample, before
        processSample for each channel. */
    float nextVolume() noexcept { return outputVolume.getNextValue(); }

    float processSample (int channel, float input, float volume) noexcept
    {
        const auto first = firstStage.processSample (channel, input);
        const auto second = secondStage.processSample (channel, first);
        return juce::jmax (juce::jmin (second * volume, 1.0f), -1.0f);
    }

    /** The same samples as juce::dsp::Limiter::process, a sample at a time. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& input = context.getInputBlock();
        auto& output = context.getOutputBlock();

        if (context.isBypassed)
        {
            output.copyFrom (input);
            return;
        }

        const auto numChannels = output.getNumChannels();

        for (size_t i = 0; i < output.getNumSamples(); ++i)
        {
            const auto volume = nextVolume();

            for (size_t ch = 0; ch < numChannels; ++ch)
                output.getChannelPointer (ch)[i] = processSample ((int) ch, input.getChannelPointer (ch)[i], volume);
        }
    }

private:
    void update();

    InlineCompressor firstStage, secondStage;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputVolume;
    double sampleRate = 44100.0;
    float thresholdDb = -10.0f, releaseMs = 100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineLimiter)
};

/** The limiter set-up the drums share. It starts at the threshold's output
    gain instead of gliding there during the first hit, so a first hit sounds
    like every later one. */
inline void prepareLimiter (InlineLimiter& limiter, const juce::dsp::ProcessSpec& spec)
{
    limiter.prepare (spec);
    limiter.setThreshold (-2.0f);
    limiter.setRelease (25.0f);
    limiter.reset();
}
} // namespace brakka
