#pragma once

#include "LinearDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace brakka
{
/** Up to ten identical echo stages in series. Every stage delays its input by
    the same time and blends the delay with its input through a balanced dry/wet
    mixer; stage i (from 1) gets the wet share level / i, so each extra stage
    adds one more, fainter repeat.
*/
class MultiStageDelay final
{
public:
    static constexpr int maxStages = 10;
    static constexpr double crossfadeSeconds = 0.02;

    MultiStageDelay() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Delay in samples, clamped to 0..one second. A change while the echo
        runs crossfades from the old delay to the new one over crossfadeSeconds
        (a change during a crossfade waits for it to end), so the echo never
        jumps; the first setting after prepare or reset applies at once. */
    void setDelay (float delayInSamples);

    /** The stages' gains glide to a new level (the mixers' 50 ms glide); the
        first setting after prepare or reset applies at once. */
    void setLevel (float level);

    void setNumStages (int count) noexcept { numStages = juce::jlimit (1, maxStages, count); }

    /** How long the echo repeats a sound: the delay once per stage, or nothing
        at level 0. */
    static double echoSeconds (float delaySeconds, float level, int stages) noexcept
    {
        return level > 0.0f ? (double) delaySeconds * juce::jlimit (1, maxStages, stages) : 0.0;
    }

    /** Seconds the echo can hold sound while its output is quiet: each stage's
        line keeps one second of its input, and a stage's input empties only
        once the stage before it has. */
    static double holdSeconds (float level, int stages) noexcept
    {
        return level > 0.0f ? (double) juce::jlimit (1, maxStages, stages) : 1.0;
    }

    int getNumStages() const noexcept { return numStages; }
    float getDelay() const noexcept { return delayLines[0].getDelay(); }
    bool isCrossfading() const noexcept { return fadeDone < fadeLength; }
    int getMaximumDelayInSamples() const noexcept { return delayLines[0].getMaximumDelayInSamples(); }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Clears the lines and mixers without changing any setting. */
    void reset() noexcept;

private:
    void setLineDelays (float delayInSamples) noexcept;
    void startCrossfade (float toDelay) noexcept;

    // juce::dsp::DelayLine<float, Linear>'s samples, computed a run at a time.
    using Line = LinearDelayLine;

    std::array<Line, maxStages> delayLines;
    std::array<juce::dsp::DryWetMixer<float>, maxStages> mixers;
    int numStages = 1;

    bool settleAtOnce = true;
    bool levelIsSet = false;
    float currentLevel = 0.0f;
    int fadeLength = 1, fadeDone = 1;
    float fadeFromDelay = 0.0f;
    float pendingDelay = 0.0f;
    bool hasPendingDelay = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageDelay)
};
} // namespace brakka
