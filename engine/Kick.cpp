#include "Kick.h"

#include "dsp/NoteToHz.h"

namespace brakka
{
Kick::Kick (const ParameterSnapshot& settings)
    : Drum (DrumId::kick, settings)
    , mainOscillator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine))
    , transientOscillator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise))
    , toneGenerator (mainOscillator, transientOscillator)
{
    noiseModulator = new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise);
    fmModulator = new FmOscillator (2.0f, 1.0f, FmOscillator::Waveform::Sine);

    // The body's phase offset is the FM modulator plus the noise, in that order.
    mainOscillator->addModulator (fmModulator);
    mainOscillator->addModulator (noiseModulator);
}

void Kick::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (sampleRate, maximumBlockSize, numChannels);

    toneGenerator.prepare (spec);
    toneGenerator.setDecay (setting (kick::decay));

    prepareLevel (gain, spec, setting (kick::level));

    prepareLadder (ladderFilter, spec, juce::dsp::LadderFilterMode::LPF24, cutoffHz);
    prepareCompressor (compressor, spec);
    prepareLimiter (limiter, spec);
}

void Kick::updateParameters()
{
    toneGenerator.setDecay (setting (kick::decay));
    toneGenerator.setShape (setting (kick::shape));
    compressor.setThreshold (setting (kick::compThreshold));
    gain.setGainLinear (setting (kick::level));
    ladderFilter.setDrive (setting (kick::drive));
    noiseModulator->setAmplitude (setting (kick::noise));
    fmModulator->setAmplitude (setting (kick::fm));
    transientOscillator->setAmplitude (setting (kick::transientLevel));
    toneGenerator.setTransientDecay (setting (kick::decay) * 0.33f);
    toneGenerator.setPitchSweep (setting (kick::sweep));
}

void Kick::beginHit (float velocity, int)
{
    // Every hit takes the decay current at its note-on, also the first one.
    toneGenerator.setDecay (setting (kick::decay) * currentHit.decay);
    toneGenerator.setTransientDecay (setting (kick::decay) * 0.33f * currentHit.decay);
    toneGenerator.setHold (setting (kick::hold) * currentHit.decay);
    toneGenerator.setPitchDecay (setting (kick::pitchDecay) * currentHit.decay);
    toneGenerator.setCurve (setting (kick::curve));

    // The pitch falls with the envelope, so a higher start is a higher sweep.
    // Octave lifts the note by whole octaves (at 0, the note as it always was).
    const auto octave = setting (kick::octave);
    const auto noteHz = noteToHz ((int) setting (kick::note));
    toneGenerator.setFrequency ((octave > 0.0f ? noteHz * std::exp2 (octave) : noteHz) * currentHit.pitch
                                * currentHit.startPitch);
    toneGenerator.setLevel (velocity);
    ladderFilter.setCutoffFrequencyHz (cutoffHz * currentHit.brightness);
    toneGenerator.trigger();
}

void Kick::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    // The whole chain carries the same signal on every channel.
    auto block = prepareVoiceBuffer (output, n);
    auto chain = monoPart (block);
    const juce::dsp::ProcessContextReplacing<float> context (chain);

    // The ladder runs inside the tone generator's loop (same samples, less
    // waiting), one step per sample for all channels: they carry the same signal.
    ladderFilter.runShared (chain.getNumChannels(),
                            [&] (auto& ladder) { toneGenerator.processThrough (context, ladder); });
    applyLevel (gain, context.getOutputBlock());

    // The compressor and the limiter step together, a sample at a time, so
    // their envelope loops overlap (same samples as one after the other).
    for (size_t i = 0; i < chain.getNumSamples(); ++i)
    {
        const auto volume = limiter.nextVolume();

        for (size_t ch = 0; ch < chain.getNumChannels(); ++ch)
        {
            auto& x = chain.getChannelPointer (ch)[i];
            x = limiter.processSample ((int) ch, compressor.processSample ((int) ch, x), volume);
        }
    }

    spreadMonoPart (block);
    addVoiceBufferTo (output, startSample, n);
}

void Kick::resetSource() noexcept { toneGenerator.stop(); }

void Kick::resetEffects() noexcept
{
    ladderFilter.reset();
    gain.reset();
    compressor.reset();
    limiter.reset();
}
} // namespace brakka
