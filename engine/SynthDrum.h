#pragma once

#include "Drum.h"
#include "dsp/DrumParts.h"
#include "dsp/VelocityCurve.h"

namespace brakka
{
/** What the drums after the first four share: a mono source and filter, then
    the level stage, spread over the output's channels. A drum here writes its
    sound (already filtered) into one channel and says when it has finished;
    velocity and level are applied here, as for the first four drums. */
class SynthDrum : public Drum
{
public:
    SynthDrum (DrumId drumId, const ParameterSnapshot& snapshot)
        : Drum (drumId, snapshot), levelParameter (describe (drumId).levelParameter)
    {
    }

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) override
    {
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
        rememberSpec (sampleRate, maximumBlockSize, numChannels);
        noise.setSampleRate (sampleRate);
        prepareLevel (gain, spec, setting (levelParameter));
        updateParameters();
        resetSound();
        // Free-running oscillators start over too: a render repeats.
        resetOscillators();
    }

    void updateParameters() override
    {
        gain.setGainLinear (setting (levelParameter));
        updateSound();
    }

    void seedNoise (juce::int64 seed) override { noise.seed (seed); }

    /** The sound rings until its decay has fallen from 0 to -100 dB. */
    Tail getTail (const ParameterSnapshot& settings) const noexcept override
    {
        return { decaySeconds (settings) * 100.0 / 60.0, 0.0 };
    }

protected:
    /** Reads the drum's settings into its parts; once per block. */
    virtual void updateSound() = 0;

    /** Starts the sound at a peak of hitGain (velocity already applied); the
        rest of the hit's shape is in currentHit. */
    virtual void startSound (float hitGain, int note) = 0;

    /** Writes n samples of the filtered sound (replacing what is there). */
    virtual void renderSound (float* out, int n) noexcept = 0;

    virtual bool soundFinished() const noexcept = 0;

    /** Ends the sound and clears the filters. */
    virtual void resetSound() noexcept = 0;

    /** The longest decay the settings give, in seconds to fall by 60 dB. */
    virtual double decaySeconds (const ParameterSnapshot& settings) const noexcept = 0;

    /** Clears filter states that have decayed into the denormal range. */
    virtual void flushTinyStates() noexcept {}

    /** Puts oscillators that run on from hit to hit back to their start. */
    virtual void resetOscillators() noexcept {}

    double rate() const noexcept { return preparedRate; }

    WhiteNoise noise;

private:
    void beginHit (float velocity, int note) override
    {
        updateSound();
        startSound (levelForVelocity (velocity), note);
    }

    void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) override
    {
        updateParameters();

        auto block = prepareVoiceBuffer (output, n);
        renderSound (block.getChannelPointer (0), n);
        flushTinyStates();

        for (size_t ch = 1; ch < block.getNumChannels(); ++ch)
            block.getSingleChannelBlock (ch).copyFrom (block.getSingleChannelBlock (0));

        applyLevel (gain, block);
        addVoiceBufferTo (output, startSample, n);
    }

    bool sourceFinished() const noexcept override { return soundFinished(); }
    void resetEffects() noexcept override
    {
        resetSound();
        gain.reset();
    }
    void resetSource() noexcept override { resetSound(); }

    const int levelParameter;
    juce::dsp::Gain<float> gain;
};
} // namespace brakka
