#include "HiHat.h"

#include "Cymbals.h"

#include <algorithm>
#include <utility>

namespace brakka
{
HiHat::HiHat (const ParameterSnapshot& settings)
    : Drum (DrumId::hiHat, settings)
    ,
    // The transient oscillator is silent (amplitude 0); the generator always has two.
    toneGenerator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise),
                   new FmOscillator (1.0f, 0.0f, FmOscillator::Waveform::Noise))
{
}

void HiHat::prepareToPlay (double newSampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (newSampleRate, maximumBlockSize, numChannels);

    toneGenerator.prepare (spec);
    toneGenerator.setDecay (setting (hiHat::decay));

    prepareLevel (gain, spec, setting (hiHat::level));

    prepareLadder (ladderFilter, spec, juce::dsp::LadderFilterMode::HPF24, cutoffHz);
    // Free-running, as the open hat's: a render repeats.
    squares.resetPhases();
    prepareLimiter (limiter, spec);

    delay.prepare (spec);
    sampleRate = (float) newSampleRate;
}

void HiHat::updateParameters()
{
    toneGenerator.setDecay (setting (hiHat::decay) * currentHit.decay);
    toneGenerator.getMainOscillator().setAmplitude (setting (hiHat::noise));
    toneGenerator.setShape (setting (hiHat::shape));
    gain.setGainLinear (setting (hiHat::level));
    ladderFilter.setDrive (setting (hiHat::drive));
    delay.setDelay (setting (hiHat::delay) * sampleRate);
    delay.setLevel (setting (hiHat::delayLevel));
    delay.setNumStages ((int) setting (hiHat::delayFeedback));
    metal = setting (hiHat::metal);
    metalLevel = metal * setting (hiHat::noise);
}

void HiHat::beginHit (float velocity, int)
{
    // Every hit takes the envelope length current at its note-on.
    toneGenerator.setDecay (setting (hiHat::decay) * currentHit.decay);
    toneGenerator.setHold (setting (hiHat::hold) * currentHit.decay);

    toneGenerator.setFrequency ((float) juce::MidiMessage::getMidiNoteInHertz (describe (DrumId::hiHat).note));
    toneGenerator.setLevel (velocity);
    // A darker hit lets more of the noise's low end through.
    // Tone, like the cutoff, is taken at each note-on: below the ladder's own
    // cutoff it moves the ladder down, above it the second high-pass joins.
    const auto tone = setting (hiHat::tone);
    ladderFilter.setCutoffFrequencyHz (std::min (tone, cutoffHz) * currentHit.brightness);

    setHitFilter (toneFilter, toneOn, tone > cutoffHz, tone * currentHit.brightness);

    const auto lowPass = setting (hiHat::lowPass);
    setHitFilter (lowPassFilter, lowPassOn, lowPass < lowPassOffHz, lowPass * currentHit.brightness);

    thump = setting (hiHat::thump);
    if (thump > 0.0f)
        thumpEnvelope.start (thump * velocity, 0.02, sampleRate);

    squares.tune (metalFrequencies, currentHit.pitch, sampleRate);
    metalAttack.start (1.0f, OpenHat::attackSeconds, sampleRate);
    toneGenerator.trigger();
}

void HiHat::setHitFilter (StateVariableFilter& filter, bool& on, bool shouldBeOn, float hz) noexcept
{
    // A filter that comes on starts clear.
    if (! std::exchange (on, shouldBeOn) && on)
        filter.reset();

    // Below the reference rate its cutoff moves to sound as there; above it
    // the filter runs at the reference rate's spacing.
    if (on)
        filter.setAsAtReferenceRate (sampleRate > referenceSampleRate
                                         ? (double) hz
                                         : StateVariableFilter::cutoffAsAtReferenceRate ((double) hz, sampleRate),
                                     0.707, sampleRate);
}

void HiHat::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    // The whole chain carries the same signal on every channel.
    auto block = prepareVoiceBuffer (output, n);
    auto chain = monoPart (block);
    const juce::dsp::ProcessContextReplacing<float> context (chain);

    // The ladder runs inside the tone generator's loop (same samples, less
    // waiting), one step per sample for all channels: they carry the same signal.
    // Without metal, the noise alone, as the hat always was.
    if (metal > 0.0f)
        ladderFilter.runShared (chain.getNumChannels(),
                                [&] (auto& ladder)
                                {
                                    toneGenerator.processThrough (context, ladder,
                                                                  [this] (float* body, int count) noexcept
                                                                  { mixMetal (body, count); });
                                });
    else
        ladderFilter.runShared (chain.getNumChannels(),
                                [&] (auto& ladder) { toneGenerator.processThrough (context, ladder); });
    if (toneOn || lowPassOn)
    {
        auto* x = chain.getChannelPointer (0);

        if (toneOn)
        {
            for (int i = 0; i < n; ++i)
                x[i] = toneFilter.highPass (x[i]);

            toneFilter.flushTiny();
        }

        if (lowPassOn)
        {
            for (int i = 0; i < n; ++i)
                x[i] = lowPassFilter.lowPass (x[i]);

            lowPassFilter.flushTiny();
        }

        for (size_t ch = 1; ch < chain.getNumChannels(); ++ch)
            chain.getSingleChannelBlock (ch).copyFrom (chain.getSingleChannelBlock (0));
    }

    if (! thumpEnvelope.finished())
    {
        auto* x = chain.getChannelPointer (0);
        for (int i = 0; i < n; ++i)
            x[i] += thumpEnvelope.next();

        for (size_t ch = 1; ch < chain.getNumChannels(); ++ch)
            chain.getSingleChannelBlock (ch).copyFrom (chain.getSingleChannelBlock (0));
    }

    delay.process (context);
    applyLevel (gain, context.getOutputBlock());
    limiter.process (context);

    spreadMonoPart (block);
    addVoiceBufferTo (output, startSample, n);
}

void HiHat::mixMetal (float* body, int n) noexcept
{
    // The noise already carries Noise's level; the squares take the same.
    float squareRun[FmOscillator::maxRun];
    squares.process (squareRun, n);

    for (int i = 0; i < n; ++i)
        body[i] = (1.0f - metal) * body[i] + metalLevel * (1.0f - metalAttack.next()) * squareRun[i];
}

void HiHat::resetSource() noexcept
{
    toneGenerator.stop();
    thumpEnvelope.stop();
    metalAttack.stop();
}

void HiHat::resetEffects() noexcept
{
    ladderFilter.reset();
    toneFilter.reset();
    lowPassFilter.reset();
    delay.reset();
    gain.reset();
    limiter.reset();
}
} // namespace brakka
