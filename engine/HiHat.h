#pragma once

#include "Drum.h"
#include "dsp/DrumParts.h"
#include "dsp/InlineLadder.h"
#include "dsp/InlineLimiter.h"
#include "dsp/MultiStageDelay.h"
#include "dsp/ToneGenerator.h"

namespace brakka
{
/** The hi-hat: a burst of white noise on a power-curve decay, through a 24 dB
    high-pass at 500 Hz (at Tone, for a Tone below that), a second, 12 dB
    high-pass at Tone for a Tone above it, its own multi-stage echo, gain and
    limiter. Metal mixes the open
    hat's six squares into the noise.
*/
class HiHat final : public Drum
{
public:
    explicit HiHat (const ParameterSnapshot& settings);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void seedNoise (juce::int64 seed) override { toneGenerator.seedNoise (seed); }

    ToneGenerator& getToneGenerator() noexcept { return toneGenerator; }
    MultiStageDelay& getDelay() noexcept { return delay; }

private:
    void beginHit (float velocity, int note) override;
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    bool sourceFinished() const noexcept override { return toneGenerator.envelopesFinished(); }
    double effectHoldSeconds() const noexcept override
    {
        return MultiStageDelay::holdSeconds (setting (hiHat::delayLevel), (int) setting (hiHat::delayFeedback));
    }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;
    Tail getTail (const ParameterSnapshot& settings) const noexcept override
    {
        return { 0.0, MultiStageDelay::echoSeconds (settings.get (DrumId::hiHat, hiHat::delay),
                                                    settings.get (DrumId::hiHat, hiHat::delayLevel),
                                                    (int) settings.get (DrumId::hiHat, hiHat::delayFeedback)) };
    }

    /** Mixes the squares into a run of the noise, by Metal. */
    void mixMetal (float* body, int n) noexcept;

    /** Switches one of the note-on filters (Tone's, Low-pass's) and sets its cutoff. */
    void setHitFilter (StateVariableFilter& filter, bool& on, bool shouldBeOn, float hz) noexcept;

    ToneGenerator toneGenerator;
    juce::dsp::Gain<float> gain;
    // The high-pass over the source; a softer hit may open it lower.
    static constexpr float cutoffHz = 500.0f;
    InlineLadder ladderFilter;
    // Tone's high-pass: a state-variable filter, set to sound at every rate as
    // at the reference rate (the ladder's high-pass drifts with the rate as
    // its cutoff rises). Off at and below the ladder's own cutoff.
    StateVariableFilter toneFilter;
    bool toneOn = false;
    // Low-pass's filter, set as Tone's; off at the top of its range.
    static constexpr float lowPassOffHz = 20000.0f;
    StateVariableFilter lowPassFilter;
    bool lowPassOn = false;
    Decay thumpEnvelope;
    float thump = 0.0f;
    SquareBank<6> squares;
    // The squares rise in as the open hat's do: a step would fold back
    // between their partials.
    Decay metalAttack;
    float metal = 0.0f, metalLevel = 0.0f;
    InlineLimiter limiter; // juce::dsp::Limiter, stepped by sample
    MultiStageDelay delay;
    float sampleRate = 44100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiHat)
};
} // namespace brakka
