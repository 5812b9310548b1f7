/*
 * Declares a drum voice that shapes two modulated carriers with one envelope and passes the result
 * through its own effects. startNote fixes the pitch and opens the envelope, stopNote releases it,
 * and the private overrides render chunks and handle sleep. Two pieces of state link these calls:
 * released tells updateParameters to leave a running release alone, and lastEnvelope carries the
 * end of one chunk into sourceFinished.
 */
#pragma once

#include "../dsp/FmOscillator.h"
#include "../dsp/InlineLadder.h"
#include "../dsp/LeanReverb.h"
#include "DrumVoice.h"

#include <memory>

namespace WoodIds
{
inline constexpr const char* decay = "WOOD_DECAY";
inline constexpr const char* shape = "WOOD_SHAPE";
inline constexpr const char* level = "WOOD_LEVEL";
inline constexpr const char* cutoff = "WOOD_CUTOFF";
inline constexpr const char* fmRatioM1 = "WOOD_FM_RATIO_M1";
inline constexpr const char* fmRatioM2 = "WOOD_FM_RATIO_M2";
inline constexpr const char* reverb = "WOOD_REVERB";
inline constexpr const char* reverbSize = "WOOD_REVERB_SIZE";
inline constexpr const char* note = "WOOD_NOTE";
} // namespace WoodIds

ParameterList createWoodParameters();

/** The wood block: two phase-modulated sine carriers under an ADSR raised to a
    power, then a 24 dB low-pass, reverb and gain. Plays on note 43 only and
    ignores velocity.
*/
class Wood final : public DrumVoice
{
public:
    // Only the trigger key. The pitch comes from the note parameter, which runs from 60 to 72.
    static constexpr int midiNote = 43;

    // Carrier and modulator set-up: a short, bright knock that stays within ±1.
    static constexpr float carrierAmplitude = 0.5f;
    // The depths can change without breaking the ±1 limit: they move the carriers' phase, not
    // their height, so the sum stays within 0.5 + 0.5 = 1.
    static constexpr float modulator1Depth = 1.0f;
    static constexpr float modulator2Depth = 0.5f;
    static constexpr float attackSeconds = 0.001f;
    // The fade runs from whatever level the envelope has at note-off, taking 2400 samples at 48
    // kHz.
    static constexpr float releaseSeconds = 0.05f;

    explicit Wood (juce::AudioProcessorValueTreeState& tree);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    // Ignores both arguments: even with allowTailOff false the sound fades out over
    // releaseSeconds.
    void stopNote (float velocity, bool allowTailOff) override;
    void seedNoise (juce::int64) override {} // only sines: already repeatable

    float getNoteFrequency() const noexcept { return noteFrequency; }
    const juce::ADSR& getEnvelope() const noexcept { return envelope; }
    const juce::Reverb::Parameters& getReverbParameters() const noexcept { return reverbParameters; }
    FmOscillator& getModulator1() noexcept { return *modulator1; }
    FmOscillator& getModulator2() noexcept { return *modulator2; }

private:
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    // Once past its attack the envelope only reaches 0 in sustain (level 0) or idle.
    bool sourceFinished() const noexcept override { return juce::exactlyEqual (lastEnvelope, 0.0f); }
    double effectHoldSeconds() const noexcept override { return reverbHoldSeconds (reverbParameters.roomSize); }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;
    void wakeEffects() noexcept override;
    // Each sample slept has to be counted once, or the modulators start the next hit at a
    // different phase than if the voice had stayed awake.
    void whileAsleep (int numSamples) noexcept override;

    std::unique_ptr<FmOscillator> oscillator1;
    std::unique_ptr<FmOscillator> oscillator2;
    // Owned by oscillator1 and oscillator2 through addModulator, so these must not be deleted
    // here.
    FmOscillator* modulator1;
    FmOscillator* modulator2;
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters;
    juce::dsp::Gain<float> gain;
    InlineLadder ladderFilter;
    LeanReverb reverb; // juce::Reverb, sample for sample, at less cost
    juce::Reverb::Parameters reverbParameters;
    // Stays 0 until the first hit; note 60 then gives about 261.6 Hz.
    float noteFrequency = 0.0f;
    bool released = false;
    // The envelope's value at the last sample of the latest chunk, before the shape exponent is
    // applied.
    float lastEnvelope = 0.0f;
    // Copied in resetEffects and compared on waking, so it must not be updated in between.
    juce::Reverb::Parameters parametersAtSleep;
    GlideCountdown reverbGlide;

    std::atomic<float>& decayParam;
    std::atomic<float>& shapeParam;
    std::atomic<float>& levelParam;
    std::atomic<float>& cutoffParam;
    std::atomic<float>& fmRatioM1Param;
    std::atomic<float>& fmRatioM2Param;
    std::atomic<float>& reverbParam;
    std::atomic<float>& reverbSizeParam;
    std::atomic<float>& noteParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wood)
};
