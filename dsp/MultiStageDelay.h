#pragma once

#include "LinearDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Up to ten identical echo stages in series. Every stage delays its input by
    the same time and blends the delay with its input through a balanced dry/wet
    mixer; stage i (from 1) gets the wet share level / i, so each extra stage
    adds one more, fainter repeat.
*/
class MultiStageDelay final
{
public:
    static constexpr int maxStages = 10;

    MultiStageDelay() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Delay in samples; the lines clamp it to 0..one second. */
    void setDelay (float delayInSamples);
    void setLevel (float level);
    void setNumStages (int count) noexcept { numStages = juce::jlimit (1, maxStages, count); }

    int getNumStages() const noexcept { return numStages; }
    float getDelay() const noexcept { return delayLines[0].getDelay(); }
    int getMaximumDelayInSamples() const noexcept { return delayLines[0].getMaximumDelayInSamples(); }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Clears the lines and mixers without changing any setting. */
    void reset() noexcept;

private:
    // juce::dsp::DelayLine<float, Linear>'s samples, computed a run at a time.
    using Line = LinearDelayLine;

    std::array<Line, maxStages> delayLines;
    std::array<juce::dsp::DryWetMixer<float>, maxStages> mixers;
    int numStages = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageDelay)
};
