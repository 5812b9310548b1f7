#pragma once

#include "Drum.h"
#include "dsp/InlineDynamics.h"
#include "dsp/InlineLadder.h"
#include "dsp/InlineLimiter.h"
#include "dsp/ToneGenerator.h"

namespace brakka
{
/** The kick: a sine body falling in pitch and level, a short noise click,
    then a 24 dB low-pass, gain, compressor and limiter. */
class Kick final : public Drum
{
public:
    explicit Kick (const ParameterSnapshot& settings);

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override;
    void updateParameters() override;
    void seedNoise (juce::int64 seed) override { toneGenerator.seedNoise (seed); }

    ToneGenerator& getToneGenerator() noexcept { return toneGenerator; }

private:
    void beginHit (float velocity, int note) override;
    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override;
    bool sourceFinished() const noexcept override { return toneGenerator.envelopesFinished(); }
    void resetEffects() noexcept override;
    void resetSource() noexcept override;

    FmOscillator* mainOscillator;
    FmOscillator* transientOscillator;
    FmOscillator* noiseModulator = nullptr;
    FmOscillator* fmModulator = nullptr;
    ToneGenerator toneGenerator;
    juce::dsp::Gain<float> gain;
    // The low-pass over the body and click; a softer hit may close it further.
    static constexpr float cutoffHz = 500.0f;
    InlineLadder ladderFilter;
    InlineLimiter limiter; // juce::dsp::Limiter, stepped by sample
    InlineCompressor compressor; // juce::dsp::Compressor, inline

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kick)
};
} // namespace brakka
