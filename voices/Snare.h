/*
 * Declares a drum voice that supplies its own sound source and effects to DrumVoice, together with
 * its parameter ids and the function that creates those parameters. Public calls prepare the voice
 * and start a hit; the private overrides render it, report when the source has ended and how long
 * the effects must be held, and reset or wake both parts.
 */
#pragma once

#include "../dsp/InlineLadder.h"
#include "../dsp/LeanReverb.h"
#include "../dsp/ToneGenerator.h"
#include "DrumVoice.h"

namespace SnareIds
{
// The value tree state saves values under these ids, so renaming one leaves settings stored under
// the old id unfound.
inline constexpr const char* decay = "SNARE_DECAY";
inline constexpr const char* shape = "SNARE_SHAPE";
inline constexpr const char* level = "SNARE_LEVEL";
inline constexpr const char* drive = "SNARE_DRIVE";
inline constexpr const char* noise = "SNARE_NOISE";
inline constexpr const char* reverb = "SNARE_REVERB";
inline constexpr const char* reverbSize = "SNARE_REVERB_SIZE";
inline constexpr const char* gateThreshold = "SNARE_GATE_THRESHOLD";
inline constexpr const char* note = "SNARE_NOTE";
inline constexpr const char* impact = "SNARE_IMPACT";
inline constexpr const char* fm = "SNARE_FM";
} // namespace SnareIds

ParameterList createSnareParameters();

/** The snare: a sine body and a quiet noise click through a 12 dB high-pass,
    compressor, noise gate, reverb, gain and limiter. Plays on note 38 only.
*/
class Snare final : public DrumVoice
{
public:
    static constexpr int midiNote = 38;

    explicit Snare (juce::AudioProcessorValueTreeState& tree);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void seedNoise (juce::int64 seed) override { toneGenerator.seedNoise (seed); }

    ToneGenerator& getToneGenerator() noexcept { return toneGenerator; }
    // The settings last handed to the reverb, which may still be gliding towards them.
    const juce::Reverb::Parameters& getReverbParameters() const noexcept { return reverbParameters; }

private:
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    bool sourceFinished() const noexcept override { return toneGenerator.envelopesFinished(); }
    // Worked out from the current room size on each call, so a size change during the tail also
    // changes the hold.
    double effectHoldSeconds() const noexcept override { return reverbHoldSeconds (reverbParameters.roomSize); }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;
    void wakeEffects() noexcept override;

    // Both pointers must stay declared above toneGenerator: members are initialised in declaration
    // order, and its constructor takes them.
    FmOscillator* mainOscillator;
    FmOscillator* transientOscillator;
    FmOscillator* noiseModulator = nullptr;
    FmOscillator* fmModulator = nullptr;
    ToneGenerator toneGenerator;
    juce::dsp::Gain<float> gain;
    InlineLadder ladderFilter;
    InlineLimiter limiter; // juce::dsp::Limiter, stepped by sample
    juce::dsp::Compressor<float> compressor;
    juce::dsp::NoiseGate<float> noiseGate;
    LeanReverb reverb; // juce::dsp::Reverb, sample for sample, at less cost
    juce::Reverb::Parameters reverbParameters;
    juce::Reverb::Parameters parametersAtSleep;
    GlideCountdown reverbGlide;

    // References to the tree's own atomics, read with load() as needed. The tree must therefore
    // outlive the voice.
    std::atomic<float>& decayParam;
    std::atomic<float>& shapeParam;
    std::atomic<float>& levelParam;
    std::atomic<float>& driveParam;
    std::atomic<float>& noiseParam;
    std::atomic<float>& reverbParam;
    std::atomic<float>& reverbSizeParam;
    std::atomic<float>& gateThresholdParam;
    std::atomic<float>& noteParam;
    std::atomic<float>& impactParam;
    std::atomic<float>& fmParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Snare)
};
