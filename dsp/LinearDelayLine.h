#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace brakka
{
/** A delay line with linear interpolation that gives the same samples as
    juce::dsp::DelayLine<float, Linear> pushed and popped once per sample.

    JUCE's line moves its read and write positions with an integer division per
    sample, in a call per sample; an echo with several stages on two channels
    spends much of its time there. This one runs a whole run of samples in one
    loop with the positions wrapped by comparison. The arithmetic of each output
    sample is the same, and so is the result, to the bit.
*/
class LinearDelayLine final
{
public:
    LinearDelayLine() { setMaximumDelayInSamples (0); }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void setMaximumDelayInSamples (int maxDelayInSamples);
    int getMaximumDelayInSamples() const noexcept { return totalSize - spareSlots; }

    /** Clamped to 0 … the maximum, as JUCE's line does. */
    void setDelay (float newDelayInSamples) noexcept;
    float getDelay() const noexcept { return delay; }

    /** Empties the line and puts both positions back to the start. */
    void reset() noexcept;

    /** For each sample: writes the input, then reads the delayed output, as
        pushSample followed by popSample on JUCE's line. In and out may be the
        same memory. */
    void process (int channel, const float* input, float* output, int numSamples) noexcept;

    /** As process(), but each output sample blends a read at fromDelay with the
        read at the current delay: sample i takes the current one with weight
        fadeStart + (i + 1) × fadeStep, at most 1. */
    void processCrossfading (int channel, const float* input, float* output, int numSamples, float fromDelay,
                             float fadeStart, float fadeStep) noexcept;

    void pushSample (int channel, float sample) noexcept;
    float popSample (int channel) noexcept;

private:
    // Slots beyond the longest delay, as JUCE's own line keeps them, so that the
    // longest delay never interpolates with the sample just written.
    static constexpr int spareSlots = 2;

    juce::AudioBuffer<float> buffer;
    std::vector<int> writePos, readPos;
    int totalSize = 4;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearDelayLine)
};
} // namespace brakka
