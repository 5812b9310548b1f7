#pragma once

#include "Drum.h"
#include "dsp/DrumParts.h"
#include "dsp/DrumReverb.h"
#include "dsp/InlineDynamics.h"
#include "dsp/InlineLadder.h"
#include "dsp/InlineLimiter.h"
#include "dsp/ToneGenerator.h"

namespace brakka
{
/** The snare: a sine body and a quiet noise click (high-passed on its own by
    Snappy Tone) through a 12 dB high-pass, compressor, noise gate, reverb,
    gain and limiter.
*/
class Snare final : public Drum
{
public:
    explicit Snare (const ParameterSnapshot& settings);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;

    void seedNoise (juce::int64 seed) override { toneGenerator.seedNoise (seed); }

    ToneGenerator& getToneGenerator() noexcept { return toneGenerator; }
    const juce::Reverb::Parameters& getReverbParameters() const noexcept { return reverbParameters; }

private:
    // The note argument is ignored: pitch is the snare::note setting times currentHit.pitch.
    void beginHit (float velocity, int note) override;
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    bool sourceFinished() const noexcept override { return toneGenerator.envelopesFinished(); }
    double effectHoldSeconds() const noexcept override { return reverbHoldSeconds (reverbParameters.roomSize); }
    Tail getTail (const ParameterSnapshot& settings) const noexcept override
    {
        // Reads the given snapshot, whereas effectHoldSeconds uses the room size in
        // reverbParameters.
        return { LeanReverb::decaySeconds (settings.get (DrumId::snare, snare::reverbSize), 60.0), 0.0 };
    }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;
    void wakeEffects() noexcept override;

    // The click oscillator plays at Snappy's default; Snappy scales it from there.
    const float defaultSnappy = soundParameter (describe (DrumId::snare), snare::snappy).defaultValue;
    const float minimumSnappyTone = soundParameter (describe (DrumId::snare), snare::snappyTone).minimum;

    FmOscillator* mainOscillator;
    FmOscillator* transientOscillator;
    FmOscillator* noiseModulator = nullptr;
    FmOscillator* fmModulator = nullptr;
    ToneGenerator toneGenerator;
    juce::dsp::Gain<float> gain;
    InlineLadder ladderFilter;
    StateVariableFilter wireFilter; // Snappy Tone's high-pass on the click
    bool wiresFiltered = false;
    InlineLimiter limiter; // juce::dsp::Limiter, stepped by sample
    InlineCompressor compressor; // juce::dsp::Compressor, inline
    InlineNoiseGate noiseGate; // juce::dsp::NoiseGate, inline
    LeanReverb reverb; // juce::dsp::Reverb, sample for sample, at less cost
    juce::Reverb::Parameters reverbParameters;
    juce::Reverb::Parameters parametersAtSleep;
    // Restarted in prepareToPlay; renderChunk advances it by n samples.
    GlideCountdown reverbGlide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Snare)
};
} // namespace brakka
