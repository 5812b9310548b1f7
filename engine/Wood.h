#pragma once

#include "Drum.h"
#include "dsp/DrumReverb.h"
#include "dsp/FmOscillator.h"
#include "dsp/InlineLadder.h"

#include <memory>

namespace brakka
{
/** The wood block: two phase-modulated sine carriers under an ADSR raised to a
    power, then a 24 dB low-pass, reverb and gain. It ignores velocity, and a
    note-off releases its envelope.
*/
class Wood final : public Drum
{
public:
    // Carrier and modulator set-up: a short, bright knock that stays within ±1.
    static constexpr float carrierAmplitude = 0.5f;
    static constexpr float modulator1Depth = 1.0f;
    static constexpr float modulator2Depth = 0.5f;
    static constexpr float attackSeconds = 0.001f;
    static constexpr float releaseSeconds = 0.05f;

    explicit Wood (const ParameterSnapshot& settings);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void releaseHit() override;
    void seedNoise (juce::int64) override {} // only sines: already repeatable

    float getNoteFrequency() const noexcept { return noteFrequency; }
    const juce::ADSR& getEnvelope() const noexcept { return envelope; }
    const juce::Reverb::Parameters& getReverbParameters() const noexcept { return reverbParameters; }
    FmOscillator& getModulator1() noexcept { return *modulator1; }
    FmOscillator& getModulator2() noexcept { return *modulator2; }

private:
    void beginHit (float velocity, int note) override;
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    // Once past its attack the envelope only reaches 0 in sustain (level 0) or idle.
    bool sourceFinished() const noexcept override { return juce::exactlyEqual (lastEnvelope, 0.0f); }
    double effectHoldSeconds() const noexcept override { return reverbHoldSeconds (reverbParameters.roomSize); }
    Tail getTail (const ParameterSnapshot& settings) const noexcept override
    {
        return { LeanReverb::decaySeconds (settings.get (DrumId::wood, wood::reverbSize), 60.0), 0.0 };
    }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;
    void wakeEffects() noexcept override;
    void whileAsleep (int numSamples) noexcept override;
    bool movesWhileAsleep() const noexcept override { return true; }

    std::unique_ptr<FmOscillator> oscillator1;
    std::unique_ptr<FmOscillator> oscillator2;
    FmOscillator* modulator1;
    FmOscillator* modulator2;
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters;
    juce::dsp::Gain<float> gain;
    InlineLadder ladderFilter;
    LeanReverb reverb; // juce::Reverb, sample for sample, at less cost
    juce::Reverb::Parameters reverbParameters;
    float noteFrequency = 0.0f;
    float hitLevel = 1.0f;
    bool released = false;
    float lastEnvelope = 0.0f;
    juce::Reverb::Parameters parametersAtSleep;
    GlideCountdown reverbGlide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wood)
};
} // namespace brakka
