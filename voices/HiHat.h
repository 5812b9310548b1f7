/*
 * Declares the hi-hat's parameter IDs, the factory for its parameters and the voice that plays
 * them. The same ID strings create the parameters and later find their atomics, so the factory's
 * list must be in the tree before a HiHat is constructed. The voice owns its whole effect chain by
 * value and only refers to the parameters.
 */
#pragma once

#include "../dsp/InlineLadder.h"
#include "../dsp/MultiStageDelay.h"
#include "../dsp/ToneGenerator.h"
#include "DrumVoice.h"

namespace HiHatIds
{
// These strings identify the parameters in saved states and to hosts, so changing one breaks
// existing sessions and automation.
inline constexpr const char* decay = "HIHAT_DECAY";
inline constexpr const char* level = "HIHAT_LEVEL";
inline constexpr const char* shape = "HIHAT_SHAPE";
inline constexpr const char* drive = "HIHAT_DRIVE";
inline constexpr const char* noise = "HIHAT_NOISE";
inline constexpr const char* delay = "HIHAT_DELAY";
inline constexpr const char* delayLevel = "HIHAT_DELAY_LEVEL";
inline constexpr const char* delayFeedback = "HIHAT_DELAY_FEEDBACK";
} // namespace HiHatIds

ParameterList createHiHatParameters();

/** The hi-hat: a burst of white noise on a power-curve decay, through a 24 dB
    high-pass, its own multi-stage echo, gain and limiter. Plays on note 42 only.
*/
class HiHat final : public DrumVoice
{
public:
    static constexpr int midiNote = 42;

    // The tree must outlive the voice, which keeps references into it.
    explicit HiHat (juce::AudioProcessorValueTreeState& tree);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void seedNoise (juce::int64 seed) override { toneGenerator.seedNoise (seed); }

    ToneGenerator& getToneGenerator() noexcept { return toneGenerator; }
    MultiStageDelay& getDelay() noexcept { return delay; }

private:
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    // Looks at the envelopes alone; the echo that may still sound after them is accounted for by
    // effectHoldSeconds.
    bool sourceFinished() const noexcept override { return toneGenerator.envelopesFinished(); }
    // Computed from the echo level and stage count as they are at the time of the call, so turning
    // either knob changes the answer for a note already played.
    double effectHoldSeconds() const noexcept override
    {
        return echoHoldSeconds (delayLevelParam.load(), (int) delayFeedbackParam.load());
    }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;

    ToneGenerator toneGenerator;
    juce::dsp::Gain<float> gain;
    InlineLadder ladderFilter;
    InlineLimiter limiter; // juce::dsp::Limiter, stepped by sample
    MultiStageDelay delay;
    // A starting value only; prepareToPlay replaces it with the real rate.
    float sampleRate = 44100.0f;

    // Bound once in the constructor and read with load(), so the audio thread picks up changes
    // made on other threads without a lock or a lookup by name.
    std::atomic<float>& decayParam;
    std::atomic<float>& levelParam;
    std::atomic<float>& shapeParam;
    std::atomic<float>& driveParam;
    std::atomic<float>& noiseParam;
    std::atomic<float>& delayParam;
    std::atomic<float>& delayLevelParam;
    std::atomic<float>& delayFeedbackParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiHat)
};
