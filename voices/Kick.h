/*
 * Declares the kick's parameter IDs, their factory and the voice itself. The factory's parameters
 * must be in the tree before a Kick is constructed, as the constructor looks each one up by ID.
 * The voice keeps pointers to its four oscillators so that single amplitudes can be changed while
 * the generator plays them.
 */
#pragma once

#include "../dsp/InlineLadder.h"
#include "../dsp/ToneGenerator.h"
#include "DrumVoice.h"

namespace KickIds
{
// Saved states and hosts know the parameters by these strings, so they must stay as they are for
// old sessions to load.
inline constexpr const char* decay = "KICK_DECAY";
inline constexpr const char* shape = "KICK_SHAPE";
inline constexpr const char* level = "KICK_LEVEL";
inline constexpr const char* drive = "KICK_DRIVE";
inline constexpr const char* noise = "KICK_NOISE";
inline constexpr const char* note = "KICK_NOTE";
inline constexpr const char* impact = "KICK_IMPACT";
inline constexpr const char* fm = "KICK_FM";
} // namespace KickIds

ParameterList createKickParameters();

/** The kick: a sine body falling in pitch and level, a short noise click,
    then a 24 dB low-pass, gain, compressor and limiter. Plays on note 36 only.
*/
class Kick final : public DrumVoice
{
public:
    // The key that triggers the drum, not its pitch, which KickIds::note sets.
    static constexpr int midiNote = 36;

    explicit Kick (juce::AudioProcessorValueTreeState& tree);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void seedNoise (juce::int64 seed) override { toneGenerator.seedNoise (seed); }

    ToneGenerator& getToneGenerator() noexcept { return toneGenerator; }

private:
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    // The envelopes alone decide this; no effect tail is considered here.
    bool sourceFinished() const noexcept override { return toneGenerator.envelopesFinished(); }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;

    // Must stay declared before toneGenerator: members are initialised in declaration order, and
    // the generator's constructor is passed these two pointers. Moved below it, they would be
    // handed over uninitialised.
    FmOscillator* mainOscillator;
    FmOscillator* transientOscillator;
    // Null until the constructor body creates them and attaches them to the main oscillator.
    FmOscillator* noiseModulator = nullptr;
    FmOscillator* fmModulator = nullptr;
    ToneGenerator toneGenerator;
    juce::dsp::Gain<float> gain;
    InlineLadder ladderFilter;
    InlineLimiter limiter; // juce::dsp::Limiter, stepped by sample
    juce::dsp::Compressor<float> compressor;

    // References into the tree, which therefore has to outlive the voice.
    std::atomic<float>& decayParam;
    std::atomic<float>& shapeParam;
    std::atomic<float>& levelParam;
    std::atomic<float>& driveParam;
    std::atomic<float>& noiseParam;
    std::atomic<float>& noteParam;
    std::atomic<float>& impactParam;
    std::atomic<float>& fmParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kick)
};
